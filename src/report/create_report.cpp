// The `--report` command: a result table drawn as a page beside it, N.csv giving N.html. The
// page is written under a temporary name and then put in place of the old one, so that a failed
// run leaves the page that was there.
#include <cerrno>
#include <new>
#include <string>

#include "files_functions/files_functions.h"
#include "keyed_files/keyed_files.h"
#include "main/commands.h"
#include "main/exit_code.h"
#include "messages/messages.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "report/period_labels.h"
#include "report/report_page.h"
#include "report/report_table.h"
#include "report/report_workbook.h"
#include "run_log/run_log.h"
#include "system_file/system_file.h"

namespace pricetrack {
namespace {

// The table's number as the user gives it: digits, or digits and ".csv".
bool table_number_of(std::string_view word, std::int32_t& number) {
  if (word.ends_with(".csv")) word.remove_suffix(4);
  if (word.empty() || word.size() > 10) return false;
  for (const char c : word) {
    if (c < '0' || c > '9') return false;
  }
  number = leading_number(word);
  return number > 0;
}

ExitCode report_with_hint(std::string_view message, std::initializer_list<console::Arg> args, int error) {
  console::report(message, args, error);
  print_access_hint(error);
  return ExitCode::output_failed;
}

ExitCode write_page(const std::string& html, const std::string& page_name) {
  const std::string temporary = page_name + ".tmp";
  fs::File file;
  if (const int error = fs::create_for_writing(temporary, file); error != 0) {
    return report_with_hint(msg::open_failed, {temporary, temporary}, error);
  }
  int error = fs::write_all(file, html.data(), html.size());
  const int close_error = fs::close_file(file);
  if (error == 0) error = close_error;
  if (error != 0) {
    fs::remove_file(temporary);
    return report_with_hint(msg::write_failed, {}, error);
  }
  if (error = fs::replace_file(temporary, page_name); error != 0) {
    fs::remove_file(temporary);
    return report_with_hint(msg::report_replace_failed, {page_name}, error);
  }
  return ExitCode::ok;
}

// The run's line in the run log, under the folder's lock as every run adds its line.
void log_report_run(const std::string& table_name, const std::string& page_name) {
  fs::File lock;
  hold_lock_if_present(lock);
  std::vector<std::string> inputs;
  try {
    inputs.push_back(table_name);
  } catch (const std::bad_alloc&) {
    return run_log::warn_not_logged(ENOMEM);
  }
  run_log::log_run("--report", page_name, std::move(inputs));
}

// The table as a workbook N.xlsx beside the page, written the same way, and the run's line in the
// run log once both are in place.
ExitCode write_workbook(const report::ReportTable& table, std::int32_t number, const std::string& table_name,
                        const std::string& page_name, std::string& xlsx) {
  const std::string workbook_name = std::to_string(number) + ".xlsx";
  try {
    const std::vector<report::Period> periods =
        report::table_periods(run_log::read_run_log(), number, table.periods);
    report::build_report_workbook(table, periods, xlsx);
  } catch (const std::bad_alloc&) {
    console::report(msg::no_memory, ENOMEM);
    return ExitCode::no_memory;
  }
  if (const ExitCode status = write_page(xlsx, workbook_name); status != ExitCode::ok) return status;
  console::print(console::Stream::out, msg::workbook_written, {workbook_name});
  log_report_run(table_name, page_name);
  return ExitCode::ok;
}

}  // namespace

ExitCode create_report(std::string_view table_word) {
  std::int32_t number = 0;
  if (table_word.empty()) {
    if (const ExitCode status = newest_file_number(result_file_key, number); status != ExitCode::ok) {
      return status;
    }
    if (number <= 0) {
      console::put_line(msg::report_no_table_yet);
      return ExitCode::bad_input;
    }
  } else if (!table_number_of(table_word, number)) {
    console::print(console::Stream::out, msg::report_bad_number, {table_word});
    return ExitCode::bad_input;
  }
  const std::string table_name = std::to_string(number) + ".csv";
  const std::string page_name = std::to_string(number) + ".html";

  report::ReportTable table;
  if (const ExitCode status = report::read_report_table(table_name, table); status != ExitCode::ok) {
    return status;
  }
  std::string html;
  try {
    report::build_report_page(table, table_name, html, report::period_labels_in_folder(number, table.periods));
  } catch (const std::bad_alloc&) {
    console::report(msg::no_memory, ENOMEM);
    return ExitCode::no_memory;
  }
  if (const ExitCode status = write_page(html, page_name); status != ExitCode::ok) return status;
  console::print(console::Stream::out, msg::report_written, {page_name});
  // The page's buffer is where the workbook is built.
  return write_workbook(table, number, table_name, page_name, html);
}

}  // namespace pricetrack
