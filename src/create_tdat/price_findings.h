// What a price-list run notices while it reads: how many lines of each kind it met, and the
// places that make a result look wrong although every rule was followed. `-o` warns with the
// first place of each kind; `--check` lists them. The run calls the `note_` functions as it
// classifies its lines; none of them allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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
  std::int64_t separator_line = 0;  // lines are counted from 1
  TextStart separator_line_start;
  char separator = 0;
  std::int64_t header_lines = 0;  // before the separator line
  std::int64_t category_lines = 0;
  std::int64_t subcategory_lines = 0;
  std::int64_t item_lines = 0;              // lines with a unit code
  std::int64_t items_without_quantity = 0;  // of them, those that end before column 6
  std::int64_t other_lines = 0;
  std::int64_t continuation_lines = 0;  // read as part of an item that began on an earlier line
  FindingPlaces skipped_lines;  // other lines that hold more than separators, while the result is empty
  std::array<FindingPlaces, finding_kind_count> kinds;
};

// The number of the line read last, once the separator line is behind. Every line after it
// is counted by its kind, so that no line costs a count of its own.
inline std::int64_t current_line(const PriceFindings& findings) {
  return findings.separator_line + findings.category_lines + findings.subcategory_lines +
         findings.item_lines + findings.other_lines + findings.continuation_lines;
}

// Items whose quantity column was reached. The few that end before it are counted instead,
// so that an item costs one count.
inline std::int64_t counted_items(const PriceFindings& findings) {
  return findings.item_lines - findings.items_without_quantity;
}

// No category line, or no item counted: every line of the count file, if any, says 0.
inline bool result_is_empty(const PriceFindings& findings) {
  return findings.category_lines == 0 || counted_items(findings) == 0;
}

inline const FindingPlaces& places_of(const PriceFindings& findings, FindingKind kind) {
  return findings.kinds[static_cast<std::size_t>(kind)];
}

bool has_findings(const PriceFindings& findings);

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

void note_skipped_line(PriceFindings& findings, std::string_view line);

// A line that is neither a section nor an item. Its text is kept only while the result is
// still empty: only then may it explain why.
inline void note_other_line(PriceFindings& findings, std::string_view line) {
  ++findings.other_lines;
  if (result_is_empty(findings)) [[unlikely]] note_skipped_line(findings, line);
}

inline void note_item_line(PriceFindings& findings) { ++findings.item_lines; }

inline void note_continuation_line(PriceFindings& findings) { ++findings.continuation_lines; }

// An item line that ends before its quantity column.
inline void note_item_without_quantity(PriceFindings& findings) { ++findings.items_without_quantity; }

// Whether the digits of a quantity come in more than one group ("12,5", "7,00", "5-10"), which
// the count runs together, other than thousands set apart by a space ("1 000").
bool has_second_number(std::string_view quantity);

// A quantity whose digits were read as one number although they come in groups.
void note_numbers_run_together(PriceFindings& findings, std::string_view line,
                               std::string_view quantity, std::int32_t counted_as);

// An item whose quantity column was reached; `line` is the physical line that holds it. The
// reading of the quantity has told whether there is more than one group of digits, so a plain
// quantity costs one test.
inline void note_counted_item(PriceFindings& findings, std::string_view line, std::string_view quantity,
                              Quantity counted) {
  if (counted.runs_numbers_together) [[unlikely]] {
    note_numbers_run_together(findings, line, quantity, counted.value);
  }
}

// `-o`: one line on standard error for each kind found, with its first place, and the pointer
// to `--check`. Nothing when nothing was found.
void print_warnings(const PriceFindings& findings, std::string_view price_filename);

// The line that points from a failed or suspicious `-o` run to `--check`.
void print_check_hint(std::string_view price_filename);

}  // namespace pricetrack
