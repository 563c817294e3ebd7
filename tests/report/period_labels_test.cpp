/*
 * Checks how the columns of a result table get their labels by following the run log backwards:
 * from the table to its average files, from those to the count files, and from those to the price
 * lists and their dates. A log line holds tab-separated fields: time, command, file written and
 * inputs, and after an -o run also the list date and where that date came from. The order of lines
 * matters, because a file name can be written more than once. Where the trail ends early, a label
 * falls back to something less exact.
 */
#include "report/period_labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run_log/run_log.h"

namespace pricetrack::report {
namespace {

// The log of the README's month: four lists, two averages, one table.
const std::string month_log =
    "2026-11-02T09:00:00+03:00\t-o\t1.tdat\tprice_2026-11-02.csv\t2026-11-02\theader\n"
    "2026-11-09T09:00:00+03:00\t-o\t2.tdat\tprice_2026-11-09.csv\t2026-11-09\theader\n"
    "2026-11-16T09:00:00+03:00\t-o\t3.tdat\tprice_2026-11-16.csv\t2026-11-16\theader\n"
    "2026-11-23T09:00:00+03:00\t-o\t4.tdat\tprice_2026-11-23.csv\t2026-11-23\theader\n"
    "2026-11-23T09:01:00+03:00\t-a\t1.adat\t1.tdat\t2.tdat\n"
    "2026-11-23T09:02:00+03:00\t-a\t2.adat\t3.tdat\t4.tdat\n"
    "2026-11-23T09:03:00+03:00\t-c\t1.csv\t1.adat\t2.adat\n"
    "2026-11-23T09:04:00+03:00\t--report\t1.html\t1.csv\n";

// The numbers passed are the table's number and its count of columns. Table 1 leads to 1.csv,
// whose second input 2.adat was made from 3.tdat and 4.tdat, dated 16 and 23 November. The
// literals are split after \x93 because the digits of the date would otherwise be read as part of
// the escape.
TEST(PeriodLabels, AreTheDateRangesOfTheListsBehindEachAverage) {
  EXPECT_EQ(period_labels(month_log, 1, 2),
            (std::vector<std::string>{"02.11\xE2\x80\x93" "09.11.2026", "16.11\xE2\x80\x93" "23.11.2026"}));
  const std::vector<Period> periods = table_periods(month_log, 1, 2);
  // Stops the test here if the count is wrong, since the lines below index into the list.
  ASSERT_EQ(periods.size(), 2u);
  EXPECT_EQ(periods[1].average_file, "2.adat");
  ASSERT_EQ(periods[1].sources.size(), 2u);
  EXPECT_EQ(periods[1].sources[0].count_file, "3.tdat");
  EXPECT_EQ(periods[1].sources[0].price_list, "price_2026-11-16.csv");
  EXPECT_EQ(periods[1].sources[0].list_date, "16.11.2026");
}

// The five columns show the steps down: a range over two years, a single date, the average file
// when its count file has no entry, the logged path when the average itself has none, and the
// column number when the table has no such input.
TEST(PeriodLabels, FallBackToTheAverageFileAndThenToTheColumnNumber) {
  const std::string log =
      "t\t-o\t1.tdat\tprice.csv\t2026-12-28\tmodified\n"
      "t\t-o\t2.tdat\tprice2.csv\t2027-01-04\tname\n"
      "t\t-o\t3.tdat\tprice3.csv\t2026-12-28\theader\n"
      "t\t-a\t1.adat\t1.tdat\t2.tdat\n"       // across a new year
      "t\t-a\t2.adat\t3.tdat\n"               // one list
      "t\t-a\t3.adat\t7.tdat\n"               // a count file made before the log
      "t\t-c\t5.csv\t1.adat\t2.adat\t3.adat\tsomewhere/9.adat\n";
  EXPECT_EQ(period_labels(log, 5, 5),
            (std::vector<std::string>{"28.12.2026\xE2\x80\x93" "04.01.2027", "28.12.2026", "3.adat",
                                      "somewhere/9.adat", "5"}));
  // The log has no run that wrote 6.csv, so both columns get their numbers.
  EXPECT_EQ(period_labels(log, 6, 2), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(period_labels("", 1, 0), std::vector<std::string>{});
}

TEST(PeriodLabels, FollowTheRunThatMadeEachFileAsItIsNow) {
  // The counters were set back to 0 and the numbers used again: each file is the one the last
  // run before its reader wrote.
  const std::string log = month_log +
      "2026-12-07T09:00:00+03:00\t-o\t1.tdat\tprice_2026-12-07.csv\t2026-12-07\theader\n"
      "2026-12-07T09:01:00+03:00\t-a\t1.adat\t1.tdat\n"
      "2026-12-07T09:02:00+03:00\t-c\t2.csv\t1.adat\t2.adat\n"
      "2026-12-14T09:00:00+03:00\t-o\t1.tdat\tprice_2026-12-14.csv\t2026-12-14\theader\n";
  // 2.csv reads the 1.adat made on 7 December, while 2.adat still dates from November. The 1.tdat
  // written on 14 December comes after these readers and does not change their labels.
  EXPECT_EQ(period_labels(log, 2, 2),
            (std::vector<std::string>{"07.12.2026", "16.11\xE2\x80\x93" "23.11.2026"}));
  // 1.csv was written before the numbers were used again, so its label keeps the November dates.
  EXPECT_EQ(period_labels(log, 1, 2)[0], "02.11\xE2\x80\x93" "09.11.2026");
  // No reader is given here, so the latest run that wrote the file counts.
  EXPECT_EQ(run_log::count_file_origin(log, "1.tdat"), "(price_2026-12-14.csv, 14.12.2026)");
}

// The year is dropped when it is the same throughout. In the fourth case both texts end in 2027,
// but the first range starts in 2026, so the years stay. A file name or a column number has no
// year to share, and a date beside it stays complete.
TEST(PeriodLabels, ChangeTextLeavesOutTheYearTheTwoShare) {
  const std::string dash = "\xE2\x80\x93";
  EXPECT_EQ(change_text("02.11" + dash + "09.11.2026", "16.11" + dash + "23.11.2026"),
            "с 02.11" + dash + "09.11 по 16.11" + dash + "23.11");
  EXPECT_EQ(change_text("02.11.2026", "23.11.2026"), "с 02.11 по 23.11");
  EXPECT_EQ(change_text("02.11.2026", "04.01.2027"), "с 02.11.2026 по 04.01.2027");
  EXPECT_EQ(change_text("28.12.2026" + dash + "04.01.2027", "11.01.2027"),
            "с 28.12.2026" + dash + "04.01.2027 по 11.01.2027");
  EXPECT_EQ(change_text("1.adat", "2.adat"), "с 1.adat по 2.adat");
  EXPECT_EQ(change_text("1", "02.11.2026"), "с 1 по 02.11.2026");
}

// An empty date field leaves just the list name. A file that no -o run wrote has no origin, and
// this holds for 1.adat too, although it is in the log.
TEST(CountFileOrigin, NamesTheListAndItsDate) {
  EXPECT_EQ(run_log::count_file_origin(month_log, "1.tdat"), "(price_2026-11-02.csv, 02.11.2026)");
  EXPECT_EQ(run_log::count_file_origin("t\t-o\t1.tdat\tprice.csv\t\t\n", "1.tdat"), "(price.csv)");
  EXPECT_EQ(run_log::count_file_origin(month_log, "5.tdat"), "");
  EXPECT_EQ(run_log::count_file_origin(month_log, "1.adat"), "");
  EXPECT_EQ(run_log::count_file_origin("", "1.tdat"), "");
}

TEST(RunLog, LinesReadBackAsWritten) {
  run_log::RunEntry entry;
  entry.time = "2026-11-02T09:00:00+03:00";
  entry.command = "-o";
  entry.written = "1.tdat";
  entry.inputs = {"odd\tname\\with\nbreaks\r.csv"};  // the backslash of a Windows path stays
  entry.list_date = "2026-11-02";
  entry.date_source = "header";
  const std::string line = run_log::format_entry(entry);
  // Five tabs separate the six fields, so the tab inside the input name must have been replaced.
  EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 5);
  // The first line break found is also the last character, which proves there is no other.
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  // The first line is skipped on reading, and the last one counts although no line break ends it.
  const std::string log = "a line that is no entry\n" + line + "t\t-a\t1.adat\t1.tdat\t2.tdat";
  const auto entries = run_log::parse_run_log(log);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].inputs, std::vector<std::string>{"odd name\\with breaks .csv"});
  EXPECT_EQ(entries[0].list_date, "2026-11-02");
  EXPECT_EQ(entries[0].date_source, "header");
  // After an -a run the remaining fields are inputs, with no date or source split off the end.
  EXPECT_EQ(entries[1].inputs, (std::vector<std::string>{"1.tdat", "2.tdat"}));
}

}  // namespace
}  // namespace pricetrack::report
