#include "report/top_lists.h"

#include <gtest/gtest.h>

#include <vector>

#include "report_fixture.h"

namespace pricetrack::report {
namespace {

struct Lists {
  std::vector<Renaming> renamed;
  TopLists top;
};

Lists lists_of(const ReportTable& table, std::size_t shown = 5) {
  std::vector<RowChange> changes;
  for (std::size_t row = 0; row < row_count(table); ++row) changes.push_back(row_change(row_values(table, row)));
  Lists lists;
  lists.renamed = renamings(chart_groups(table, row_kinds(table)), changes);
  lists.top = top_lists(changes, table.periods, lists.renamed, shown);
  return lists;
}

using Rows = std::vector<std::size_t>;

TEST(TopLists, VanishedAndNewRowsOfEveryKindTheLatestFirst) {
  const ReportTable table = table_of({
      {"01. Cat", {10, 12, 14, 0}},        // 0: vanished in the last period
      {"01.01 Sub", {5, 7, 0, 0}},         // 1: vanished earlier: after row 0
      {"20001 an item", {0, 0, 0, 3}},     // 2: new in the last period
      {"01.02 Sub", {0, 4, 4, 4}},         // 3: new earlier
      {"01.03 Gap", {5, 0, 6, 6}},         // 4: a gap is neither
      {"01.04 Both", {0, 9, 0, 0}},        // 5: came and went, each at once with another row, larger
      {"01.05 None", {0, 0, 0, 0}},        // 6: no figure is neither
      {"01.06 Even", {2, 2, 2, 2}},        // 7
      {"01.07 Larger", {0, 0, 0, 30}},     // 8: new at once with row 2, the larger first
  });
  const Lists lists = lists_of(table);
  EXPECT_EQ(lists.top.vanished, (Rows{0, 5, 1}));
  EXPECT_EQ(lists.top.appeared, (Rows{8, 2, 5, 3}));
  EXPECT_EQ(lists.top.vanished_count, 3u);
  EXPECT_EQ(lists.top.appeared_count, 4u);
  EXPECT_TRUE(lists.renamed.empty());
}

TEST(TopLists, ARenamedCategoryIsNeitherVanishedNorNew) {
  // The newer name sorts first in the table; time, not order, tells which is which.
  const ReportTable table = table_of({
      {"04. Home textile", {0, 0, 997}},
      {"04. Textile", {1188, 1000, 0}},
      {"04.01 Curtains", {1028, 900, 0}},   // a subcategory that went is still gone
      {"05. Storage", {0, 0, 0}},
      {"05. Storage boxes", {3, 4, 5}},     // a name without figures counts as the older one
  });
  const Lists lists = lists_of(table);
  ASSERT_EQ(lists.renamed.size(), 2u);
  EXPECT_EQ(lists.renamed[0].earlier, 1u);
  EXPECT_EQ(lists.renamed[0].later, 0u);
  EXPECT_EQ(lists.renamed[1].earlier, 3u);
  EXPECT_EQ(lists.renamed[1].later, 4u);
  EXPECT_EQ(lists.top.vanished, (Rows{2}));
  EXPECT_TRUE(lists.top.appeared.empty());
}

TEST(TopLists, FallsAndRisesOverEveryRowByShareThenAmount) {
  const ReportTable table = table_of({
      {"01. Cat", {100, 90}},     // 0: −10 %
      {"01.01 Sub", {10, 5}},     // 1: −50 %
      {"20001 item", {40, 20}},   // 2: −50 %, the larger amount
      {"20002 item", {10, 30}},   // 3: +200 %
      {"20003 item", {5, 6}},     // 4: +20 %
      {"20004 item", {7, 7}},     // 5: no change is in neither list
      {"20005 item", {0, 7}},     // 6: one figure has no change
  });
  const Lists lists = lists_of(table, 2);
  EXPECT_EQ(lists.top.falls, (Rows{2, 1}));
  EXPECT_EQ(lists.top.rises, (Rows{3, 4}));
  EXPECT_EQ(lists.top.appeared, (Rows{6}));
}

TEST(TopLists, ListsAreCutToWhatIsShownAndCountTheRest) {
  std::vector<std::pair<std::string, std::vector<std::int32_t>>> rows;
  for (int i = 0; i < 8; ++i) rows.push_back({"2000" + std::to_string(i) + " item", {i + 1, 0}});
  const Lists lists = lists_of(table_of(rows), 3);
  EXPECT_EQ(lists.top.vanished, (Rows{7, 6, 5}));  // the larger last figure first
  EXPECT_EQ(lists.top.vanished_count, 8u);
}

TEST(TopLists, OnePeriodHasNothingVanishedOrNew) {
  const Lists lists = lists_of(table_of({{"01. Cat", {5}}, {"01.01 Sub", {0}}}));
  EXPECT_TRUE(lists.top.vanished.empty());
  EXPECT_TRUE(lists.top.appeared.empty());
  EXPECT_TRUE(lists.top.falls.empty());
}

}  // namespace
}  // namespace pricetrack::report
