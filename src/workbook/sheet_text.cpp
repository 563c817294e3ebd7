// Performance-critical: the number's short paths (read_short_decimal, append_short_decimal) are
// held to from_chars and append_number_text_plain by NumberText.* (tests/workbook/sheet_text_test.cpp).
#include "workbook/sheet_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "messages/list_text.h"

namespace pricetrack::workbook {
namespace {

// No character is written in more bytes than it is read from, so the text is converted in
// place behind `out`'s end and cut to what was written, without a call per byte.
bool append_converted(std::string_view utf8, NamesCharset charset, std::string& out) {
  const std::size_t base = out.size();
  out.resize(base + utf8.size());
  char* const first = out.data() + base;
  char* written = first;
  std::size_t at = 0;
  bool converted = true;
  while (at < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80) {
      *written++ = static_cast<char>(lead);
      ++at;
      continue;
    }
    // The letters А to я are two bytes, D0 90 to D1 8F, and one byte C0 to FF in Windows-1251.
    if (charset == NamesCharset::cp1251 && (lead == 0xD0 || lead == 0xD1) && at + 1 < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[at + 1]);
      const unsigned code_point = ((lead & 0x1Fu) << 6) | (next & 0x3Fu);
      if ((next & 0xC0) == 0x80 && code_point >= 0x410 && code_point <= 0x44F) {
        *written++ = static_cast<char>(0xC0 + (code_point - 0x410));
        at += 2;
        continue;
      }
    }
    const std::size_t start = at;
    char32_t code_point = 0;
    if (!next_utf8_character(utf8, at, code_point)) {
      converted = false;
      break;
    }
    if (code_point < 0x80 || charset == NamesCharset::utf8) {
      std::memcpy(written, utf8.data() + start, at - start);
      written += at - start;
      continue;
    }
    const unsigned char byte = cp1251_byte_of(code_point);
    if (byte == 0) {
      converted = false;
      break;
    }
    *written++ = static_cast<char>(byte);
  }
  out.resize(base + static_cast<std::size_t>(written - first));
  return converted;
}

void append_digits(std::string& out, unsigned value, int width) {
  char digits[12];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  (void)error;
  for (int pad = width - static_cast<int>(end - digits); pad > 0; --pad) out.push_back('0');
  out.append(digits, end);
}

// The civil date of a count of days since 01.01.1970 (the proleptic Gregorian calendar).
void civil_from_days(long long days, long long& year, unsigned& month, unsigned& day) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned shifted_month = (5 * day_of_year + 2) / 153;
  day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  year = static_cast<long long>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
}

void append_time_of_day(std::string& out, long long seconds) {
  append_digits(out, static_cast<unsigned>(seconds / 3600), 2);
  out.push_back(':');
  append_digits(out, static_cast<unsigned>(seconds / 60 % 60), 2);
  out.push_back(':');
  append_digits(out, static_cast<unsigned>(seconds % 60), 2);
}

// A day serial as dd.mm.yyyy, with the time when it has one; false outside 01.01.0001 to
// 31.12.9999, where the serial is written as a number.
bool append_date(double serial, DateSystem dates, std::string& out) {
  if (!(serial > -693593.0 && serial < 2958466.0)) return false;
  long long seconds = std::llround(serial * 86400.0);
  long long days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  seconds -= days * 86400;
  // Serial 0 is 30.12.1899 (1900 system) or 01.01.1904; 01.01.1970 is day 25569 or 24107.
  days -= dates == DateSystem::from_1900 ? 25569 : 24107;
  long long year = 0;
  unsigned month = 0, day = 0;
  civil_from_days(days, year, month, day);
  if (year < 1 || year > 9999) return false;
  append_digits(out, day, 2);
  out.push_back('.');
  append_digits(out, month, 2);
  out.push_back('.');
  append_digits(out, static_cast<unsigned>(year), 4);
  if (seconds != 0) {
    out.push_back(' ');
    append_time_of_day(out, seconds);
  }
  return true;
}

void append_time(double fraction, std::string& out) {
  if (!(fraction >= 0 && fraction < 1e9)) {
    append_number_text(fraction, out);
    return;
  }
  long long seconds = std::llround(fraction * 86400.0) % 86400;
  append_time_of_day(out, seconds);
}

// The digits before the exponent of a number written in scientific form.
std::size_t significant_digits(const char* text, const char* end) {
  std::size_t digits = 0;
  for (const char* p = text; p < end && *p != 'e'; ++p) digits += *p != '.';
  return digits;
}

bool needs_quotes(std::string_view text) {
  for (const char c : text) {
    if (c == ';' || c == '"' || c == '\n' || c == '\r') return true;
  }
  return false;
}

void append_quoted(std::string_view text, std::string& out) {
  out.push_back('"');
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void append_empty_rows(const SheetTextWriter& writer, std::uint32_t count, std::string& out) {
  const std::size_t separators = writer.geometry.columns == 0 ? 0 : writer.geometry.columns - 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    out.append(separators, ';');
    out.push_back('\n');
  }
}

// A text whose characters the charset lacks, written with '?' for each of them, when the
// writer allows it.
bool append_replacing_unmappable(SheetTextWriter& writer, const CellValue& cell) {
  if (!writer.replace_unmappable) return false;
  writer.cell_bytes.clear();
  std::size_t at = 0;
  const std::string_view text = cell.text;
  while (at < text.size()) {
    const std::size_t start = at;
    char32_t code_point = 0;
    if (!next_utf8_character(text, at, code_point)) {
      writer.cell_bytes.push_back('?');
      at = start + 1;
    } else if (!append_converted(text.substr(start, at - start), writer.charset, writer.cell_bytes)) {
      writer.cell_bytes.push_back('?');
    }
  }
  return true;
}

}  // namespace

bool cell_holds_value(const CellValue& cell) {
  if (cell.kind == CellKind::empty) return false;
  return !((cell.kind == CellKind::text || cell.kind == CellKind::error) && cell.text.empty());
}

void note_cell_in_geometry(SheetGeometry& geometry, std::uint32_t row, const CellValue& cell) {
  if (!cell_holds_value(cell) || row >= max_sheet_rows || cell.column >= max_sheet_columns) return;
  if (cell.column >= geometry.columns) geometry.columns = cell.column + 1;
  if (row >= geometry.rows) geometry.rows = row + 1;
}

void note_hidden_column(SheetGeometry& geometry, std::uint32_t column) {
  if (column < 6) geometry.hidden_columns_a_to_f |= static_cast<std::uint8_t>(1u << column);
}

void start_sheet_text(SheetTextWriter& writer, const SheetGeometry& geometry, NamesCharset charset,
                      DateSystem dates) {
  writer.geometry = geometry;
  writer.charset = charset;
  writer.dates = dates;
  writer.next_row = 0;
  writer.bad_row = writer.bad_column = 0;
}

SheetTextStatus append_sheet_row(SheetTextWriter& writer, std::uint32_t row,
                                 std::span<const CellValue> cells, std::string& out) {
  if (row < writer.next_row || row >= writer.geometry.rows) return SheetTextStatus::ok;
  append_empty_rows(writer, row - writer.next_row, out);
  std::uint32_t separators = 0;  // before the next column to write
  std::uint32_t next_column = 0;
  for (const CellValue& cell : cells) {
    if (cell.column < next_column || cell.column >= writer.geometry.columns) continue;
    if (!cell_holds_value(cell)) continue;
    out.append(cell.column - separators, ';');
    separators = cell.column;
    next_column = cell.column + 1;
    // Written in place, since few cells need quotes; one that does is written again quoted.
    const std::size_t cell_start = out.size();
    if (!append_cell_text(cell, writer.charset, writer.dates, out)) {
      out.resize(cell_start);
      if (!append_replacing_unmappable(writer, cell)) {
        writer.bad_row = row;
        writer.bad_column = cell.column;
        return SheetTextStatus::unmappable;
      }
      out.append(writer.cell_bytes);
    }
    if (needs_quotes(std::string_view(out).substr(cell_start))) {
      writer.cell_bytes.assign(out, cell_start);
      out.resize(cell_start);
      append_quoted(writer.cell_bytes, out);
    }
  }
  if (writer.geometry.columns > 0) out.append(writer.geometry.columns - 1 - separators, ';');
  out.push_back('\n');
  writer.next_row = row + 1;
  return SheetTextStatus::ok;
}

SheetTextStatus finish_sheet_text(SheetTextWriter& writer, std::string& out) {
  if (writer.next_row >= writer.geometry.rows) return SheetTextStatus::ok;
  append_empty_rows(writer, writer.geometry.rows - writer.next_row, out);
  writer.next_row = writer.geometry.rows;
  return SheetTextStatus::ok;
}

bool check_cell_text(std::string_view utf8, NamesCharset charset) {
  std::size_t at = 0;
  while (at < utf8.size()) {
    if (static_cast<unsigned char>(utf8[at]) < 0x80) {
      ++at;
      continue;
    }
    char32_t code_point = 0;
    if (!next_utf8_character(utf8, at, code_point)) return false;
    if (code_point >= 0x80 && charset == NamesCharset::cp1251 && cp1251_byte_of(code_point) == 0) return false;
  }
  return true;
}

bool append_cell_text(const CellValue& cell, NamesCharset charset, DateSystem dates,
                      std::string& out) {
  switch (cell.kind) {
    case CellKind::empty:
      return true;
    case CellKind::text:
    case CellKind::error:
      return append_converted(cell.text, charset, out);
    case CellKind::number:
      append_number_text(cell.number, out);
      return true;
    case CellKind::boolean:
      out.append(cell.number != 0 ? "TRUE" : "FALSE");
      return true;
    case CellKind::date:
      if (!append_date(cell.number, dates, out)) append_number_text(cell.number, out);
      return true;
    case CellKind::time:
      append_time(cell.number, out);
      return true;
    case CellKind::percent:
      append_number_text(cell.number * 100.0, out);
      out.push_back('%');
      return true;
  }
  return true;
}

namespace {

constexpr double powers_of_ten[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                    1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr std::uint64_t fifteen_digits_limit = 1000000000000000;  // 10^15

// A value that some decimal of at most six places and fifteen digits reads back to is written
// as that decimal, which is what the plain rule's shortest form gives: the decimal with the
// fewest places whose digits divided by its power of ten give the value exactly. Fifteen digits
// keep neighbouring decimals of that many places more than an ulp apart, so at most one reads
// back to the value. False when no such decimal exists; nothing is written then.
bool append_short_decimal(double value, std::string& out) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-6 && magnitude < 1e9)) return false;
  for (int places = 1; places <= 6; ++places) {
    const double scaled = std::round(magnitude * powers_of_ten[places]);
    if (scaled >= static_cast<double>(fifteen_digits_limit)) return false;
    if (scaled / powers_of_ten[places] != magnitude) continue;
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(scaled));
    (void)error;
    const auto length = static_cast<int>(end - digits);
    if (value < 0) out.push_back('-');
    if (length <= places) {
      out.append("0.");
      out.append(static_cast<std::size_t>(places - length), '0');
      out.append(digits, end);
    } else {
      out.append(digits, static_cast<std::size_t>(length - places));
      out.push_back('.');
      out.append(end - places, end);
    }
    return true;
  }
  return false;
}

}  // namespace

bool read_short_decimal(std::string_view text, double& value) {
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++at;
  std::uint64_t digits = 0;
  std::size_t count = 0, places = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      ++count;
      if (point) ++places;
    } else if (c == '.' && !point && count > 0) {
      point = true;
    } else {
      return false;
    }
  }
  if (count == 0 || count > 15 || (point && places == 0)) return false;
  const double magnitude = static_cast<double>(digits) / powers_of_ten[places];
  value = negative ? -magnitude : magnitude;
  return true;
}

void append_number_text(double value, std::string& out) {
  const double magnitude = std::fabs(value);
  if (magnitude < 1e15 && magnitude == std::floor(magnitude)) {
    append_number_text_plain(value, out);  // whole numbers take the plain rule's own short way
    return;
  }
  if (!append_short_decimal(value, out)) append_number_text_plain(value, out);
}

void append_number_text_plain(double value, std::string& out) {
  if (std::isnan(value)) {
    out.append("#NUM!");
    return;
  }
  if (value == 0) {
    out.push_back('0');
    return;
  }
  if (std::isinf(value)) {
    out.append("#NUM!");
    return;
  }
  // Fifteen significant digits, as the export rounds; the largest values and the subnormal
  // ones, which that rounding would carry out of range or misstate, keep their shortest form.
  char text[64];
  const double magnitude = std::fabs(value);
  // Most cells hold whole numbers below 10^15, which are their own digits.
  if (magnitude < 1e15 && magnitude == std::floor(magnitude)) {
    const auto [end, error] = std::to_chars(text, text + sizeof text, static_cast<long long>(value));
    (void)error;
    out.append(text, end);
    return;
  }
  std::to_chars_result done{};
  const bool rounded = magnitude >= 2.2250738585072014e-308 && magnitude <= 1.797693134862315e308;
  // The shortest form that reads back, when it has at most fifteen digits, is that rounding
  // too: it lies nearer the value than half a step of the fifteenth digit.
  done = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
  if (rounded && significant_digits(text, done.ptr) > 15) {
    done = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 14);
  }
  const char* e = static_cast<const char*>(std::memchr(text, 'e', static_cast<std::size_t>(done.ptr - text)));
  std::string digits;
  for (const char* p = text; p < e; ++p) {
    if (*p != '.') digits.push_back(*p);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exponent = 0;
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), done.ptr, exponent);
  if (value < 0) out.push_back('-');
  const bool plain = exponent > -15 && (exponent < 15 || magnitude <= 9007199254740992.0);
  if (!plain) {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('E');
    out.push_back(exponent < 0 ? '-' : '+');
    append_digits(out, static_cast<unsigned>(exponent < 0 ? -exponent : exponent), 3);
  } else if (exponent < 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits);
  } else if (digits.size() <= static_cast<std::size_t>(exponent) + 1) {
    out.append(digits);
    out.append(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(exponent) + 1);
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(exponent) + 1);
  }
}

std::string cell_reference(std::uint32_t row, std::uint32_t column) {
  std::string letters;
  for (std::uint32_t n = column + 1; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return letters + std::to_string(static_cast<unsigned long long>(row) + 1);
}

long long fill_from_sheet_text(void* context, char* buffer, std::size_t size) {
  auto& source = *static_cast<SheetTextSource*>(context);
  std::size_t filled = 0;
  while (filled < size) {
    if (source.handed_out == source.pending.size()) {
      if (source.finished) break;
      source.pending.clear();
      source.handed_out = 0;
      const SheetTextStatus status = source.make_more(source.reader, source.pending, source.finished);
      if (status != SheetTextStatus::ok) {
        source.status = status;
        return -1;
      }
      continue;
    }
    const std::size_t count = std::min(size - filled, source.pending.size() - source.handed_out);
    std::memcpy(buffer + filled, source.pending.data() + source.handed_out, count);
    source.handed_out += count;
    filled += count;
  }
  return static_cast<long long>(filled);
}

}  // namespace pricetrack::workbook
