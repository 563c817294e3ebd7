#include "keyed_files/keyed_files.h"

#include <cstring>
#include <limits>

namespace pricetrack {

std::int32_t leading_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) magnitude = limit;
  }
  if (negative) return static_cast<std::int32_t>(-magnitude);
  return static_cast<std::int32_t>(magnitude == limit ? limit - 1 : magnitude);
}

bool name_needs_quotes(std::string_view name) {
  return name.find_first_of(",\"") != std::string_view::npos;
}

namespace {

void write_name(OutputFile& output, std::string_view name) {
  if (name_needs_quotes(name)) {
    write_text(output, "\"");
    write_text(output, name);
    write_text(output, "\"");
  } else {
    write_text(output, name);
  }
}

}  // namespace

void write_keyed_line(OutputFile& output, std::string_view name, std::int32_t value) {
  write_name(output, name);
  write_text(output, ",");
  write_number(output, value);
  write_line_end(output);
}

void write_table_row(OutputFile& output, std::string_view name, std::span<const std::int32_t> values) {
  write_name(output, name);
  for (const std::int32_t value : values) {
    write_text(output, ",");
    write_number(output, value);
  }
  write_line_end(output);
}

KeyedLine split_keyed_line(std::string_view line) {
  if (!line.empty() && line.front() == '"') {
    // Inner quotes are not doubled by the writer, so only the last `",` can close the name.
    for (std::size_t comma = line.size(); comma-- > 2;) {
      if (line[comma] == ',' && line[comma - 1] == '"') {
        return {1, comma - 2, leading_number(line.substr(comma + 1))};
      }
    }
  }
  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos) return {0, line.size(), 0};
  return {0, comma, leading_number(line.substr(comma + 1))};
}

}  // namespace pricetrack
