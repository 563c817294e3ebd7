#include "report/report_table.h"

#include <algorithm>

#include "keyed_files/keyed_files.h"
#include "messages/messages.h"
#include "platform/console.h"
#include "platform/line_reader.h"
#include "status/reports.h"

namespace pricetrack::report {
namespace {

// Rows are gathered with as many values as they hold; the table is made even at the end,
// once the widest row is known.
struct RaggedRows {
  std::vector<std::int32_t> values;
  std::vector<std::size_t> value_ends;
};

void add_row(ReportTable& table, RaggedRows& rows, std::string_view line) {
  const TableRow row = split_table_row(line);
  if (!line.empty() && line.front() == '"') {
    // A quoted name has its inner quotes doubled, as in any CSV record.
    for (std::size_t i = 0; i < row.name.size(); ++i) {
      table.name_bytes.push_back(row.name[i]);
      if (row.name[i] == '"' && i + 1 < row.name.size() && row.name[i + 1] == '"') ++i;
    }
  } else {
    table.name_bytes.append(row.name);
  }
  table.name_ends.push_back(table.name_bytes.size());
  // The text before the first comma is what a damaged row holds after its closing quote.
  std::string_view rest = row.values;
  std::size_t comma = rest.find(',');
  while (comma != std::string_view::npos) {
    rest.remove_prefix(comma + 1);
    rows.values.push_back(leading_number(rest));
    comma = rest.find(',');
  }
  rows.value_ends.push_back(rows.values.size());
}

void make_even(ReportTable& table, RaggedRows& rows) {
  std::size_t widest = 0;
  std::size_t start = 0;
  for (const std::size_t end : rows.value_ends) {
    widest = std::max(widest, end - start);
    start = end;
  }
  table.periods = static_cast<int>(widest);
  if (widest * rows.value_ends.size() == rows.values.size()) {  // every row as wide
    table.values = std::move(rows.values);
    return;
  }
  table.values.assign(widest * rows.value_ends.size(), 0);
  start = 0;
  for (std::size_t row = 0; row < rows.value_ends.size(); ++row) {
    std::copy(rows.values.begin() + static_cast<std::ptrdiff_t>(start),
              rows.values.begin() + static_cast<std::ptrdiff_t>(rows.value_ends[row]),
              table.values.begin() + static_cast<std::ptrdiff_t>(row * widest));
    start = rows.value_ends[row];
  }
}

}  // namespace

ExitCode read_report_table(const std::string& path, ReportTable& table) {
  fs::File file;
  if (const int error = fs::open_for_reading(path, file); error != 0) {
    report_open_failed(path, error);
    return ExitCode::bad_input;
  }
  LineReader reader;
  start_line_reader(reader, file);
  RaggedRows rows;
  Line line;
  for (;;) {
    switch (read_line(reader, line)) {
      case ReadResult::line:
        add_row(table, rows, line.text);
        continue;
      case ReadResult::end:
        make_even(table, rows);
        return ExitCode::ok;
      case ReadResult::error:
        console::report(msg::read_failed, {path}, reader.error);
        return ExitCode::bad_input;
    }
  }
}

}  // namespace pricetrack::report
