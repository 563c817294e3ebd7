#include "workbook/price_workbook.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "create_tdat/price_findings.h"
#include "create_tdat/price_list_reading.h"
#include "files_functions/near_names.h"
#include "messages/messages.h"
#include "platform/console.h"
#include "platform/output_file.h"
#include "report/cp1251.h"
#include "status/reports.h"

namespace pricetrack {
namespace {

using console::FileText;
using console::Stream;
using workbook::NamesCharset;
using workbook::WorkbookFormat;
using workbook::WorkbookStatus;

// A count file larger than this is no count file a workbook's supplier wrote.
constexpr std::size_t max_count_file_looked_at = 64u << 20;

std::string upper_ascii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string_view charset_name(NamesCharset charset) {
  return charset == NamesCharset::utf8 ? "UTF-8" : "Windows-1251";
}

// A text of the workbook (a sheet's name, a part's name) as the console shows a file's text:
// it is UTF-8 there, whatever the names' charset.
console::Arg sheet_text_arg(std::string_view utf8) { return FileText{utf8, TextCharset::utf8}; }

bool is_valid_utf8(std::string_view bytes) { return workbook::check_cell_text(bytes, NamesCharset::utf8); }

// The bytes of a count file, or empty when it cannot be read.
std::string count_file_bytes(const std::string& name) {
  fs::File file;
  std::string bytes;
  if (fs::open_for_reading(name, file) != 0) return bytes;
  char block[1 << 16];
  for (;;) {
    std::size_t count = 0;
    if (fs::read_block(file, block, sizeof block, count) != 0 || count == 0) break;
    if (bytes.size() > max_count_file_looked_at) break;
    bytes.append(block, count);
  }
  return bytes;
}

// The newest count file (the highest number) that holds a name beyond ASCII decides: the same
// supplier's lists must keep giving the same bytes.
void charset_of_folder(PriceWorkbook& book) {
  std::vector<unsigned long> numbers;
  // The folder is listed by the file layer: the standard library's listing cannot pass on a
  // failed allocation and would end the process instead.
  for (const std::string& name : fs::file_names("")) {
    if (name.size() < 6 || name.size() > 14 || name.compare(name.size() - 5, 5, ".tdat") != 0) continue;
    const std::string_view digits(name.data(), name.size() - 5);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    numbers.push_back(std::strtoul(name.c_str(), nullptr, 10));
  }
  std::sort(numbers.rbegin(), numbers.rend());
  for (const unsigned long number : numbers) {
    const std::string name = std::to_string(number) + ".tdat";
    const std::string bytes = count_file_bytes(name);
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) continue;
    book.charset = is_valid_utf8(bytes) ? NamesCharset::utf8 : NamesCharset::cp1251;
    book.reason = NamesCharsetReason::count_file;
    book.reason_file = name;
    return;
  }
  book.charset = NamesCharset::cp1251;
  book.reason = NamesCharsetReason::by_default;
}

ExitCode choose_names_charset(PriceWorkbook& book) {
  const char* variable = std::getenv("PRICETRACK_NAMES");
  if (variable == nullptr || *variable == '\0') {
    charset_of_folder(book);
    return ExitCode::ok;
  }
  const std::string value = upper_ascii(variable);
  book.reason = NamesCharsetReason::variable;
  if (value == "UTF-8" || value == "UTF8") {
    book.charset = NamesCharset::utf8;
  } else if (value == "CP1251" || value == "WINDOWS-1251" || value == "CP-1251") {
    book.charset = NamesCharset::cp1251;
  } else {
    console::print(Stream::out, msg::workbook_bad_names_variable, {std::string_view(variable)});
    return ExitCode::bad_input;
  }
  return ExitCode::ok;
}

ExitCode report_problem(const std::string& word, const PriceWorkbook& book, WorkbookStatus status,
                        std::string_view sheet_name) {
  const workbook::WorkbookProblem& problem = book.book.problem;
  switch (status) {
    case WorkbookStatus::ok:
      return ExitCode::ok;
    case WorkbookStatus::broken:
    case WorkbookStatus::xml_broken:
      if (problem.part.empty()) {
        console::print(Stream::out, msg::workbook_broken, {word});
      } else {
        console::print(Stream::out, msg::workbook_broken_part, {word, sheet_text_arg(problem.part)});
      }
      break;
    case WorkbookStatus::encrypted:
      console::print(Stream::out, msg::workbook_encrypted, {word});
      break;
    case WorkbookStatus::too_large:
      console::print(Stream::out, msg::workbook_too_large, {word});
      break;
    case WorkbookStatus::xml_declarations:
      console::print(Stream::out, msg::workbook_declarations, {word});
      break;
    case WorkbookStatus::xml_too_deep:
      console::print(Stream::out, msg::workbook_too_deep, {word, static_cast<int>(workbook::max_xml_depth)});
      break;
    case WorkbookStatus::too_many_columns:
    case WorkbookStatus::too_many_rows:
      console::print(Stream::out, msg::workbook_too_many_cells, {sheet_text_arg(sheet_name), word});
      break;
    case WorkbookStatus::read_failed:
      console::report(msg::workbook_read_failed, {word}, problem.error);
      break;
    case WorkbookStatus::xls_damaged:
      console::print(Stream::out, msg::xls_damaged, {word});
      break;
    case WorkbookStatus::xls_too_old:
      console::print(Stream::out, msg::xls_too_old, {word});
      break;
    case WorkbookStatus::xls_no_workbook:
      console::print(Stream::out, msg::xls_no_workbook, {word});
      break;
  }
  return ExitCode::bad_input;
}

// A format that is refused whole, reported; ok for those that are read.
ExitCode refuse_format(const std::string& word, WorkbookFormat format, int error) {
  switch (format) {
    case WorkbookFormat::text:
    case WorkbookFormat::xlsx:
    case WorkbookFormat::ods:
    case WorkbookFormat::xls:
      return ExitCode::ok;
    case WorkbookFormat::xlsb:
      console::print(Stream::out, msg::workbook_xlsb, {word});
      break;
    case WorkbookFormat::encrypted:
      console::print(Stream::out, msg::workbook_encrypted, {word});
      break;
    case WorkbookFormat::other_zip:
      console::print(Stream::out, msg::workbook_not_a_workbook, {word});
      break;
    case WorkbookFormat::broken:
      if (error != 0) {
        console::report(msg::workbook_read_failed, {word}, error);
      } else {
        console::print(Stream::out, msg::workbook_broken, {word});
      }
      break;
  }
  return ExitCode::bad_input;
}

// The first pass over a sheet and a reading of its text that writes nothing: how many
// category and item lines it holds. A problem of the workbook comes back in `status`.
ExitCode survey_sheet(const std::string& word, PriceWorkbook& book, std::size_t sheet, WorkbookStatus& status) {
  SheetSurvey& survey = book.surveys[sheet];
  survey.surveyed = true;
  status = workbook::measure_sheet(book.book, sheet, book.charset, survey.measure);
  if (status != WorkbookStatus::ok) return ExitCode::ok;
  auto text = std::make_unique<workbook::WorkbookText>();
  status = workbook::start_workbook_text(book.book, sheet, survey.measure, book.charset, true, *text);
  if (status != WorkbookStatus::ok) return ExitCode::ok;
  std::string lines;
  OutputFile discard;
  open_output_in_memory(lines, discard);
  PriceFindings findings;
  PriceListOutcome outcome;
  const ExitCode read = read_price_list(word, text->producer, discard, findings, outcome);
  close_output(discard);
  if (text->status != WorkbookStatus::ok) {
    status = text->status;
    return ExitCode::ok;
  }
  if (read != ExitCode::ok) return read;
  survey.readable = true;
  survey.category_lines = findings.category_lines;
  survey.item_lines = findings.item_lines;
  return ExitCode::ok;
}

// The sheet "#name" or "#number" names: its index, or the number of sheets when none.
std::size_t named_sheet(const PriceWorkbook& book, const std::string& wanted) {
  std::string wanted_utf8;
  report::append_cp1251_as_utf8(wanted, wanted_utf8);
  for (std::size_t i = 0; i < book.book.sheets.size(); ++i) {
    const std::string& name = book.book.sheets[i].name;
    if (name == wanted || (!is_valid_utf8(wanted) && name == wanted_utf8)) return i;
  }
  if (!wanted.empty() && wanted.size() < 7 && std::all_of(wanted.begin(), wanted.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const std::size_t number = std::strtoul(wanted.c_str(), nullptr, 10);
    if (number >= 1 && number <= book.book.sheets.size()) return number - 1;
  }
  return book.book.sheets.size();
}

// The first visible sheet that holds item lines, else the first visible one. --check looks
// every sheet over, hidden ones too; -o stops at the sheet it reads.
ExitCode choose_sheet(const std::string& word, PriceWorkbook& book, PriceInputUse use, WorkbookStatus& status) {
  const std::vector<workbook::WorkbookSheet>& sheets = book.book.sheets;
  const auto visible = std::find_if(sheets.begin(), sheets.end(), [](const auto& sheet) { return !sheet.hidden; });
  book.sheet = visible == sheets.end() ? 0 : static_cast<std::size_t>(visible - sheets.begin());
  status = WorkbookStatus::ok;
  if (use == PriceInputUse::count && sheets.size() == 1) return ExitCode::ok;
  bool chosen = false;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    if (use == PriceInputUse::count && sheets[i].hidden) continue;
    WorkbookStatus sheet_status = WorkbookStatus::ok;
    if (const ExitCode result = survey_sheet(word, book, i, sheet_status); result != ExitCode::ok) return result;
    if (sheet_status != WorkbookStatus::ok) {
      if (use == PriceInputUse::check) continue;  // shown as a sheet that does not read
      book.sheet = i;
      status = sheet_status;
      return ExitCode::ok;
    }
    if (!chosen && !sheets[i].hidden && book.surveys[i].item_lines > 0) {
      book.sheet = i;
      chosen = true;
      if (use == PriceInputUse::count) return ExitCode::ok;
    }
  }
  return ExitCode::ok;
}

void report_unmappable(const PriceWorkbook& book, std::uint32_t row, std::uint32_t column) {
  console::print(Stream::out, msg::workbook_unmappable,
                 {workbook::cell_reference(row, column), sheet_text_arg(book.book.sheets[book.sheet].name),
                  charset_name(book.charset)});
}

// The sheet's text after a first pass over it, which learns its used range and finds a text
// the names' charset cannot hold before anything is read.
ExitCode start_measured_text(const std::string& word, PriceWorkbook& book) {
  SheetSurvey& survey = book.surveys[book.sheet];
  const std::string& sheet_name = book.book.sheets[book.sheet].name;
  if (!survey.surveyed || survey.measure.unmappable || !survey.readable) {
    survey = SheetSurvey{};
    const WorkbookStatus status = workbook::measure_sheet(book.book, book.sheet, book.charset, survey.measure);
    if (status != WorkbookStatus::ok) return report_problem(word, book, status, sheet_name);
  }
  if (survey.measure.unmappable) {
    report_unmappable(book, survey.measure.bad_row, survey.measure.bad_column);
    return ExitCode::bad_input;
  }
  const WorkbookStatus status =
      workbook::start_workbook_text(book.book, book.sheet, survey.measure, book.charset, false, book.text);
  return report_problem(word, book, status, sheet_name);
}

ExitCode prepare_sheet_text(const std::string& word, PriceInputUse use, PriceWorkbook& book) {
  SheetSurvey& survey = book.surveys[book.sheet];
  const std::string& sheet_name = book.book.sheets[book.sheet].name;
  // The sheet that no pass has read yet is read once on the width it declares, which is its
  // width in what office programs write; a first pass follows only when that proves wrong.
  workbook::SheetHead head;
  if (!survey.surveyed) {
    const WorkbookStatus status = workbook::read_sheet_head(book.book, book.sheet, head);
    if (status != WorkbookStatus::ok) return report_problem(word, book, status, sheet_name);
  }
  if (!head.has_dimension) {
    if (const ExitCode status = start_measured_text(word, book); status != ExitCode::ok) return status;
  }
  // --check names the sheet after its list of every sheet.
  if (book.book.sheets.size() > 1 && use == PriceInputUse::count) {
    console::print(Stream::out, msg::workbook_sheet_read,
                   {sheet_text_arg(sheet_name), static_cast<long long>(book.sheet + 1),
                    static_cast<long long>(book.book.sheets.size())});
  }
  if (!head.has_dimension) return ExitCode::ok;
  const WorkbookStatus status =
      workbook::start_text_on_declared_width(book.book, book.sheet, head, book.charset, book.text);
  // The hidden columns are the head's to tell: no first pass sees them now.
  survey.measure.geometry.hidden_columns_a_to_f = book.text.writer.geometry.hidden_columns_a_to_f;
  return report_problem(word, book, status, sheet_name);
}

ExitCode open_workbook_input(const std::string& word, PriceInputUse use, const std::string* wanted_sheet,
                             PriceWorkbook& book) {
  if (const WorkbookStatus status = workbook::open_workbook(book.book); status != WorkbookStatus::ok) {
    return report_problem(word, book, status, "");
  }
  if (book.book.sheets.empty()) {
    console::print(Stream::out, msg::workbook_broken, {word});
    return ExitCode::bad_input;
  }
  if (const ExitCode status = choose_names_charset(book); status != ExitCode::ok) return status;
  book.surveys.resize(book.book.sheets.size());
  WorkbookStatus status = WorkbookStatus::ok;
  if (wanted_sheet != nullptr) {
    book.sheet = named_sheet(book, *wanted_sheet);
    if (book.sheet == book.book.sheets.size()) {
      console::print(Stream::out, msg::workbook_no_such_sheet,
                     {word.substr(0, word.size() - wanted_sheet->size() - 1), *wanted_sheet,
                      word.substr(0, word.size() - wanted_sheet->size() - 1)});
      return ExitCode::bad_input;
    }
    if (use == PriceInputUse::check) {
      for (std::size_t i = 0; i < book.book.sheets.size(); ++i) {
        if (const ExitCode result = survey_sheet(word, book, i, status); result != ExitCode::ok) return result;
        status = WorkbookStatus::ok;
      }
    }
  } else if (const ExitCode result = choose_sheet(word, book, use, status); result != ExitCode::ok) {
    return result;
  }
  if (status != WorkbookStatus::ok) return report_problem(word, book, status, book.book.sheets[book.sheet].name);
  return prepare_sheet_text(word, use, book);
}

}  // namespace

ExitCode open_price_input(const std::string& word, PriceInputUse use, PriceInput& input) {
  input.path = word;
  int error = fs::open_for_reading(word, input.file);
  std::string wanted_sheet;
  bool sheet_named = false;
  // "price.xlsx#Прайс" names a sheet, unless a file has that whole name.
  if (error != 0) {
    const std::size_t mark = word.rfind('#');
    if (mark != std::string::npos && mark > 0) {
      fs::File file;
      if (fs::open_for_reading(word.substr(0, mark), file) == 0) {
        input.file = std::move(file);
        input.path = word.substr(0, mark);
        wanted_sheet = word.substr(mark + 1);
        sheet_named = true;
        error = 0;
      }
    }
  }
  if (error != 0) {
    report_open_failed(word, error);
    console::put_line(msg::next_file);
    print_near_names(word, price_list_extension, error);
    return ExitCode::bad_input;
  }
  // A price list of text, the common case, takes nothing of the workbook's from the heap.
  workbook::Workbook book;
  int format_error = 0;
  const WorkbookFormat format = workbook::decide_price_file_format(input.path, input.file, book, format_error);
  if (format == WorkbookFormat::text) {
    if (!sheet_named) return ExitCode::ok;
    // A sheet of a file that is no workbook: the word names no file.
    report_open_failed(word, ENOENT);
    console::put_line(msg::next_file);
    return ExitCode::bad_input;
  }
  if (const ExitCode status = refuse_format(input.path, format, format_error); status != ExitCode::ok) return status;
  input.workbook = std::make_unique<PriceWorkbook>();
  input.workbook->book = std::move(book);
  return open_workbook_input(word, use, sheet_named ? &wanted_sheet : nullptr, *input.workbook);
}

ExitCode workbook_text_outcome(const std::string& word, PriceWorkbook& book) {
  // When the cells could not be had, the workbook's status says why.
  const WorkbookStatus status = book.text.status;
  if (status != WorkbookStatus::ok) return report_problem(word, book, status, book.book.sheets[book.sheet].name);
  if (book.text.source.status == workbook::SheetTextStatus::unmappable) {
    report_unmappable(book, book.text.writer.bad_row, book.text.writer.bad_column);
    return ExitCode::bad_input;
  }
  return ExitCode::ok;
}

ExitCode read_workbook_price_list(const std::string& word, PriceWorkbook& book, std::string& lines,
                                  PriceFindings& findings, PriceListOutcome& outcome) {
  for (;;) {
    lines.clear();
    OutputFile memory;
    open_output_in_memory(lines, memory);
    findings = PriceFindings{};
    outcome = PriceListOutcome{};
    const ExitCode status = read_price_list(word, book.text.producer, memory, findings, outcome);
    close_output(memory);
    const workbook::WorkbookText& text = book.text;
    const bool text_whole = text.status == WorkbookStatus::ok && text.source.status == workbook::SheetTextStatus::ok;
    const bool unmappable = text.status == WorkbookStatus::ok && text.source.status == workbook::SheetTextStatus::unmappable;
    // Read on its declared width, the sheet is read again after a first pass when the width
    // was wrong, a merged area covers a value, or a text stopped it before it was all seen.
    if (text.on_declared_width && (unmappable || (text_whole && !workbook::declared_width_held(text)))) {
      book.surveys[book.sheet] = SheetSurvey{};
      if (const ExitCode started = start_measured_text(word, book); started != ExitCode::ok) return started;
      continue;
    }
    if (const ExitCode made = workbook_text_outcome(word, book); made != ExitCode::ok) return made;
    return status;
  }
}

bool has_workbook_warnings(const PriceWorkbook& book) {
  return book.surveys[book.sheet].measure.geometry.hidden_columns_a_to_f != 0;
}

void print_workbook_warnings(const PriceWorkbook& book, Stream stream) {
  const std::uint8_t hidden = book.surveys[book.sheet].measure.geometry.hidden_columns_a_to_f;
  for (std::uint32_t column = 0; column < 6; ++column) {
    if ((hidden & (1u << column)) == 0) continue;
    const std::string letter(1, static_cast<char>('A' + column));
    console::print(stream, msg::warn_hidden_column, {letter});
  }
}

void print_workbook_survey(const PriceWorkbook& book) {
  for (std::size_t i = 0; i < book.book.sheets.size(); ++i) {
    const SheetSurvey& survey = book.surveys[i];
    const std::string& name = book.book.sheets[i].name;
    const auto number = static_cast<long long>(i + 1);
    if (!survey.readable) {
      console::print(Stream::out, msg::check_sheet_unreadable, {number, sheet_text_arg(name)});
      continue;
    }
    console::print(Stream::out,
                   book.book.sheets[i].hidden ? std::string_view(msg::check_workbook_hidden_sheet)
                                              : std::string_view(msg::check_workbook_sheet),
                   {number, sheet_text_arg(name), static_cast<long long>(survey.category_lines),
                    static_cast<long long>(survey.item_lines)});
  }
  console::print(Stream::out, msg::workbook_sheet_read,
                 {sheet_text_arg(book.book.sheets[book.sheet].name), static_cast<long long>(book.sheet + 1),
                  static_cast<long long>(book.book.sheets.size())});
  switch (book.reason) {
    case NamesCharsetReason::variable:
      console::print(Stream::out, msg::check_names_from_variable, {charset_name(book.charset)});
      break;
    case NamesCharsetReason::count_file:
      console::print(Stream::out, msg::check_names_from_file, {charset_name(book.charset), book.reason_file});
      break;
    case NamesCharsetReason::by_default:
      console::print(Stream::out, msg::check_names_by_default, {charset_name(book.charset)});
      break;
  }
}

}  // namespace pricetrack
