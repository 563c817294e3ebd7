#include "report/report_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/messages.h"
#include "report/period_labels.h"
#include "report/report_table.h"
#include "report_fixture.h"
#include "support/test_support.h"

namespace pricetrack::report {
namespace {

struct ChangeCase {
  std::vector<std::int32_t> values;
  bool known;
  std::int64_t difference;
  std::int64_t tenths;
};

TEST(RowChange, FromTheFirstToTheLastPeriodWithAFigure) {
  const std::vector<ChangeCase> cases = {
      {{}, false, 0, 0},
      {{5}, false, 0, 0},             // one period
      {{0, 5, 0}, false, 0, 0},       // one figure
      {{0, 0}, false, 0, 0},          // none
      {{10, 0, 15}, true, 5, 500},    // a gap is no fall to zero
      {{0, 200, 0, 100, 0}, true, -100, -500},
      {{10, 5}, true, -5, -500},
      {{3, 3}, true, 0, 0},
      {{3, 4}, true, 1, 333},
      {{3, 5}, true, 2, 667},         // rounded half away from zero
      {{-4, 2}, true, 6, 1500},       // from the size of a negative start
      {{1, 2147483647}, true, 2147483646, 2147483646000},
      {{-2147483647 - 1, 2147483647}, true, 4294967295, 2000},
  };
  for (const ChangeCase& c : cases) {
    const RowChange change = row_change(c.values);
    const std::string shown = ::testing::PrintToString(c.values);
    EXPECT_EQ(change.known, c.known) << shown;
    EXPECT_EQ(change.difference, c.difference) << shown;
    EXPECT_EQ(change.tenths_of_percent, c.tenths) << shown;
  }
}

TEST(ChartGroups, OneChartPerCategoryNumberWithItsSubcategoriesAndNoItems) {
  const ReportTable table = table_of({
      {"01. Sofas and chairs", {1, 2}},   // 0
      {"01.01 Sofas", {1, 2}},            // 1
      {"10234 not a section", {1, 2}},    // 2
      {"04. Textile", {5, 0}},            // 3
      {"04. Home textile", {0, 6}},       // 4: renamed, the same number
      {"04.01 Curtains", {2, 2}},         // 5
      {"01.02 Chairs", {1, 1}},           // 6: the table is in name order, not list order
      {"07.01 Orphan", {3, 3}},           // 7: a subcategory without its category
  });
  const std::vector<RowKind> kinds = row_kinds(table);
  EXPECT_EQ(kinds, (std::vector<RowKind>{RowKind::category, RowKind::subcategory, RowKind::other,
                                         RowKind::category, RowKind::category, RowKind::subcategory,
                                         RowKind::subcategory, RowKind::subcategory}));
  const std::vector<ChartGroup> groups = chart_groups(table, kinds);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].rows, (std::vector<std::size_t>{0, 1, 6}));
  EXPECT_EQ(groups[0].categories, (std::vector<std::size_t>{0}));
  EXPECT_EQ(groups[1].rows, (std::vector<std::size_t>{3, 4, 5}));
  EXPECT_EQ(groups[1].categories, (std::vector<std::size_t>{3, 4}));
  EXPECT_EQ(groups[2].rows, (std::vector<std::size_t>{7}));
  EXPECT_TRUE(groups[2].categories.empty());
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ReportPage, EveryNameShownAsTextAndOneLinePerSection) {
  const std::string hostile = "01. <img src=x onerror=alert(1)>\"'&";
  const ReportTable table = table_of({
      {hostile, {10, 0, 12}},
      {"01.01 </title><script>alert(2)</script>", {4, 5, 6}},
      {"01.02 \xCC\xE5\xE1\xE5\xEB\xFC", {0, 0, 0}},  // Windows-1251: every name read so
      {"20001 an item row", {7, 8, 9}},
      {"02. Empty", {0, 0, 0}},
  });
  std::string html;
  build_report_page(table, "3.csv", html);

  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
  EXPECT_NE(html.find("Content-Security-Policy\" content=\"default-src 'none'"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_EQ(html.find("</title><script"), std::string::npos);
  EXPECT_NE(html.find("01. &lt;img src=x onerror=alert(1)&gt;&quot;&#39;&amp;"), std::string::npos);
  EXPECT_NE(html.find("01.02 \xD0\x9C\xD0\xB5\xD0\xB1\xD0\xB5\xD0\xBB\xD1\x8C"), std::string::npos);

  // One line for each category and subcategory, none for the item row; a row once in the table.
  EXPECT_EQ(count_of(html, "<path class=\"ln"), 4u);
  for (const char* row : {"data-row=\"1\"", "data-row=\"2\"", "data-row=\"3\"", "data-row=\"5\""}) {
    EXPECT_EQ(count_of(html, row), 1u) << row;
  }
  EXPECT_EQ(count_of(html, "data-row=\"4\""), 0u);
  EXPECT_EQ(count_of(html, "<tr class=\"cat\""), 2u);
  EXPECT_EQ(count_of(html, "<tr class=\"sub\""), 2u);
  EXPECT_EQ(count_of(html, "<tr id=\"row-"), 1u);
  EXPECT_EQ(count_of(html, "<figure"), 2u);
  // A chart without a single figure says so rather than drawing a line at zero.
  EXPECT_EQ(count_of(html, std::string(msg::page::no_figures)), 1u);
}

TEST(ReportPage, PeriodLabelsOnTheAxesInTheHeaderAndInTheChanges) {
  const ReportTable table = table_of({
      {"02. Tables", {158, 120, 80}},
      {"02.01 Dining", {18, 0, 16}},
  });
  const std::vector<std::string> labels = {"02.11\xE2\x80\x93" "09.11.2026", "<b>16.11</b>", "\xFF"};
  std::string html;
  build_report_page(table, "1.csv", html, labels);
  // The change from the first period to the last, each named by its label; a label that is no
  // UTF-8 gives way to the period's number, and markup in one is shown as text.
  EXPECT_NE(html.find(change_text("02.11\xE2\x80\x93" "09.11.2026", "3") + "</span></li>"), std::string::npos);
  EXPECT_EQ(html.find("<b>16.11"), std::string::npos);
  // Once in the header on screen, once in the header repeated on paper.
  EXPECT_EQ(count_of(html, "<th>&lt;b&gt;16.11&lt;/b&gt;</th>"), 2u);
  EXPECT_EQ(html.find("\xFF"), std::string::npos);
  // The newest period heads the column beside the names, and again its own at the end.
  EXPECT_NE(html.find("<th class=\"new\">3</th>"), std::string::npos);
  EXPECT_NE(html.find("<th class=\"n\">02. Tables</th><td class=\"new\">80</td>"), std::string::npos);
  // On the axis, the oldest and the newest period at least.
  EXPECT_NE(html.find(">02.11\xE2\x80\x93" "09.11.2026</text>"), std::string::npos);
  EXPECT_NE(html.find(">3</text>"), std::string::npos);

  std::string plain;
  build_report_page(table, "1.csv", plain);
  EXPECT_NE(plain.find("<th class=\"new\">3</th><th>"), std::string::npos);
  EXPECT_NE(plain.find("<th>1</th><th>2</th><th>3</th>"), std::string::npos);
  EXPECT_NE(plain.find(change_text("1", "3") + "</span></li>"), std::string::npos);
}

TEST(ReportPage, ARenamedCategoryIsMarkedWithItsOtherNameAndSplitChartsAreDrawn) {
  std::vector<std::pair<std::string, std::vector<std::int32_t>>> rows = {
      {"04. Textile", {1188, 0}},
      {"04. Home textile", {0, 997}},
      {"04.01 Curtains", {100, 95}},  // far below its category: a scale of its own
      {"05. Storage", {50, 60}},
  };
  for (int i = 1; i <= 9; ++i) rows.push_back({"05.0" + std::to_string(i) + " Box", {25, 20 + i}});
  std::string html;
  build_report_page(table_of(rows), "1.csv", html);
  EXPECT_NE(html.find("04. Textile<span class=\"ren\">" + std::string(msg::page::renamed_to) +
                      "04. Home textile</span></th>"),
            std::string::npos);
  EXPECT_NE(html.find("04. Home textile<span class=\"ren\">" + std::string(msg::page::renamed_from) +
                      "04. Textile</span></th>"),
            std::string::npos);
  EXPECT_NE(html.find("<section id=\"renamed\">"), std::string::npos);
  EXPECT_EQ(count_of(html, std::string(msg::page::own_scale)), 1u);
  // Ten lines in the second card: ten small charts, each named above it.
  EXPECT_EQ(count_of(html, "<div class=\"smc\">"), 10u);
  EXPECT_EQ(count_of(html, "<path class=\"ln"), 13u);
  EXPECT_EQ(count_of(html, "<figure"), 2u);
}

TEST(ReportPage, AnEmptyTableGivesAPageThatSaysSo) {
  std::string html;
  build_report_page(ReportTable{}, "1.csv", html);
  EXPECT_NE(html.find(std::string(msg::page::empty_table)), std::string::npos);
  EXPECT_EQ(html.find("<figure"), std::string::npos);
  EXPECT_TRUE(html.ends_with("</html>\n"));
}

TEST(ReportTable, ReadsQuotedNamesAndEvensOutShortRows) {
  testing_support::ScratchDir scratch;
  testing_support::write_file("5.csv",
                              "\"02. Tables, chairs\",158,80\n"
                              "\"02.01 Table \"\"Oak\"\"\",1,2\n"
                              "03. Beds,7\n"
                              ",0,0\n"
                              "04. Short row\n"
                              "05. Signs,-3,+4,x\n");
  ReportTable table;
  ASSERT_EQ(read_report_table("5.csv", table), ExitCode::ok);
  ASSERT_EQ(row_count(table), 6u);
  EXPECT_EQ(table.periods, 3);
  const std::vector<std::string> names = {"02. Tables, chairs", "02.01 Table \"Oak\"", "03. Beds", "",
                                          "04. Short row", "05. Signs"};
  const std::vector<std::vector<std::int32_t>> values = {
      {158, 80, 0}, {1, 2, 0}, {7, 0, 0}, {0, 0, 0}, {0, 0, 0}, {-3, 4, 0}};
  for (std::size_t row = 0; row < names.size(); ++row) {
    EXPECT_EQ(row_name(table, row), names[row]);
    const auto read = row_values(table, row);
    EXPECT_EQ(std::vector<std::int32_t>(read.begin(), read.end()), values[row]) << names[row];
  }
}

}  // namespace
}  // namespace pricetrack::report
