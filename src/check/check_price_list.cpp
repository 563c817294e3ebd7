// The `--check` command: a price list explained without writing anything. It reads the list
// through the reading of `-o`, so that what it shows is what the count does, and prints the
// separator, the count of each kind of line, the count-file lines and every warning with its
// places. It neither reads nor creates files.dat and takes no lock.
#include "check/check_price_list.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

#include "create_tdat/price_findings.h"
#include "create_tdat/price_list_reading.h"
#include "create_tdat/sections.h"
#include "files_functions/near_names.h"
#include "messages/messages.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/output_file.h"
#include "status/exit_code.h"
#include "status/reports.h"
#include "workbook/price_workbook.h"

namespace pricetrack {
namespace {

using console::Stream;

void print_places(const FindingPlaces& list, PlaceShows shows, TextCharset charset) {
  const std::int64_t shown = std::min<std::int64_t>(list.count, kept_places);
  for (std::int64_t i = 0; i < shown; ++i) {
    const FindingPlace& place = list.places[static_cast<std::size_t>(i)];
    const console::FileText line{place.line.view(), charset};
    const console::FileText value{place.value.view(), charset};
    switch (shows) {
      case PlaceShows::line:
      case PlaceShows::header:
        console::print(Stream::out, msg::check_place, {place.line_number, line});
        break;
      case PlaceShows::quantity:
        console::print(Stream::out, msg::check_place_quantity,
                       {place.line_number, value, place.counted_as, line});
        break;
      case PlaceShows::name:
        console::print(Stream::out, msg::check_place_name, {place.line_number, value});
        break;
    }
  }
  if (list.count > shown) console::print(Stream::out, msg::check_more_places, {list.count - shown});
}

void print_line_counts(const PriceFindings& findings, const PriceListOutcome& outcome) {
  const console::FileText separator_line{findings.separator_line_start.view(), list_charset(findings)};
  if (findings.separator == '\t') {
    console::print(Stream::out, msg::check_separator_tab,
                   {findings.separator_line, separator_line});
  } else {
    const char separator[] = {findings.separator, '\0'};
    console::print(Stream::out, msg::check_separator,
                   {separator, findings.separator_line, separator_line});
  }
  console::print(Stream::out, msg::check_line_counts,
                 {findings.header_lines, findings.category_lines, findings.subcategory_lines,
                  findings.item_lines, counted_items(findings), findings.continuation_lines,
                  findings.other_lines, outcome.totals.unit_count});
}

// A kind's heading, then its places.
void print_kind_in_full(const FindingText& text, const PriceFindings& findings) {
  const FindingPlaces& list = places_of(findings, text.kind);
  const TextCharset charset = list_charset(findings);
  switch (text.heading) {
    case FindingHeading::separator: {
      const char separator[] = {findings.separator, '\0'};
      console::print(Stream::out, text.check, {separator});
      break;
    }
    case FindingHeading::header_row: {
      const FindingPlace& row = list.places[0];
      console::print(Stream::out, text.check,
                     {console::FileText{row.value.view(), charset}, row.counted_as,
                      console::FileText{findings.header.row.quantity_column_header.view(), charset}});
      break;
    }
    case FindingHeading::skipped_header:
    case FindingHeading::count:
      console::print(Stream::out, text.check, {list.count});
      break;
  }
  print_places(list, text.shows, charset);
}

void print_warnings_in_full(const PriceFindings& findings) {
  if (findings.category_lines == 0) console::print(Stream::out, msg::check_no_categories);
  if (counted_items(findings) == 0) console::print(Stream::out, msg::check_no_items);
  if (result_is_empty(findings)) {
    console::print(Stream::out, msg::check_skipped_lines, {findings.skipped_lines.count});
    print_places(findings.skipped_lines, PlaceShows::line, list_charset(findings));
  }
  for (const FindingText& text : finding_texts) {
    if (places_of(findings, text.kind).count > 0) print_kind_in_full(text, findings);
  }
}

// The steps of --check; `memory_use` says at each what memory it holds.
ExitCode check_price_list_steps(const std::string& price_filename, MemoryUse& memory_use) {
  console::print(Stream::out, msg::check_heading, {price_filename});

  memory_use = MemoryUse::price_reading;
  PriceInput input;
  if (const ExitCode status = open_price_input(price_filename, PriceInputUse::check, input); status != ExitCode::ok) {
    return status;
  }

  std::string count_lines;
  OutputFile count_file;
  open_output_in_memory(count_lines, count_file);
  PriceFindings findings;
  PriceListOutcome outcome;
  std::string workbook_lines;
  if (input.workbook != nullptr) {
    print_workbook_survey(*input.workbook);
    if (const ExitCode status =
            read_workbook_price_list(price_filename, *input.workbook, workbook_lines, findings, outcome);
        status != ExitCode::ok) {
      return status;
    }
  } else if (const ExitCode status = read_price_list(price_filename, input.file, count_file, findings, outcome);
             status != ExitCode::ok) {
    return status;
  }
  if (outcome.separator == 0) {
    report_unreadable_list(outcome);
    return ExitCode::bad_input;
  }
  // The count-file lines gathered whole are the run's memory, no longer the reading's.
  memory_use = MemoryUse::run;
  close_output(count_file);
  if (input.workbook != nullptr) count_lines = std::move(workbook_lines);

  print_line_counts(findings, outcome);
  console::print(Stream::out, msg::check_count_file_heading,
                 {findings.category_lines + findings.subcategory_lines});
  // One line at a time, as the count file holds them, but with the line ends of the lines
  // around them, so that a log of the check has one kind of line end; the names shown as the
  // list's text.
  for (std::string_view rest = count_lines; !rest.empty();) {
    const std::size_t end = std::min(rest.find('\n'), rest.size() - 1) + 1;
    std::string_view line = rest.substr(0, end);
    if (line.ends_with(fs::line_end)) line.remove_suffix(fs::line_end.size());
    console::print(Stream::out, "%s\n", {console::FileText{line, list_charset(findings)}});
    rest.remove_prefix(end);
  }
  if (!has_findings(findings) && !(input.workbook != nullptr && has_workbook_warnings(*input.workbook))) {
    console::print(Stream::out, msg::check_no_warnings);
    return ExitCode::ok;
  }
  console::print(Stream::out, msg::check_warnings_heading);
  print_warnings_in_full(findings);
  if (input.workbook != nullptr) print_workbook_warnings(*input.workbook, Stream::out);
  return ExitCode::warnings;
}

}  // namespace

// The edge of --check: the one place where its memory running out is reported, by what the
// memory was for.
ExitCode check_price_list(const std::string& price_filename) {
  MemoryUse memory_use = MemoryUse::price_reading;
  try {
    return check_price_list_steps(price_filename, memory_use);
  } catch (const SectionMemoryExhausted&) {
    return report_no_memory();
  } catch (const std::bad_alloc&) {
    return report_no_memory(memory_use);
  }
}

}  // namespace pricetrack
