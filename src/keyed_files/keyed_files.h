// The lines of count files, average files and result tables: a name, a comma and a value (or
// several), the name between double quotes when it holds "," or "\"". Also the reading of a
// decimal number by the rules all of the tool's files share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/output_file.h"

namespace pricetrack {

// The number that `text` begins with: leading white space, one optional sign, then decimal
// digits up to the first other byte; 0 without digits. Beyond 32 bits it saturates.
std::int32_t leading_number(std::string_view text);

bool name_needs_quotes(std::string_view name);

void write_keyed_line(OutputFile& output, std::string_view name, std::int32_t value);

void write_table_row(OutputFile& output, std::string_view name, std::span<const std::int32_t> values);

// A line taken apart: the name is `name_length` bytes of the line from `name_start`.
struct KeyedLine {
  std::size_t name_start = 0;
  std::size_t name_length = 0;
  std::int32_t value = 0;
};

// `line` comes without its line end. Every name that `write_keyed_line` writes reads back
// unchanged: a quoted name ends at the last `",` of the line.
KeyedLine split_keyed_line(std::string_view line);

}  // namespace pricetrack
