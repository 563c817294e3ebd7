/*
 * Traces a result table back through the run log to name its value columns by date. table_periods
 * finds the run that made the table, and period_of goes from there to the average file's run, to
 * its count files and to their price lists, handing the position of each find to the next lookup.
 * The dates met on the way become one label, with the file name and the column number as
 * fallbacks. change_text later takes such labels apart again, so split_year depends on the forms
 * that range_label writes.
 */
#include "report/period_labels.h"

#include <algorithm>

#include "messages/messages.h"
#include "run_log/list_date.h"
#include "run_log/run_log.h"

namespace pricetrack::report {
namespace {

using run_log::ListDate;
using run_log::RunEntry;

constexpr std::string_view en_dash = "\xE2\x80\x93";

std::string day_and_month(ListDate date) { return run_log::readable_date(date).substr(0, 5); }

std::string range_label(ListDate first, ListDate last) {
  if (first == last) return run_log::readable_date(first);
  if (first.year != last.year) {
    return run_log::readable_date(first) + std::string(en_dash) + run_log::readable_date(last);
  }
  return day_and_month(first) + std::string(en_dash) + run_log::readable_date(last);
}

// The log is a text file that anyone may edit: what the page and the workbook show of it is made
// UTF-8 as the tool writes it.
Period period_of(const std::vector<RunEntry>& entries, std::size_t table_at, const std::string& average_file) {
  Period period;
  period.average_file = run_log::name_as_utf8(average_file);
  std::size_t average_at = 0;
  const RunEntry* averaging = run_log::maker_of(entries, table_at, "-a", average_file, average_at);
  std::vector<ListDate> dates;
  if (averaging != nullptr) {
    for (const std::string& count_file : averaging->inputs) {
      PeriodSource source{run_log::name_as_utf8(count_file), {}, {}};
      std::size_t count_at = 0;
      if (const RunEntry* counting = run_log::maker_of(entries, average_at, "-o", count_file, count_at)) {
        source.price_list = run_log::name_as_utf8(counting->inputs.front());
        const ListDate date = run_log::parse_iso_date(counting->list_date);
        source.list_date = run_log::readable_date(date);
        // A count file whose date is unknown stays among the sources but has no part in the label.
        if (date.known()) dates.push_back(date);
      }
      period.sources.push_back(std::move(source));
    }
  }
  if (dates.empty()) {
    period.label = period.average_file;
  } else {
    // minmax_element needs at least one date to point at, hence the branch; the dates need not
    // come in order.
    const auto [first, last] = std::minmax_element(dates.begin(), dates.end());
    period.label = range_label(*first, *last);
  }
  return period;
}

// A label that is one date or a range within one year, split into the part without the year
// ("02.11–09.11") and the year ("2026").
bool split_year(std::string_view label, std::string_view& without_year, std::string_view& year) {
  constexpr std::size_t date_size = 10;  // "09.11.2026"
  if (label.size() < date_size || !run_log::parse_readable_date(label.substr(label.size() - date_size)).known()) {
    return false;
  }
  // Cuts the five bytes of .2026: 02.11–09.11.2026 leaves 13 bytes, five for each day and month
  // and three for the dash.
  without_year = label.substr(0, label.size() - 5);
  year = label.substr(label.size() - 4);
  if (without_year.size() == 5) return true;
  const std::string_view first = without_year.substr(0, 5);
  // The first half has no year of its own, so it borrows the last one to be checked as a date. A
  // range over two years leaves 18 bytes and is refused.
  return without_year.size() == 5 + en_dash.size() + 5 &&
         without_year.substr(5, en_dash.size()) == en_dash &&
         run_log::parse_readable_date(std::string(first) + "." + std::string(year)).known();
}

}  // namespace

std::vector<Period> table_periods(std::string_view log, std::int32_t table_number, int periods) {
  const std::vector<RunEntry> entries = run_log::parse_run_log(log);
  std::size_t table_at = 0;
  const RunEntry* combining =
      run_log::maker_of(entries, entries.size(), "-c", std::to_string(table_number) + ".csv", table_at);
  std::vector<Period> result;
  for (int column = 0; column < periods; ++column) {
    const auto index = static_cast<std::size_t>(column);
    if (combining != nullptr && index < combining->inputs.size()) {
      result.push_back(period_of(entries, table_at, combining->inputs[index]));
    } else {
      result.push_back(Period{std::to_string(column + 1), {}, {}});
    }
  }
  return result;
}

std::vector<std::string> period_labels(std::string_view log, std::int32_t table_number, int periods) {
  std::vector<std::string> labels;
  for (Period& period : table_periods(log, table_number, periods)) labels.push_back(std::move(period.label));
  return labels;
}

std::string change_text(std::string_view first_label, std::string_view last_label) {
  std::string_view first_short, first_year, last_short, last_year;
  // Both labels must split and share a year before either is shortened; otherwise the two go in
  // whole.
  if (split_year(first_label, first_short, first_year) && split_year(last_label, last_short, last_year) &&
      first_year == last_year) {
    first_label = first_short;
    last_label = last_short;
  }
  std::string text(msg::periods::change_from);
  text.append(first_label);
  text.append(msg::periods::change_to);
  text.append(last_label);
  return text;
}


}  // namespace pricetrack::report
