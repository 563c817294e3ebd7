// What a price-list run notices while it reads: how many lines of each kind it met, and the
// places that make a result look wrong although every rule was followed. `-o` warns with the
// first place of each kind; `--check` lists them. The run calls the `note_` functions as it
// classifies its lines; none of them allocates.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "create_tdat/line_classification.h"

namespace pricetrack {

// The kinds that have places; an empty result (no category line, or no item counted) is told
// by the line counts.
enum class FindingKind {
  odd_separator,              // a separator other than ',', ';' or the tab
  sections_before_separator,  // category lines in the skipped header
  split_quantity,             // a quantity with a decimal part or a second number
  broken_name,                // a section name that ends in a quote or a separator
};
inline constexpr std::size_t finding_kind_count = 4;

inline constexpr std::size_t kept_places = 20;      // per kind
inline constexpr std::size_t kept_line_start = 60;  // bytes of a line or a name shown

// A short copy of text from the price list, "..." where it was cut.
struct TextStart {
  std::array<char, kept_line_start + 3> bytes{};
  std::uint8_t size = 0;

  std::string_view view() const { return {bytes.data(), size}; }
};

struct FindingPlace {
  std::int64_t line_number = 0;
  TextStart line;
  TextStart value;              // the quantity text or the name
  std::int32_t counted_as = 0;  // the quantity that the text gave
};

struct FindingPlaces {
  std::int64_t count = 0;
  std::array<FindingPlace, kept_places> places;
};

struct PriceFindings {
  std::int64_t line_number = 0;  // of the last physical line read, counted from 1
  std::int64_t separator_line = 0;
  TextStart separator_line_start;
  char separator = 0;
  std::int64_t header_lines = 0;  // before the separator line
  std::int64_t category_lines = 0;
  std::int64_t subcategory_lines = 0;
  std::int64_t item_lines = 0;      // lines with a unit code
  std::int64_t counted_items = 0;   // of them, those whose quantity column was reached
  std::int64_t other_lines = 0;
  FindingPlaces skipped_lines;      // the first other lines that hold more than separators
  std::array<FindingPlaces, finding_kind_count> kinds;
};

// Lines read as part of an item that began on an earlier line.
inline std::int64_t continuation_lines(const PriceFindings& findings) {
  const std::int64_t classified = findings.category_lines + findings.subcategory_lines +
                                  findings.item_lines + findings.other_lines;
  return findings.line_number - findings.separator_line - classified;
}

inline const FindingPlaces& places_of(const PriceFindings& findings, FindingKind kind) {
  return findings.kinds[static_cast<std::size_t>(kind)];
}

bool result_is_empty(const PriceFindings& findings);
bool has_findings(const PriceFindings& findings);

// A price list line handed out by the reader.
inline void note_line_read(PriceFindings& findings) { ++findings.line_number; }

// A line before the separator line, which the run skips.
void note_header_line(PriceFindings& findings, std::string_view line);

void note_separator(PriceFindings& findings, std::string_view line, char separator);

void note_broken_name(PriceFindings& findings, std::string_view line, std::string_view name);

// A name that a spreadsheet would never end so: a quoted field cut by a line break leaves its
// closing quote, a separator other than the list's leaves the other columns.
inline bool name_looks_broken(std::string_view name) {
  if (name.empty()) return false;
  const char last = name.back();
  return last == '"' || last == ';' || last == ',' || last == '\t';
}

inline void note_section(PriceFindings& findings, LineKind kind, std::string_view line,
                         std::string_view name) {
  ++(kind == LineKind::category ? findings.category_lines : findings.subcategory_lines);
  if (name_looks_broken(name)) note_broken_name(findings, line, name);
}

void note_other_line(PriceFindings& findings, std::string_view line);

inline void note_item_line(PriceFindings& findings) { ++findings.item_lines; }

// Whether the digits of a quantity come in more than one group ("12,5", "7,00", "5-10"), which
// the count runs together, other than thousands set apart by a space ("1 000").
bool has_second_number(std::string_view quantity);

void note_split_quantity(PriceFindings& findings, std::string_view line, std::string_view quantity,
                         std::int32_t counted_as);

// Whether a quantity of at most eight bytes may hold two groups of digits: more than one
// digit begins a group. Every item passes here, so its eight bytes are looked at together
// (the line's padding makes them readable) instead of one by one.
inline bool may_have_second_number(std::string_view quantity) {
  if constexpr (std::endian::native != std::endian::little) return true;
  constexpr std::uint64_t ones = 0x0101010101010101;
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, quantity.data(), sizeof bytes);
  const std::uint64_t offset = bytes ^ (ones * '0');  // a digit becomes 0 to 9
  // High bit of each byte: set when the byte is no digit (its offset is 10 or more).
  const std::uint64_t not_digit = (((offset & (ones * 0x7F)) + ones * (0x80 - 10)) | offset) & (ones * 0x80);
  const std::uint64_t in_field = quantity.size() >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * quantity.size())) - 1;
  const std::uint64_t digits = ~not_digit & (ones * 0x80) & in_field;
  const std::uint64_t group_starts = digits & ~(digits << 8);
  return (group_starts & (group_starts - 1)) != 0;
}

// An item whose quantity column was reached; `line` is the physical line that holds it.
inline void note_counted_item(PriceFindings& findings, std::string_view line, std::string_view quantity,
                              std::int32_t counted_as) {
  ++findings.counted_items;
  // Two groups of digits need at least three bytes: most quantities stop here.
  if (quantity.size() < 3) return;
  if (quantity.size() <= 8 && !may_have_second_number(quantity)) return;
  if (has_second_number(quantity)) note_split_quantity(findings, line, quantity, counted_as);
}

// `-o`: one line on standard error for each kind found, with its first place, and the pointer
// to `--check`. Nothing when nothing was found.
void print_warnings(const PriceFindings& findings, std::string_view price_filename);

// The line that points from a failed or suspicious `-o` run to `--check`.
void print_check_hint(std::string_view price_filename);

}  // namespace pricetrack
