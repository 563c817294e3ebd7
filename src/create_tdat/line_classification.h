// How a line of a price list is recognised: the separator line, category and subcategory
// lines by their leading bytes, item lines by the unit code of their first field, and the
// quantity of an item taken from the digits of its field.
#pragma once

#include <cstdint>
#include <string_view>

namespace pricetrack {

// The separator that a line announces with its first four bytes (four equal punctuation
// characters, or four tabs), or 0 when it announces none.
char find_separator(std::string_view line);

enum class LineKind { category, subcategory, other };

// Category: two digits, a full stop and a space; subcategory: two digits, a full stop, two
// digits and a space; both from `offset` (1 when the line begins with a double quote).
LineKind classify_line(std::string_view line, std::size_t offset);

// The unit code of a first field; a line whose code is not 0 is an item line.
std::int32_t unit_code(std::string_view first_field);

// The quantity a field holds: its digits read as one decimal number, every other byte
// dropped; saturates at the largest 32-bit value.
std::int32_t quantity_of(std::string_view field);

// The text of a field that starts at `start`: up to the next double quote when it begins with
// one (the quote itself excluded), otherwise up to the next separator; at most to the end.
std::string_view field_text(std::string_view line, std::size_t start, char separator);

// Adds without passing the largest 32-bit value.
std::int32_t saturating_add(std::int32_t total, std::int32_t value);

// A reply to the overwrite prompt that declines: it begins with n, N, н or Н (CP866 or UTF-8).
bool reply_declines(std::string_view reply);

}  // namespace pricetrack
