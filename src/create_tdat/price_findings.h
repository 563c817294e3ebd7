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
#include "messages/list_text.h"

namespace pricetrack {

// The kinds that have places; an empty result (no category line, or no item counted) is told
// by the line counts.
enum class FindingKind {
  odd_separator,              // a separator other than ',', ';' or the tab
  sections_before_separator,  // category lines in the skipped header
  split_quantity,             // a quantity with a decimal part or a second number
  broken_name,                // a section name that ends in a quote or a separator
  quantity_column,            // the header row names another column as the quantity
  price_column,               // the header row names column 6 a price or a sum
  negative_quantity,          // a minus sign before the digits, which the count drops
  word_quantity,              // words without a digit, counted as 0
  count_,                     // not a kind: how many there are
};
inline constexpr std::size_t finding_kind_count = static_cast<std::size_t>(FindingKind::count_);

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

// A row of column headers: a line with three text cells or more. What it says of column 6,
// where the count takes the quantity from, and of the first other column it names a quantity.
struct HeaderRow {
  std::int64_t line_number = 0;  // 0: no such row
  TextStart line;
  TextStart quantity_header;  // column 6's
  bool names_quantity = false;
  bool names_price = false;  // a price or a sum
  int quantity_column = 0;   // another column whose header names a quantity; 0 when none
  TextStart quantity_column_header;
};

// The usual separators, for which a header row above the separator line is looked for before
// the separator is known.
inline constexpr std::array<char, 3> usual_separators = {';', ',', '\t'};

// The header row is the last line with three text cells or more above the first category or
// item line; it may stand above the separator line or below it.
struct HeaderSearch {
  std::array<HeaderRow, usual_separators.size()> above_separator;
  std::array<bool, usual_separators.size()> closed{};  // a category or item line came by it
  bool over = false;                                   // the header row is known
  HeaderRow row;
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
  HeaderSearch header;
  // Some name or line kept to be shown is no valid UTF-8: the list is read as Windows-1251.
  bool text_not_utf8 = false;
};

// The set the names and lines of the list are shown from.
inline TextCharset list_charset(const PriceFindings& findings) {
  return findings.text_not_utf8 ? TextCharset::cp1251 : TextCharset::utf8;
}

// Notes that `text` is not valid UTF-8, once.
void note_text_charset(PriceFindings& findings, std::string_view text);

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
  if (!findings.text_not_utf8) note_text_charset(findings, name);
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

// A quantity that a person reads otherwise than the count: digits in groups read as one
// number, a minus sign dropped, words counted as 0.
void note_quantity_read_otherwise(PriceFindings& findings, std::string_view line,
                                  std::string_view quantity, Quantity counted);

// An item whose quantity column was reached; `line` is the physical line that holds it. The
// reading of the quantity has told whether a person would read it otherwise, so a plain
// quantity costs one test.
inline void note_counted_item(PriceFindings& findings, std::string_view line, std::string_view quantity,
                              Quantity counted) {
  if (counted.reads_otherwise()) [[unlikely]] note_quantity_read_otherwise(findings, line, quantity, counted);
}

// Reads `line` as a row of column headers separated by `separator`: false when it holds fewer
// than three text cells.
bool read_header_row(std::string_view line, char separator, std::int64_t line_number, HeaderRow& row);

// How a kind's places are shown.
enum class PlaceShows { line, quantity, name, header };

// What a kind's warning and `--check` heading tell besides the places: the count of places,
// the odd separator, the count of category-like lines in the skipped header, or the header row
// against column 6.
enum class FindingHeading { count, separator, skipped_header, header_row };

// A kind as both printers tell it: the warning of `-o` with its first place, the heading of
// `--check` followed by its places. The table lists every kind once, in the order they are
// told.
struct FindingText {
  FindingKind kind;
  std::string_view warning;
  std::string_view check;
  FindingHeading heading;
  PlaceShows shows;
};
extern const std::array<FindingText, finding_kind_count> finding_texts;

// `-o`: one line on standard error for each kind found, with its first place, and the pointer
// to `--check`. Nothing when nothing was found.
void print_warnings(const PriceFindings& findings, std::string_view price_filename);

// The line that points from a failed or suspicious `-o` run to `--check`.
void print_check_hint(std::string_view price_filename);

}  // namespace pricetrack
