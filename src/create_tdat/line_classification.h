// How a line of a price list is recognised: the separator line, category and subcategory
// lines by their leading bytes, item lines by the unit code of their first field, and the
// quantity of an item taken from the digits of its field.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "keyed_files/keyed_files.h"

namespace pricetrack {

// The separator that a line announces with its first four bytes (four equal punctuation
// characters, or four tabs), or 0 when it announces none. Spaces before four punctuation
// characters are passed over.
char find_separator(std::string_view line);

// What the first bytes of a price list say about how its text is stored.
enum class ByteOrderMark { none, utf8, utf16 };
ByteOrderMark byte_order_mark(std::string_view first_line);
inline constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

// Only '0' to '9' are digits in a price list; no byte of the Cyrillic range is one.
inline bool is_digit(char c) { return static_cast<unsigned char>(c) - unsigned{'0'} < 10; }

enum class LineKind { category, subcategory, other };

// Category: two digits, a full stop and a space; subcategory: two digits, a full stop, two
// digits and a space; both from `offset` (1 when the line begins with a double quote).
inline LineKind classify_line(std::string_view line, std::size_t offset) {
  const auto byte_at = [line](std::size_t i) { return i < line.size() ? line[i] : '\0'; };
  if (!is_digit(byte_at(offset)) || !is_digit(byte_at(offset + 1)) || byte_at(offset + 2) != '.') {
    return LineKind::other;
  }
  if (byte_at(offset + 3) == ' ') return LineKind::category;
  if (is_digit(byte_at(offset + 3)) && is_digit(byte_at(offset + 4)) && byte_at(offset + 5) == ' ') {
    return LineKind::subcategory;
  }
  return LineKind::other;
}

// A first field with a minus sign: see `is_unit_code`.
bool is_signed_unit_code(std::string_view first_field);

// Whether a first field holds a unit code other than 0, which makes its line an item line.
// The field is read as a signed decimal and printed back; when the two differ, a field of
// digits and minus signs still counts unless its number is negative.
inline bool is_unit_code(std::string_view first_field) {
  for (const char c : first_field) {
    if (!is_digit(c)) return is_signed_unit_code(first_field);
  }
  // Digits alone: only "0" itself reads and prints back as 0. Other zeros ("00") and codes
  // with leading zeros stand for a code other than 0.
  return !first_field.empty() && first_field != "0";
}

struct Quantity {
  std::int32_t value = 0;
  bool runs_numbers_together = false;  // its digits come in more than one group ("12,5")
  bool negative = false;               // a minus sign stands right before its digits ("-4")
  bool words_only = false;             // no digit, but words ("много", "есть")

  // Whether a person would read the field otherwise than the count does.
  bool reads_otherwise() const { return runs_numbers_together || negative || words_only; }
};

// Whether a field holds a letter: a Latin or Cyrillic one, read in UTF-8 when the field is
// valid UTF-8, else in Windows-1251.
bool has_letters(std::string_view field);

// Whether a quantity field without a digit says in words what a person reads as some stock:
// it holds letters, and does not begin with a word that says there is none now ("нет",
// "под заказ"), which a person reads as 0 as the count does.
bool is_quantity_in_words(std::string_view field);

// The quantity a field holds: its digits read as one decimal number, every other byte
// dropped; saturates at the largest 32-bit value. The first group of digits is read apart
// from the rest, so that learning of a second group costs no more than reading it.
inline Quantity read_quantity(std::string_view field) {
  constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
  std::int64_t quantity = 0;
  std::size_t i = 0;
  const std::size_t size = field.size();
  while (i < size && !is_digit(field[i])) ++i;
  if (i == size) return {0, false, false, size != 0 && is_quantity_in_words(field)};
  const bool negative = i > 0 && field[i - 1] == '-';
  for (; i < size && is_digit(field[i]); ++i) quantity = std::min(quantity * 10 + (field[i] - '0'), largest);
  bool second_group = false;
  for (; i < size; ++i) {
    if (is_digit(field[i])) {
      quantity = std::min(quantity * 10 + (field[i] - '0'), largest);
      second_group = true;
    }
  }
  return {static_cast<std::int32_t>(quantity), second_group, negative, false};
}

inline constexpr std::uint64_t short_field_ones = 0x0101010101010101;

// The bits of the first `size` bytes (0 to 8) of a word.
inline std::uint64_t short_field_mask(std::size_t size) {
  return size >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * size)) - 1;
}

// In a word of bytes from which '0' was taken (digits are 0 to 9), the high bit of each of the
// first `size` bytes that is no digit.
inline std::uint64_t short_non_digits(std::uint64_t offset, std::size_t size) {
  constexpr std::uint64_t ones = short_field_ones;
  return (((offset & (ones * 0x7F)) + ones * (0x80 - 10)) | offset) & (ones * 0x80) & short_field_mask(size);
}

// Whether the `size` bytes at `bytes` (1 to 8, followed by readable bytes up to 8) are digits
// that make a unit code: all digits, and not "0" alone. Looked at as one word.
inline bool is_short_digit_unit_code(const char* bytes, std::size_t size) {
  if constexpr (std::endian::native != std::endian::little) {
    return is_unit_code(std::string_view(bytes, size));
  } else {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return short_non_digits(word ^ (short_field_ones * '0'), size) == 0 && !(size == 1 && bytes[0] == '0');
  }
}

// `read_quantity` for a field of at most 8 bytes (followed by readable bytes up to 8): digits
// alone, as most quantities are, are read as one word.
inline Quantity read_short_quantity(const char* bytes, std::size_t size) {
  if constexpr (std::endian::native != std::endian::little) {
    return read_quantity(std::string_view(bytes, size));
  } else {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    word ^= short_field_ones * '0';  // a digit becomes 0 to 9
    if (short_non_digits(word, size) != 0 || size == 0) return read_quantity(std::string_view(bytes, size));
    // Right-aligned in an eight-digit field of zeros.
    const std::uint64_t value = eight_digits_value((word & short_field_mask(size)) << (8 * (8 - size)));
    return {static_cast<std::int32_t>(value), false, false, false};
  }
}

// The text of a field that starts at `start`: up to the next double quote when it begins with
// one (the quote itself excluded), otherwise up to the next separator; at most to the end.
std::string_view field_text(std::string_view line, std::size_t start, char separator);

// Adds without passing the 32-bit range.
inline std::int32_t saturating_add(std::int32_t total, std::int32_t value) {
  const std::int64_t sum = std::int64_t{total} + value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace pricetrack
