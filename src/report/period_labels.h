// The periods of a result table told by their dates: each value column of N.csv is an average
// file, and the run log says which count files, of which price lists and dates, lie behind it.
// Labels, the text of a change between two periods, and where a count file came from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pricetrack::report {

// A count file behind a period, and the price list it was made from (empty when the log does
// not say).
struct PeriodSource {
  std::string count_file;  // "1.tdat"
  std::string price_list;  // "price_2026-11-02.csv"
  std::string list_date;   // "02.11.2026"
};

// One value column of a result table. All text is UTF-8.
struct Period {
  std::string label;         // "02.11–09.11.2026", "02.11.2026", else "1.adat", else "1"
  std::string average_file;  // empty when the log does not know the table
  std::vector<PeriodSource> sources;
};

// The `periods` value columns of the result table `table_number`.csv, as the run log `log`
// (the content of files.log) tells them: the label of a column is the range of the dates of
// the price lists behind its average file (one date when they share one); without any date,
// the average file's name; for a table the log does not know, the column's number from 1.
// Throws std::bad_alloc.
std::vector<Period> table_periods(std::string_view log, std::int32_t table_number, int periods);

// Only the labels of `table_periods`, one per value column.
std::vector<std::string> period_labels(std::string_view log, std::int32_t table_number, int periods);

// The change from one period to another: "с 02.11–09.11 по 16.11–23.11", the year left out when
// both labels are dates of one year; "с 1.adat по 2.adat" otherwise. Throws std::bad_alloc.
std::string change_text(std::string_view first_label, std::string_view last_label);


}  // namespace pricetrack::report
