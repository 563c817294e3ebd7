// The lines of count files, average files and result tables: a name, a comma and a value (or
// several), the name between double quotes when it holds "," or "\"" (in a result table with
// its inner quotes doubled). Also the reading of a decimal number by the rules all of the
// tool's files share.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "platform/output_file.h"

namespace pricetrack {

// The number that `text` begins with: leading white space, one optional sign, then decimal
// digits up to the first other byte; 0 without digits. Beyond 32 bits it saturates.
inline std::int32_t leading_number(std::string_view text) {
  const auto digit_at = [text](std::size_t i) {
    return static_cast<unsigned char>(text[i]) - unsigned{'0'};
  };
  std::size_t i = 0;
  bool negative = false;
  // Plain digits, as the tool writes them, need no look for white space or a sign.
  if (text.empty() || digit_at(0) >= 10) {
    while (i < text.size() && (text[i] == ' ' || static_cast<unsigned char>(text[i]) - 9u < 5u)) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  }
  // One past the largest value, so that the smallest value can be reached with a minus sign.
  // Eighteen digits cannot overflow 64 bits; beyond them each digit is checked.
  constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  const std::size_t unchecked_end = std::min(text.size(), i + 18);
  std::int64_t magnitude = 0;
  for (; i < unchecked_end && digit_at(i) < 10; ++i) magnitude = magnitude * 10 + digit_at(i);
  magnitude = std::min(magnitude, limit);
  for (; i < text.size() && digit_at(i) < 10; ++i) magnitude = std::min(magnitude * 10 + digit_at(i), limit);
  if (negative) return static_cast<std::int32_t>(-magnitude);
  return static_cast<std::int32_t>(std::min(magnitude, limit - 1));
}

// The number of eight digit values (0 to 9), one to a byte of a little-endian word, the first in
// the lowest byte: a shorter number comes right-aligned with zeros before it. Pairs, fours and
// the eight are combined by multiplication, without a loop over the digits; the fast readers of
// quantities and values use it, and KeyedLines.EightDigitsMakeTheirDecimalNumber holds it to the
// digits read one by one.
constexpr std::uint64_t eight_digits_value(std::uint64_t digits) {
  digits = digits * 10 + (digits >> 8);
  return (((digits & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
          (((digits >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
         32;
}

bool name_needs_quotes(std::string_view name);

void write_keyed_line(OutputFile& output, std::string_view name, std::int32_t value);

// A row of a result table, a CSV record: inner quotes of a quoted name are doubled.
void write_table_row(OutputFile& output, std::string_view name, std::span<const std::int32_t> values);

// A line taken apart: the name is `name_length` bytes of the line from `name_start`.
struct KeyedLine {
  std::size_t name_start = 0;
  std::size_t name_length = 0;
  std::int32_t value = 0;
};

inline KeyedLine split_unquoted_keyed_line(std::string_view line) {
  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos) return {0, line.size(), 0};
  return {0, comma, leading_number(line.substr(comma + 1))};
}

KeyedLine split_quoted_keyed_line(std::string_view line);

// `line` comes without its line end. Every name that `write_keyed_line` writes reads back
// unchanged: a quoted name ends at the last `",` of the line.
inline KeyedLine split_keyed_line(std::string_view line) {
  if (!line.empty() && line.front() == '"') return split_quoted_keyed_line(line);
  return split_unquoted_keyed_line(line);
}

// A result-table row taken apart: the name, and the text after it that holds the values
// (",5,0,7"). Values hold no double quote, so a quoted name closes at the last one of the row.
struct TableRow {
  std::string_view name;
  std::string_view values;
};

inline TableRow split_table_row(std::string_view line) {
  if (!line.empty() && line.front() == '"') {
    const std::size_t closing = line.rfind('"');
    if (closing > 0) return {line.substr(1, closing - 1), line.substr(closing + 1)};
  }
  const std::size_t comma = std::min(line.find(','), line.size());
  return {line.substr(0, comma), line.substr(comma)};
}

}  // namespace pricetrack
