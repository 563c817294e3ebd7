/*
 * Turns the string fields of workbook records into UTF-8. A caller first gets a ContinuedBytes,
 * from one piece of data or from a record and its CONTINUE records, then calls the string readers
 * in the order the fields lie in the data. The readers share its cursor, `at` and `segment`, and
 * leave it after what they read. When one returns false, the cursor and the output text may both
 * have stopped partway through the string.
 */
#include "workbook/biff_strings.h"

#include <algorithm>

namespace pricetrack::workbook {
namespace {

// Hands out a pointer into `bytes.bytes`, not a copy, so it holds only while that string is
// unchanged. With too little data left it returns false and `at` stays put.
bool take(ContinuedBytes& bytes, std::size_t size, const char*& start) {
  if (size > bytes.bytes.size() - bytes.at) return false;
  start = bytes.bytes.data() + bytes.at;
  bytes.at += size;
  // Plain data runs on over the end of a record; only characters care where it was.
  while (bytes.segment + 1 < bytes.ends.size() && bytes.at > bytes.ends[bytes.segment]) {
    // An `at` equal to a record's end still counts as that record: with ends {10, 15}, 10 is in
    // segment 0 and 11 in segment 1. read_characters relies on this to see that a flag byte comes
    // next.
    ++bytes.segment;
  }
  return true;
}

bool take_count(ContinuedBytes& bytes, int width, std::size_t& count) {
  const char* start = nullptr;
  if (!take(bytes, static_cast<std::size_t>(width), start)) return false;
  count = width == 1 ? static_cast<unsigned char>(*start) : get16(start);
  return true;
}

// `high_surrogate` is the caller's, so that a pair cut by the end of a record is still joined on
// the next call. One-byte characters are code units below 0x100, not bytes of a code page.
void append_units(const char* start, std::size_t count, bool wide, std::string& utf8,
                  char16_t& high_surrogate) {
  for (std::size_t i = 0; i < count; ++i) {
    const char16_t unit = wide ? static_cast<char16_t>(get16(start + 2 * i))
                               : static_cast<char16_t>(static_cast<unsigned char>(start[i]));
    if (high_surrogate != 0) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        append_utf8(0x10000 + ((high_surrogate - 0xD800) << 10) + (unit - 0xDC00), utf8);
        high_surrogate = 0;
        continue;
      }
      // The pending half found no partner and becomes U+FFFD; the current unit is then handled
      // below on its own.
      append_utf8(0xFFFD, utf8);
      high_surrogate = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_surrogate = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      append_utf8(0xFFFD, utf8);
    } else {
      append_utf8(unit, utf8);
    }
  }
}

// `count` characters from `bytes.at`; where a record ends among them, the next one begins
// with a flag byte that says again whether they are one byte or two.
bool read_characters(ContinuedBytes& bytes, std::size_t count, bool wide, std::string& utf8) {
  char16_t high_surrogate = 0;
  while (count > 0) {
    const std::size_t segment_end =
        bytes.segment < bytes.ends.size() ? bytes.ends[bytes.segment] : bytes.bytes.size();
    if (bytes.at >= segment_end) {
      if (bytes.segment + 1 >= bytes.ends.size()) return false;
      // The flag byte is not a character: it changes the width and leaves `count` as it was.
      wide = (bytes.bytes[bytes.at] & 0x01) != 0;
      ++bytes.at;
      ++bytes.segment;
      continue;
    }
    const std::size_t width = wide ? 2 : 1;
    const std::size_t here = std::min(count, (segment_end - bytes.at) / width);
    // A single byte left in the record cannot hold a two-byte character; without this the loop
    // would never advance.
    if (here == 0) return false;
    append_units(bytes.bytes.data() + bytes.at, here, wide, utf8, high_surrogate);
    bytes.at += here * width;
    count -= here;
  }
  if (high_surrogate != 0) append_utf8(0xFFFD, utf8);
  return true;
}

}  // namespace

ContinuedBytes single_segment(std::string_view data) {
  ContinuedBytes bytes;
  bytes.bytes.assign(data);
  bytes.ends.push_back(data.size());
  return bytes;
}

// Call it right after `record` was read, since it takes the records that follow. A record of 10
// bytes and a CONTINUE of 5 give ends {10, 15}. The first record of another type is only peeked at
// and stays for the caller.
BiffStatus gather_continued(BiffRecordReader& reader, const BiffRecord& record,
                            ContinuedBytes& bytes) {
  bytes = single_segment(record.data);
  for (;;) {
    std::uint16_t type = 0;
    BiffStatus status = peek_biff_type(reader, type);
    if (status != BiffStatus::ok) return status;
    if (type != biff_continue) return BiffStatus::ok;
    BiffRecord next;
    bool ended = false;
    status = next_biff_record(reader, next, ended);
    if (status != BiffStatus::ok) return status;
    bytes.bytes.append(next.data);
    bytes.ends.push_back(bytes.bytes.size());
  }
}

bool read_biff8_string(ContinuedBytes& bytes, int count_width, bool rich_extended,
                       std::string& utf8) {
  std::size_t count = 0;
  const char* flags = nullptr;
  if (!take_count(bytes, count_width, count) || !take(bytes, 1, flags)) return false;
  std::size_t runs = 0;
  std::size_t extended = 0;
  if (rich_extended && (*flags & 0x08) != 0 && !take_count(bytes, 2, runs)) return false;
  if (rich_extended && (*flags & 0x04) != 0) {
    const char* size = nullptr;
    if (!take(bytes, 4, size)) return false;
    extended = get32(size);
  }
  if (!read_characters(bytes, count, (*flags & 0x01) != 0, utf8)) return false;
  const char* skipped = nullptr;
  // Each formatting run takes 4 bytes. Runs and extended data lie after the characters and must be
  // passed over, or the next string would start in the wrong place.
  if (!take(bytes, 4 * runs, skipped)) return false;
  return extended <= bytes.bytes.size() - bytes.at && take(bytes, extended, skipped);
}

bool read_byte_string(ContinuedBytes& bytes, int count_width, std::uint16_t code_page,
                      std::string& utf8) {
  std::size_t count = 0;
  const char* start = nullptr;
  if (!take_count(bytes, count_width, count) || !take(bytes, count, start)) return false;
  append_code_page_text(std::string_view(start, count), code_page, utf8);
  return true;
}

// 0x20AC takes the three-byte branch and becomes E2 82 AC. Surrogates are not looked for here;
// append_units has replaced unpaired ones before calling.
void append_utf8(char32_t code_point, std::string& utf8) {
  if (code_point < 0x80) {
    utf8.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    utf8.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    utf8.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    utf8.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    utf8.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    utf8.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    utf8.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    utf8.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    utf8.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    utf8.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

}  // namespace pricetrack::workbook
