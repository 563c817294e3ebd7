// The strings of a workbook stream: little-endian fields, records continued by CONTINUE
// records, and the two string forms (BIFF8's compressed or UTF-16 characters, whose flag is
// given again where a continuation cuts them; BIFF5's bytes in the workbook's code page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/biff_reader.h"
#include "workbook/little_endian.h"

namespace pricetrack::workbook {

// The data of a record and of the CONTINUE records after it, one after another; `ends` holds
// where each record's data ends, so that a string's characters can tell where a new flag is.
struct ContinuedBytes {
  std::string bytes;
  std::vector<std::size_t> ends;
  std::size_t at = 0;
  std::size_t segment = 0;  // the record `at` is in
};

ContinuedBytes single_segment(std::string_view data);

// The record's data and that of every CONTINUE record that follows it.
BiffStatus gather_continued(BiffRecordReader& reader, const BiffRecord& record,
                            ContinuedBytes& bytes);

// A BIFF8 string: a count of `count_width` bytes (1 or 2), the flags, with `rich_extended`
// the counts of formatting runs and extended data (both passed over), the characters. Appends
// UTF-8 to `utf8`; false when the data ends first.
bool read_biff8_string(ContinuedBytes& bytes, int count_width, bool rich_extended,
                       std::string& utf8);

// A BIFF5 string: a count of `count_width` bytes and the bytes in `code_page`.
bool read_byte_string(ContinuedBytes& bytes, int count_width, std::uint16_t code_page,
                      std::string& utf8);

void append_utf8(char32_t code_point, std::string& utf8);

}  // namespace pricetrack::workbook
