// The `--report` command: a result table drawn as a page beside it, N.csv giving N.html, and as
// a workbook N.xlsx. Each is written under a temporary name of its own and then put in place of
// the old one, so that a failed run leaves the file that was there; a file named as the page that
// is not one of its pages is replaced only after a clear yes.
#include "report/create_report.h"

#include <new>
#include <span>
#include <string>
#include <vector>

#include "files_functions/files_functions.h"
#include "keyed_files/keyed_files.h"
#include "messages/messages.h"
#include "overwrite/overwrite_question.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "report/period_labels.h"
#include "report/report_page.h"
#include "report/report_table.h"
#include "report/report_workbook.h"
#include "run_log/run_log.h"
#include "status/exit_code.h"
#include "status/reports.h"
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

// Which of the report's files a name is to hold, and so where its mark stands.
enum class ReportFile { page, workbook };

// True when the open file was written by the report: the page's head holds its mark, the
// workbook ends with its own as the comment of its archive.
bool holds_report_mark(fs::File& file, ReportFile kind) {
  char block[4096];
  std::string_view mark = kind == ReportFile::page ? report::page_mark : report::workbook_mark;
  if (kind == ReportFile::page) {
    std::size_t size = 0;
    while (size < 2048) {
      std::size_t count = 0;
      if (fs::read_block(file, block + size, 2048 - size, count) != 0 || count == 0) break;
      size += count;
    }
    return std::string_view(block, size).find(mark) != std::string_view::npos;
  }
  // The archive's end record closes with the comment's length and the comment.
  std::string tail;
  for (;;) {
    std::size_t count = 0;
    if (fs::read_block(file, block, sizeof block, count) != 0 || count == 0) break;
    tail.append(block, count);
    if (tail.size() > 2 * sizeof block) tail.erase(0, tail.size() - sizeof block);
  }
  const char length[2] = {static_cast<char>(mark.size() & 0xFF), static_cast<char>(mark.size() >> 8)};
  return tail.ends_with(std::string(length, 2) + std::string(mark));
}

// Asks before a file that the report did not write is replaced: ok with `replace` telling
// whether to go on.
ExitCode confirm_replacing(const std::string& name, ReportFile kind, bool& replace) {
  replace = true;
  fs::File existing;
  if (fs::open_for_reading(name, existing) != 0) return ExitCode::ok;
  if (holds_report_mark(existing, kind)) return ExitCode::ok;
  fs::close_file(existing);
  return confirm_overwrite(name, replace);
}

// Writes `content` as the page or the workbook `name` unless the user keeps a file of that name
// that the report did not write; `written` tells which.
ExitCode write_report_file(const std::string& content, const std::string& name, ReportFile kind, bool& written) {
  written = false;
  // Under the lock, as every output of the folder is written: the temporary files that killed
  // runs leave are then known to be no other run's.
  fs::File lock;
  if (const ExitCode status = lock_folder_for_writing(lock); status != ExitCode::ok) return status;
  bool replace = true;
  if (const ExitCode status = confirm_replacing(name, kind, replace); !replace) return status;

  PendingOutput pending;
  OutputFile file;
  if (const int error = open_pending_output(name, pending, file); error != 0) {
    return report_with_hint(msg::open_failed, {name, name}, error);
  }
  write_text(file, content);
  if (const int error = close_output_durably(file); error != 0) {
    return report_with_hint(msg::write_failed, {}, error);
  }
  if (const int error = put_in_place(pending); error != 0) {
    return report_with_hint(msg::report_replace_failed, {name}, error);
  }
  fs::sync_working_folder();
  written = true;
  return ExitCode::ok;
}

// The run's line in the run log, under the folder's lock as every run adds its line.
void log_report_run(const std::string& table_name, const std::string& page_name) {
  fs::File lock;
  hold_lock_if_present(lock);
  run_log::log_run([&](run_log::RunEntry& entry) {
    entry.command = "--report";
    entry.written = page_name;
    entry.inputs.push_back(table_name);
  });
}

// The table as a workbook N.xlsx beside the page, written the same way, and the run's line in the
// run log once both are in place.
ExitCode write_workbook(const report::ReportTable& table, std::span<const report::Period> periods,
                        std::int32_t number, const std::string& table_name, const std::string& page_name,
                        std::string& xlsx) {
  const std::string workbook_name = std::to_string(number) + ".xlsx";
  report::build_report_workbook(table, periods, xlsx);
  bool written = false;
  if (const ExitCode status = write_report_file(xlsx, workbook_name, ReportFile::workbook, written);
      status != ExitCode::ok) {
    return status;
  }
  // A workbook the user keeps leaves the page that was written.
  if (written) console::print(console::Stream::out, msg::workbook_written, {workbook_name});
  log_report_run(table_name, page_name);
  return ExitCode::ok;
}

ExitCode report_steps(std::string_view table_word) {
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
  // The run log is read once: the page shows the periods' labels, the workbook their files too.
  const std::vector<report::Period> periods = report::table_periods(run_log::read_run_log(), number, table.periods);
  std::vector<std::string> labels;
  for (const report::Period& period : periods) labels.push_back(period.label);
  std::string html;
  report::build_report_page(table, table_name, html, labels);
  bool written = false;
  if (const ExitCode status = write_report_file(html, page_name, ReportFile::page, written); status != ExitCode::ok || !written) {
    return status;
  }
  console::print(console::Stream::out, msg::report_written, {page_name});
  // The page's buffer is where the workbook is built.
  return write_workbook(table, periods, number, table_name, page_name, html);
}

}  // namespace

// The edge of --report: the one place where its memory running out is reported. The table, the
// lock and the temporary files are released on the way here.
ExitCode create_report(std::string_view table_word) {
  try {
    return report_steps(table_word);
  } catch (const std::bad_alloc&) {
    return report_no_memory();
  }
}

}  // namespace pricetrack
