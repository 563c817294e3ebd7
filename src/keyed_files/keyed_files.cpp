#include "keyed_files/keyed_files.h"

#include <charconv>


namespace pricetrack {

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

// A result table is read by spreadsheets and CSV readers, never by the tool, so its names
// follow the CSV rule: a quote inside a quoted field is doubled. Count and average files keep
// their quotes single, because the tool reads them back and files stored by users rely on it.
void write_table_name(OutputFile& output, std::string_view name) {
  if (!name_needs_quotes(name)) {
    write_text(output, name);
    return;
  }
  write_text(output, "\"");
  for (std::size_t quote = name.find('"'); quote != std::string_view::npos; quote = name.find('"')) {
    write_text(output, name.substr(0, quote + 1));
    write_text(output, "\"");
    name.remove_prefix(quote + 1);
  }
  write_text(output, name);
  write_text(output, "\"");
}

}  // namespace

void write_keyed_line(OutputFile& output, std::string_view name, std::int32_t value) {
  write_name(output, name);
  write_text(output, ",");
  write_number(output, value);
  write_line_end(output);
}

void write_table_row(OutputFile& output, std::string_view name, std::span<const std::int32_t> values) {
  write_table_name(output, name);
  constexpr std::size_t longest_column = 12;  // "," and "-2147483648"
  for (const std::int32_t value : values) {
    if (output.capacity - output.used < longest_column) {
      write_text(output, ",");
      write_number(output, value);
      continue;
    }
    char* column = output.buffer.get() + output.used;
    column[0] = ',';
    output.used += static_cast<std::size_t>(format_int32(column + 1, value) - column);
  }
  write_line_end(output);
}

KeyedLine split_quoted_keyed_line(std::string_view line) {
  // Inner quotes are not doubled by the writer, so only the last `",` can close the name.
  for (std::size_t comma = line.size(); comma-- > 2;) {
    if (line[comma] == ',' && line[comma - 1] == '"') {
      return {1, comma - 2, leading_number(line.substr(comma + 1))};
    }
  }
  return split_unquoted_keyed_line(line);
}

}  // namespace pricetrack
