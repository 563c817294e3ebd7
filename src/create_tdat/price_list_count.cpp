// The `-o` command: reads one price list and writes its count file N.tdat, one line per
// category and subcategory with the total quantity of its items.
// Performance-critical: benchmark changes; the item paths (the 128-byte window, field by field)
// are guarded by ItemFields.EveryReadingPathCountsWhatThePlainRuleCounts.
#include "create_tdat/price_list_count.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "create_tdat/field_scanner.h"
#include "create_tdat/line_classification.h"
#include "create_tdat/price_findings.h"
#include "create_tdat/price_list_reading.h"
#include "create_tdat/sections.h"
#include "files_functions/near_names.h"
#include "messages/messages.h"
#include "overwrite/overwrite_question.h"
#include "platform/console.h"
#include "platform/line_reader.h"
#include "platform/output_file.h"
#include "run_log/run_log.h"
#include "status/reports.h"
#include "system_file/system_file.h"
#include "workbook/price_workbook.h"

namespace pricetrack {
namespace {

using console::Stream;

constexpr int columns_before_quantity = 4;  // columns 2 to 5; the quantity is column 6

struct PriceRun {
  const std::string& price_filename;
  OutputFile& count_file;
  PriceFindings findings;  // kept in the run, so that noting a line costs no indirection
  LineReader reader;
  char separator = 0;
  SectionLists lists;
  PriceTotals totals;
  // Quantities counted since the totals were last brought up to date, at most the largest
  // value: see `add_quantity`.
  std::int64_t pending = 0;
  run_log::ListDate header_date{};  // the first date in a header line
};

// The list's date, as its header says it ("Прайс-лист на 02.11.2026"): the first one found.
void note_header_date(run_log::ListDate& header_date, std::string_view text) {
  if (!header_date.known()) header_date = run_log::date_in_text(text);
}

// Reads the next physical line; `more` false at the end of the price list. bad_input when
// reading failed (reported).
ExitCode read_price_line(PriceRun& run, Line& line, bool& more) {
  switch (read_line(run.reader, line)) {
    case ReadResult::line:
      more = true;
      return ExitCode::ok;
    case ReadResult::end:
      more = false;
      return ExitCode::ok;
    case ReadResult::error:
      break;
  }
  // Bytes made from a workbook fail for a reason their maker reports.
  if (run.reader.producer == nullptr) console::report(msg::read_failed, {run.price_filename}, run.reader.error);
  return ExitCode::bad_input;
}

// Passes columns 2 to 5 of an item line and gives where column 6 begins, or npos when the
// record ends before it. A quoted field still open at a line end goes on in the next physical
// line, which then becomes `line`.
ExitCode find_quantity_field(PriceRun& run, Line& line, FieldScanner& scanner,
                             std::size_t before_separator, std::size_t& quantity_start) {
  quantity_start = std::string_view::npos;
  // Columns 2 to 5 without a double quote, as most are, end at the next four separators.
  bool quoted = false;
  const std::size_t fifth_separator =
      nth_separator_unquoted(scanner, before_separator + 1, columns_before_quantity, quoted);
  if (!quoted) {
    if (fifth_separator < line.text.size()) quantity_start = fifth_separator + 1;
    return ExitCode::ok;
  }
  for (int column = 0; column < columns_before_quantity; ++column) {
    std::size_t position = before_separator + 1;
    if (position >= line.text.size() || line.text[position] != '"') {
      before_separator = next_byte(scanner, position, ScanFor::separator);
      if (before_separator == line.text.size()) return ExitCode::ok;
      continue;
    }
    int quote_count = 0;
    for (;;) {
      position = next_byte(scanner, position, ScanFor::separator_or_quote);
      if (position == line.text.size()) {
        if (quote_count % 2 == 0) return ExitCode::ok;
        bool more = false;
        if (const ExitCode status = read_price_line(run, line, more); status != ExitCode::ok || !more) {
          return status;
        }
        note_continuation_line(run.findings);
        start_scanner(scanner, line, run.reader, run.separator);
        position = 0;
        continue;
      }
      const char c = line.text[position];
      if (c == '"') ++quote_count;
      if (c == run.separator && quote_count % 2 == 0) break;
      ++position;
    }
    before_separator = position;
  }
  quantity_start = before_separator + 1;
  return ExitCode::ok;
}

// The quantity field's text: up to its closing quote when it is quoted, else up to the next
// separator.
std::string_view quantity_text(FieldScanner& scanner, std::size_t start) {
  const std::string_view line = scanner.line;
  if (start >= line.size()) return {};
  if (line[start] == '"') return line.substr(start + 1, next_byte(scanner, start + 1, ScanFor::quote) - start - 1);
  return line.substr(start, next_byte(scanner, start, ScanFor::separator) - start);
}

// Brings the totals and the current sections up to date with the quantities counted since.
void add_pending_quantities(PriceRun& run) {
  const auto value = static_cast<std::int32_t>(run.pending);
  run.pending = 0;
  PriceTotals& totals = run.totals;
  totals.unit_count = saturating_add(totals.unit_count, value);
  if (totals.sub_count >= 0) totals.sub_count = saturating_add(totals.sub_count, value);
  totals.cat_count = saturating_add(totals.cat_count, value);
  if (run.lists.category) run.lists.category->value = saturating_add(run.lists.category->value, value);
  if (run.lists.current_subcategory) {
    Section& subcategory = run.lists.subcategories[*run.lists.current_subcategory];
    subcategory.value = saturating_add(subcategory.value, value);
  }
}

// Quantities are never negative, so adding their sum, held at the largest value, gives what
// adding each of them would: the five totals that an item adds to are brought up to date only
// when a section line changes which of them it adds to, and at the end.
void add_quantity(PriceRun& run, std::int32_t value) {
  run.pending = std::min<std::int64_t>(run.pending + value, std::numeric_limits<std::int32_t>::max());
}

// Notes an item line whose quantity field is `quantity` and counts it.
void count_item(PriceRun& run, std::string_view line, std::string_view quantity) {
  note_item_line(run.findings);
  const Quantity value =
      quantity.size() <= 8 ? read_short_quantity(quantity.data(), quantity.size()) : read_quantity(quantity);
  note_counted_item(run.findings, line, quantity, value);
  add_quantity(run, value.value);
}

// `count_plain_item` for an item line with double quotes before its quantity ends: its fields
// are passed by the rule of the field finder, within the window.
bool count_quoted_item(PriceRun& run, std::string_view text, const LineWindow& window, std::size_t first) {
  const bool whole = text.size() <= window_size;
  std::size_t separator = first;
  for (int column = 0; column < columns_before_quantity; ++column) {
    bool open = false;
    separator = field_end_in_window(window, text, separator + 1, open);
    if (open) return false;  // it may go on in the next physical line
    if (separator == window_size) {
      if (!whole) return false;
      note_item_line(run.findings);  // the record ends before its quantity
      note_item_without_quantity(run.findings);
      return true;
    }
  }
  const std::size_t start = separator + 1;
  const bool quoted = start < text.size() && text[start] == '"';
  const std::size_t end = next_bit(quoted ? window.quotes : window.separators, quoted ? start + 1 : start);
  if (end == window_size && !whole) return false;
  const std::size_t quantity_start = quoted ? start + 1 : std::min(start, text.size());
  count_item(run, text, text.substr(quantity_start, std::min(end, text.size()) - quantity_start));
  return true;
}

// An item line with a unit code of at most eight digits, whose quantity ends within its first
// 128 bytes, as most do, counted from the window of its masks; false, with nothing done, for
// any other line, which is then taken field by field.
bool count_plain_item(PriceRun& run, const Line& line) {
  LineWindow window;
  if (!window_of(line, run.reader, window) || window.separators[0] == 0) return false;
  const std::string_view text = line.text;
  const auto first = static_cast<std::size_t>(std::countr_zero(window.separators[0]));
  if (first == 0 || first > 8 || !is_short_digit_unit_code(text.data(), first)) return false;
  // From the first separator, past columns 2 to 5, to the separators around the quantity.
  BitCursor separators{window.separators[0], window.separators[1]};
  for (int passed = 0; passed < columns_before_quantity; ++passed) separators.drop_lowest();
  const std::size_t fifth = separators.lowest();
  separators.drop_lowest();
  const std::size_t sixth = separators.lowest();
  // The quantity ends at the next separator, or at the line's end when the window holds it.
  if (sixth == window_size && text.size() > window_size) return false;
  const std::size_t end = sixth == window_size ? text.size() : sixth;
  if (any_bit_in(window.quotes, first, end)) return count_quoted_item(run, text, window, first);
  if (fifth == window_size) {  // the record ends before its quantity
    note_item_line(run.findings);
    note_item_without_quantity(run.findings);
    return true;
  }
  count_item(run, text, text.substr(fifth + 1, end - fifth - 1));
  return true;
}

// Classifies one physical line and does its work; an item line may read continuation lines.
ExitCode process_line(PriceRun& run, Line& line) {
  const std::string_view text = line.text;
  const std::size_t offset = !text.empty() && text.front() == '"' ? 1 : 0;
  PriceTotals& totals = run.totals;

  const LineKind kind = classify_line(text, offset);
  if (kind != LineKind::other) add_pending_quantities(run);
  switch (kind) {
    case LineKind::category: {
      if (totals.cat_count != 0) {
        if (totals.sub_count > 0) totals.sub_count = -1;
        totals.cat_count = 0;
      }
      close_category(run.lists, run.count_file);
      const std::string_view name = field_text(text, 0, run.separator);
      note_section(run.findings, kind, text, name);
      add_section(run.lists.category, name);
      return ExitCode::ok;
    }
    case LineKind::subcategory: {
      totals.sub_count = 0;
      const std::string_view name = field_text(text, 0, run.separator);
      note_section(run.findings, kind, text, name);
      add_section(run.lists.subcategories, name);
      run.lists.current_subcategory = run.lists.subcategories.size() - 1;
      return ExitCode::ok;
    }
    case LineKind::other:
      break;
  }
  if (count_plain_item(run, line)) return ExitCode::ok;

  FieldScanner scanner;
  start_scanner(scanner, line, run.reader, run.separator);
  const std::size_t first_separator = next_byte(scanner, offset, ScanFor::separator);
  if (!is_unit_code(text.substr(offset, first_separator - offset))) {
    note_other_line(run.findings, text);
    return ExitCode::ok;
  }
  note_item_line(run.findings);
  if (first_separator == text.size()) {
    note_item_without_quantity(run.findings);
    return ExitCode::ok;
  }

  std::size_t quantity_start = 0;
  if (const ExitCode status = find_quantity_field(run, line, scanner, first_separator, quantity_start);
      status != ExitCode::ok) {
    return status;
  }
  if (quantity_start == std::string_view::npos) {
    note_item_without_quantity(run.findings);
    return ExitCode::ok;
  }
  const std::string_view quantity = quantity_text(scanner, quantity_start);
  const Quantity value = read_quantity(quantity);
  note_counted_item(run.findings, scanner.line, quantity, value);
  add_quantity(run, value.value);
  return ExitCode::ok;
}

ExitCode run_line_loop(PriceRun& run) {
  for (;;) {
    Line line;
    bool more = false;
    ExitCode status = read_price_line(run, line, more);
    if (status == ExitCode::ok && more) status = process_line(run, line);
    if (status != ExitCode::ok || !more) {
      add_pending_quantities(run);
      return status;
    }
  }
}

// Finds the separator line; the lines before it are skipped. The separator is left in the run
// (0 when none was found, with `in_utf16` set when the list cannot be read byte by byte); a
// failed read gives its status.
ExitCode find_separator_line(PriceRun& run, bool& in_utf16) {
  for (bool first_line = true;; first_line = false) {
    Line line;
    bool more = false;
    if (const ExitCode status = read_price_line(run, line, more); status != ExitCode::ok || !more) {
      return status;
    }
    std::string_view text = line.text;
    if (first_line) {
      // Spreadsheets mark their UTF-8 and UTF-16 exports at the very start.
      switch (byte_order_mark(text)) {
        case ByteOrderMark::utf8:
          text.remove_prefix(utf8_byte_order_mark.size());
          break;
        case ByteOrderMark::utf16:
          in_utf16 = true;
          return ExitCode::ok;
        case ByteOrderMark::none:
          break;
      }
    }
    run.separator = find_separator(text);
    if (run.separator != 0) {
      note_separator(run.findings, text, run.separator);
      return ExitCode::ok;
    }
    note_header_line(run.findings, text);
    note_header_date(run.header_date, text);
  }
}

// Where the count file of that name came from, as the run log tells it; nothing when the log
// does not know it or no memory is left for it.
std::string count_file_origin(const std::string& count_file_name) {
  try {
    return run_log::count_file_origin(run_log::read_run_log(), count_file_name);
  } catch (const std::bad_alloc&) {
    // Not an edge: the origin only adds to the question, which is asked the same without it.
    return {};
  }
}

// Asks before an existing count file of that name is replaced: ok with `replace` telling
// whether to go on.
ExitCode confirm_replacing(const std::string& count_file_name, bool& replace) {
  replace = true;
  fs::File existing;
  if (fs::open_for_reading(count_file_name, existing) != 0) return ExitCode::ok;
  return confirm_overwrite(count_file_name, replace, count_file_origin(count_file_name));
}

// Opens the count file aside, to be put in place by the update, whole or not at all. Its buffer
// is memory of the price list's reading; the temporary file's name is the system file's.
ExitCode open_count_file(const std::string& count_file_name, PendingOutput& pending, OutputFile& count_file,
                         MemoryUse& memory_use) {
  reserve_output_buffer(count_file);
  memory_use = MemoryUse::run;
  const int error = open_pending_output(count_file_name, pending, count_file);
  memory_use = MemoryUse::price_reading;
  if (error != 0) return report_with_hint(msg::open_count_file_failed, {count_file_name, count_file_name}, error);
  return ExitCode::ok;
}

// Ends a run that stopped in the line loop: what was written is dropped with its temporary file.
ExitCode stop_run(OutputFile& count_file, ExitCode status) {
  close_output(count_file);
  return status;
}

ExitCode read_started_list(PriceRun& run, PriceFindings& findings, PriceListOutcome& outcome) {
  if (const ExitCode status = find_separator_line(run, outcome.in_utf16); status != ExitCode::ok) {
    return status;
  }
  outcome.separator = run.separator;
  outcome.header_date = run.header_date;
  if (run.separator == 0) return ExitCode::ok;
  start_line_masks(run.reader, run.separator);
  if (const ExitCode status = run_line_loop(run); status != ExitCode::ok) return status;
  outcome.totals = run.totals;
  findings = run.findings;
  write_remaining_sections(run.lists, run.count_file);
  return ExitCode::ok;
}

}  // namespace

ExitCode read_price_list(const std::string& price_filename, fs::File& price_file,
                         OutputFile& count_file, PriceFindings& findings, PriceListOutcome& outcome) {
  PriceRun run{price_filename, count_file, {}, {}, 0, {}, {}};
  start_line_reader(run.reader, price_file);
  return read_started_list(run, findings, outcome);
}

ExitCode read_price_list(const std::string& price_filename, BlockProducer& producer,
                         OutputFile& count_file, PriceFindings& findings, PriceListOutcome& outcome) {
  PriceRun run{price_filename, count_file, {}, {}, 0, {}, {}};
  start_line_reader(run.reader, producer);
  return read_started_list(run, findings, outcome);
}

void report_unreadable_list(const PriceListOutcome& outcome) {
  if (outcome.in_utf16) {
    console::put_line(msg::utf16_price_list);
    console::put_line(msg::utf16_export_hint);
  } else {
    console::put_line(msg::no_separator);
    console::put_line(msg::supported_separators);
  }
}

namespace {

// The count file written and put in place with the new counter, then the run log and the
// warnings.
ExitCode write_count_file(const std::string& price_filename, PriceInput& input, SystemFile& system_file,
                          const std::string& output_filename, MemoryUse& memory_use) {
  // A workbook's sheet is read before the count file is opened: a sheet that cannot be read
  // whole leaves everything on disk as it was.
  memory_use = MemoryUse::price_reading;
  PriceFindings findings;
  PriceListOutcome outcome;
  std::string workbook_lines;
  if (input.workbook != nullptr) {
    if (const ExitCode status =
            read_workbook_price_list(price_filename, *input.workbook, workbook_lines, findings, outcome);
        status != ExitCode::ok) {
      return status;
    }
  }

  // The count file is closed before its temporary file is removed, also when memory runs out.
  PendingOutput pending;
  OutputFile count_file;
  if (const ExitCode status = open_count_file(output_filename, pending, count_file, memory_use);
      status != ExitCode::ok) {
    return status;
  }

  if (input.workbook != nullptr) {
    write_text(count_file, workbook_lines);
  } else if (const ExitCode status = read_price_list(price_filename, input.file, count_file, findings, outcome);
             status != ExitCode::ok) {
    return stop_run(count_file, status);
  }
  memory_use = MemoryUse::run;
  if (outcome.separator == 0) {
    report_unreadable_list(outcome);
    // A list in UTF-16 is told how to export it instead; the check would say no more.
    if (!outcome.in_utf16) print_check_hint(price_filename);
    close_output(count_file);
    return ExitCode::bad_input;
  }

  if (outcome.totals.sub_count > 0) {
    console::print(Stream::out, msg::price_summary, {price_filename, outcome.totals.unit_count});
  }
  const run_log::ListDating dating = run_log::date_of_list(outcome.header_date, price_filename, input.file);
  fs::close_file(input.file);

  if (const int error = close_output_durably(count_file); error != 0) {
    return report_with_hint(msg::write_failed, error);
  }
  const ExitCode status = update_system_file(system_file, temp_file_key, pending);
  if (status != ExitCode::ok) return status;
  run_log::log_price_list_run(price_filename, output_filename, dating);
  print_warnings(findings, price_filename);
  if (input.workbook != nullptr) print_workbook_warnings(*input.workbook, Stream::err);
  return status;
}

// The steps of -o; `memory_use` says at each what memory it holds.
ExitCode count_price_list_steps(const std::string& price_filename, MemoryUse& memory_use) {
  console::print(Stream::out, msg::processing_file, {price_filename});

  memory_use = MemoryUse::price_reading;
  PriceInput input;
  if (const ExitCode status = open_price_input(price_filename, PriceInputUse::count, input); status != ExitCode::ok) {
    return status;
  }

  memory_use = MemoryUse::run;
  SystemFile system_file;
  if (const ExitCode status = open_system_file(system_file, SystemFileCaller::price_list_run);
      status != ExitCode::ok) {
    return status;
  }
  std::string output_filename;
  if (const ExitCode status = next_file_name(system_file, temp_file_key, ".tdat", output_filename);
      status != ExitCode::ok) {
    return status;
  }

  bool replace = true;
  if (const ExitCode status = confirm_replacing(output_filename, replace); !replace) return status;
  return write_count_file(price_filename, input, system_file, output_filename, memory_use);
}

}  // namespace

// The edge of -o: the one place where its memory running out is reported, by what the memory
// was for. Files, the lock and the temporary count file are released on the way here.
ExitCode count_price_list(const std::string& price_filename) {
  MemoryUse memory_use = MemoryUse::price_reading;
  try {
    return count_price_list_steps(price_filename, memory_use);
  } catch (const SectionMemoryExhausted&) {
    return report_no_memory();
  } catch (const std::bad_alloc&) {
    return report_no_memory(memory_use);
  }
}

}  // namespace pricetrack
