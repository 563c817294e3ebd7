#include "create_tdat/line_classification.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace pricetrack {
namespace {

constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Printable ASCII that is neither a letter, a digit nor the space.
bool is_punctuation(char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
         (c >= 123 && c <= 126);
}

bool digit_at(std::string_view line, std::size_t i) { return i < line.size() && is_digit(line[i]); }
bool byte_at(std::string_view line, std::size_t i, char c) { return i < line.size() && line[i] == c; }

}  // namespace

char find_separator(std::string_view line) {
  if (line.size() < 4) return 0;
  const char first = line[0];
  if (line[1] != first || line[2] != first || line[3] != first) return 0;
  return is_punctuation(first) || first == '\t' ? first : 0;
}

LineKind classify_line(std::string_view line, std::size_t offset) {
  if (!digit_at(line, offset) || !digit_at(line, offset + 1) || !byte_at(line, offset + 2, '.')) {
    return LineKind::other;
  }
  if (byte_at(line, offset + 3, ' ')) return LineKind::category;
  if (digit_at(line, offset + 3) && digit_at(line, offset + 4) && byte_at(line, offset + 5, ' ')) {
    return LineKind::subcategory;
  }
  return LineKind::other;
}

std::int32_t unit_code(std::string_view first_field) {
  if (first_field.empty()) return 0;

  // Read as a signed decimal saturated to 32 bits. A field with white space or a plus sign
  // never prints back the same and is no code, so only the minus sign needs reading.
  const bool negative = first_field.front() == '-';
  std::int64_t magnitude = 0;
  for (std::size_t i = negative ? 1 : 0; i < first_field.size() && is_digit(first_field[i]); ++i) {
    magnitude = magnitude * 10 + (first_field[i] - '0');
    if (magnitude > std::int64_t{int32_max} + 1) magnitude = std::int64_t{int32_max} + 1;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  const std::int32_t code =
      static_cast<std::int32_t>(value > int32_max ? int32_max : value < int32_min ? int32_min : value);

  char printed[16];
  const auto end = std::to_chars(printed, printed + sizeof printed, code).ptr;
  if (first_field == std::string_view(printed, static_cast<std::size_t>(end - printed))) return code;

  for (const char c : first_field) {
    if (!is_digit(c) && c != '-') return 0;
  }
  if (code < 0) return 0;
  return code == 0 ? 1 : code;
}

std::int32_t quantity_of(std::string_view field) {
  std::int64_t quantity = 0;
  for (const char c : field) {
    if (!is_digit(c)) continue;
    quantity = quantity * 10 + (c - '0');
    if (quantity > int32_max) quantity = int32_max;
  }
  return static_cast<std::int32_t>(quantity);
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

std::int32_t saturating_add(std::int32_t total, std::int32_t value) {
  const std::int64_t sum = std::int64_t{total} + value;
  if (sum > int32_max) return int32_max;
  if (sum < int32_min) return int32_min;
  return static_cast<std::int32_t>(sum);
}

bool reply_declines(std::string_view reply) {
  if (reply.empty()) return false;
  const auto first = static_cast<unsigned char>(reply[0]);
  if (first == 'n' || first == 'N' || first == 0xAD || first == 0x8D) return true;
  return reply.starts_with("\xD0\xBD") || reply.starts_with("\xD0\x9D");
}

}  // namespace pricetrack
