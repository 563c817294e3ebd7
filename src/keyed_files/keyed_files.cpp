#include "keyed_files/keyed_files.h"

#include <array>
#include <charconv>
#include <cstring>


namespace pricetrack {

bool name_needs_quotes(std::string_view name) {
  // A plain look at each byte: a search for either of two bytes calls memchr once per byte.
  for (const char byte : name) {
    if (byte == ',' || byte == '"') return true;
  }
  return false;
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

namespace {

// The column of a value below 10,000: a comma and its digits, in the first `length` of eight
// bytes, so that a column is written as one word whatever its length.
struct ShortColumn {
  char text[7];
  unsigned char length;
};

constexpr std::size_t short_values = 10000;

constexpr std::array<ShortColumn, short_values> make_short_columns() {
  std::array<ShortColumn, short_values> columns{};
  for (std::size_t value = 0; value < short_values; ++value) {
    ShortColumn& column = columns[value];
    const std::size_t digits = value >= 1000 ? 4 : value >= 100 ? 3 : value >= 10 ? 2 : 1;
    column.text[0] = ',';
    for (std::size_t left = value, at = digits; at > 0; --at, left /= 10) {
      column.text[at] = static_cast<char>('0' + left % 10);
    }
    column.length = static_cast<unsigned char>(1 + digits);
  }
  return columns;
}

constexpr std::array<ShortColumn, short_values> short_columns = make_short_columns();

}  // namespace

void write_table_row(OutputFile& output, std::string_view name, std::span<const std::int32_t> values) {
  write_table_name(output, name);
  constexpr std::size_t longest_column = 12;  // "," and "-2147483648"
  if (output.capacity - output.used >= longest_column * values.size()) {
    // Room for the whole row: no check of the room per value.
    char* out = output.buffer.get() + output.used;
    for (const std::int32_t value : values) {
      if (static_cast<std::uint32_t>(value) < short_values) {
        const ShortColumn& column = short_columns[static_cast<std::size_t>(value)];
        std::memcpy(out, &column, sizeof column);
        out += column.length;
      } else {
        *out = ',';
        out = format_int32(out + 1, value);
      }
    }
    output.used = static_cast<std::size_t>(out - output.buffer.get());
    write_line_end(output);
    return;
  }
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
