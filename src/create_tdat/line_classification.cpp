#include "create_tdat/line_classification.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "messages/list_text.h"

namespace pricetrack {
namespace {

constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();

// Printable ASCII that is neither a letter, a digit nor the space.
bool is_punctuation(char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
         (c >= 123 && c <= 126);
}

}  // namespace

char find_separator(std::string_view line) {
  // An "empty" row whose first cell was cleared with the space bar still announces the
  // separator; a row of spaces and text does not.
  const std::size_t start = std::min(line.find_first_not_of(' '), line.size());
  const std::string_view rest = line.substr(start);
  if (rest.size() < 4) return 0;
  const char first = rest[0];
  if (rest[1] != first || rest[2] != first || rest[3] != first) return 0;
  if (is_punctuation(first)) return first;
  return first == '\t' && start == 0 ? first : 0;
}

ByteOrderMark byte_order_mark(std::string_view first_line) {
  if (first_line.starts_with(utf8_byte_order_mark)) return ByteOrderMark::utf8;
  if (first_line.starts_with("\xFF\xFE") || first_line.starts_with("\xFE\xFF")) return ByteOrderMark::utf16;
  return ByteOrderMark::none;
}

bool is_signed_unit_code(std::string_view first_field) {
  for (const char c : first_field) {
    if (!is_digit(c) && c != '-') return false;
  }
  // Read as a signed decimal saturated to 32 bits and printed back: a field that prints back
  // the same is a code unless it is 0; one that does not is a code when its number is not negative.
  const bool negative = first_field.front() == '-';
  std::int64_t magnitude = 0;
  for (std::size_t i = negative ? 1 : 0; i < first_field.size() && is_digit(first_field[i]); ++i) {
    magnitude = std::min(magnitude * 10 + (first_field[i] - '0'), std::int64_t{int32_max} + 1);
  }
  const std::int64_t value = negative ? -magnitude : std::min(magnitude, std::int64_t{int32_max});
  const auto code = static_cast<std::int32_t>(value);
  char printed[16];
  const auto end = std::to_chars(printed, printed + sizeof printed, code).ptr;
  if (first_field == std::string_view(printed, static_cast<std::size_t>(end - printed))) return code != 0;
  return code >= 0;
}

std::string_view field_text(std::string_view line, std::size_t start, char separator) {
  if (start >= line.size()) return {};
  if (line[start] == '"') {
    const std::string_view inside = line.substr(start + 1);
    return inside.substr(0, inside.find('"'));
  }
  const std::string_view rest = line.substr(start);
  return rest.substr(0, rest.find(separator));
}

bool has_letters(std::string_view field) {
  const TextCharset charset = charset_of_text(field);
  for (std::size_t at = 0; at < field.size();) {
    if (is_letter(next_character(field, at, charset))) return true;
  }
  return false;
}

bool is_quantity_in_words(std::string_view field) {
  if (!has_letters(field)) return false;
  constexpr std::u32string_view none_on_stock[] = {U"нет", U"отсутствует", U"под заказ", U"ожидается", U"в пути"};
  const TextCharset charset = charset_of_text(field);
  std::size_t at = std::min(field.find_first_not_of(' '), field.size());
  char32_t start[16] = {};
  std::size_t size = 0;
  while (at < field.size() && size < std::size(start)) start[size++] = folded_letter(next_character(field, at, charset));
  const std::u32string_view folded(start, size);
  for (const std::u32string_view none : none_on_stock) {
    if (folded.starts_with(none) && (folded.size() == none.size() || !is_letter(folded[none.size()]))) return false;
  }
  return true;
}

bool reply_declines(std::string_view reply_utf8) {
  for (const std::string_view declining : {"n", "N", "н", "Н", "т", "Т"}) {
    if (reply_utf8.starts_with(declining)) return true;
  }
  return false;
}

}  // namespace pricetrack
