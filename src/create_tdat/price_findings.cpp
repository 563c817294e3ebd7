#include "create_tdat/price_findings.h"

#include <algorithm>

#include "messages/messages.h"
#include "platform/console.h"

namespace pricetrack {
namespace {

using console::Stream;

constexpr std::size_t kept_quantity = 30;

// Cuts before a UTF-8 continuation byte when it can, so that a UTF-8 list shows whole letters;
// a single-byte code page loses at most three bytes more.
TextStart text_start(std::string_view text, std::size_t limit) {
  TextStart start;
  std::size_t size = std::min(text.size(), limit);
  const bool cut = size < text.size();
  if (cut) {
    for (int back = 0;
         back < 3 && size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80; ++back) {
      --size;
    }
  }
  std::copy_n(text.data(), size, start.bytes.data());
  if (cut) {
    std::copy_n("...", 3, start.bytes.data() + size);
    size += 3;
  }
  start.size = static_cast<std::uint8_t>(size);
  return start;
}

// Counts one more place of a list; the place to fill in, or null past the places kept.
FindingPlace* next_place(FindingPlaces& list, std::int64_t line_number, std::string_view line) {
  if (list.count++ >= static_cast<std::int64_t>(kept_places)) return nullptr;
  FindingPlace& place = list.places[static_cast<std::size_t>(list.count - 1)];
  place.line_number = line_number;
  place.line = text_start(line, kept_line_start);
  return &place;
}

FindingPlaces& kind_places(PriceFindings& findings, FindingKind kind) {
  return findings.kinds[static_cast<std::size_t>(kind)];
}

// Spaces a spreadsheet sets between groups of thousands: the plain and the no-break space
// (in Windows-1251 and in UTF-8), and the narrow no-break space.
bool is_thousands_gap(std::string_view gap) {
  switch (gap.size()) {
    case 1:
      return gap[0] == ' ' || gap[0] == '\xA0';
    case 2:
      return gap[0] == '\xC2' && gap[1] == '\xA0';
    case 3:
      return gap[0] == '\xE2' && gap[1] == '\x80' && gap[2] == '\xAF';
    default:
      return false;
  }
}

// A line that holds nothing but separators and blanks: an empty row of the spreadsheet.
bool is_empty_row(std::string_view line, char separator) {
  return std::all_of(line.begin(), line.end(),
                     [separator](char c) { return c == separator || c == ' '; });
}

}  // namespace

bool has_findings(const PriceFindings& findings) {
  if (result_is_empty(findings)) return true;
  return std::any_of(findings.kinds.begin(), findings.kinds.end(),
                     [](const FindingPlaces& places) { return places.count > 0; });
}

void note_header_line(PriceFindings& findings, std::string_view line) {
  ++findings.header_lines;
  const std::size_t offset = !line.empty() && line.front() == '"' ? 1 : 0;
  if (classify_line(line, offset) != LineKind::other) {
    next_place(kind_places(findings, FindingKind::sections_before_separator), findings.header_lines,
               line);
  }
}

void note_separator(PriceFindings& findings, std::string_view line, char separator) {
  findings.separator = separator;
  findings.separator_line = findings.header_lines + 1;
  findings.separator_line_start = text_start(line, kept_line_start);
  if (findings.separator != ',' && findings.separator != ';' && findings.separator != '\t') {
    next_place(kind_places(findings, FindingKind::odd_separator), findings.separator_line, line);
  }
}

void note_broken_name(PriceFindings& findings, std::string_view line, std::string_view name) {
  if (FindingPlace* place = next_place(kind_places(findings, FindingKind::broken_name),
                                       current_line(findings), line)) {
    place->value = text_start(name, kept_line_start);
  }
}

void note_skipped_line(PriceFindings& findings, std::string_view line) {
  if (!is_empty_row(line, findings.separator))
    next_place(findings.skipped_lines, current_line(findings), line);
}

bool has_second_number(std::string_view quantity) {
  const char* const end = quantity.data() + quantity.size();
  const char* p = quantity.data();
  while (p != end && !is_digit(*p)) ++p;
  const char* group = p;
  while (p != end && is_digit(*p)) ++p;
  bool thousands = p - group <= 3;
  bool second = false;
  while (p != end) {
    const char* const gap = p;
    while (p != end && !is_digit(*p)) ++p;
    if (p == end) break;
    second = true;
    group = p;
    while (p != end && is_digit(*p)) ++p;
    if (p - group != 3 || !is_thousands_gap({gap, static_cast<std::size_t>(group - gap)}))
      thousands = false;
  }
  return second && !thousands;
}

void note_numbers_run_together(PriceFindings& findings, std::string_view line,
                               std::string_view quantity, std::int32_t counted_as) {
  if (!has_second_number(quantity)) return;
  if (FindingPlace* place = next_place(kind_places(findings, FindingKind::split_quantity),
                                       current_line(findings), line)) {
    place->value = text_start(quantity, kept_quantity);
    place->counted_as = counted_as;
  }
}

void print_check_hint(std::string_view price_filename) {
  console::print(Stream::err, msg::check_hint, {price_filename});
}

void print_warnings(const PriceFindings& findings, std::string_view price_filename) {
  if (!has_findings(findings)) return;
  if (findings.category_lines == 0 && counted_items(findings) == 0) {
    console::print(Stream::err, msg::warn_no_categories_no_items);
  } else if (findings.category_lines == 0) {
    console::print(Stream::err, msg::warn_no_categories);
  } else if (counted_items(findings) == 0) {
    console::print(Stream::err, msg::warn_no_items);
  }
  if (const FindingPlaces& odd = places_of(findings, FindingKind::odd_separator); odd.count > 0) {
    const char separator[] = {findings.separator, '\0'};
    console::print(Stream::err, msg::warn_odd_separator, {separator, findings.separator_line});
  }
  if (const FindingPlaces& early = places_of(findings, FindingKind::sections_before_separator);
      early.count > 0) {
    const FindingPlace& first = early.places[0];
    console::print(Stream::err, msg::warn_sections_before_separator,
                   {findings.separator_line, early.count, first.line_number,
                    console::FileText{first.line.view()}});
  }
  if (const FindingPlaces& split = places_of(findings, FindingKind::split_quantity);
      split.count > 0) {
    const FindingPlace& first = split.places[0];
    console::print(
        Stream::err, msg::warn_split_quantity,
        {split.count, first.line_number, console::FileText{first.value.view()}, first.counted_as});
  }
  if (const FindingPlaces& broken = places_of(findings, FindingKind::broken_name);
      broken.count > 0) {
    const FindingPlace& first = broken.places[0];
    console::print(Stream::err, msg::warn_broken_name,
                   {broken.count, first.line_number, console::FileText{first.value.view()}});
  }
  print_check_hint(price_filename);
}

}  // namespace pricetrack
