#include "report/chart_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "report_fixture.h"

namespace pricetrack::report {
namespace {

using Rows = std::vector<std::size_t>;

std::vector<ChartPart> parts_of(const ReportTable& table) {
  const std::vector<RowKind> kinds = row_kinds(table);
  const std::vector<ChartGroup> groups = chart_groups(table, kinds);
  EXPECT_EQ(groups.size(), 1u);
  return chart_parts(table, kinds, groups.front());
}

std::vector<std::pair<std::string, std::vector<std::int32_t>>> category_with(std::int32_t category_value,
                                                                           std::vector<std::int32_t> subs) {
  std::vector<std::pair<std::string, std::vector<std::int32_t>>> rows = {{"01. Cat", {category_value, 1}}};
  for (std::size_t i = 0; i < subs.size(); ++i) {
    rows.push_back({"01." + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + " Sub", {subs[i], 0}});
  }
  return rows;
}

TEST(ChartParts, SubcategoriesGetAScaleOfTheirOwnWhenTheCategorySquashesThem) {
  struct Case {
    std::int32_t category;
    std::vector<std::int32_t> subs;
    bool split;
  };
  const std::vector<Case> cases = {
      {800, {200, 150, 100}, true},    // four times the largest
      {799, {200, 150, 100}, false},   // not quite
      {-900, {100, -200}, true},       // by size, whatever the sign
      {500, {0, 0}, false},            // nothing to squash
      {0, {3, 4}, false},              // a category without figures squashes nothing
  };
  for (const Case& c : cases) {
    const std::vector<ChartPart> parts = parts_of(table_of(category_with(c.category, c.subs)));
    const std::string shown = std::to_string(c.category);
    if (!c.split) {
      ASSERT_EQ(parts.size(), 1u) << shown;
      EXPECT_EQ(parts[0].rows.size(), c.subs.size() + 1) << shown;
      EXPECT_FALSE(parts[0].own_scale) << shown;
      continue;
    }
    ASSERT_EQ(parts.size(), 2u) << shown;
    EXPECT_EQ(parts[0].rows, (Rows{0})) << shown;
    EXPECT_FALSE(parts[0].own_scale) << shown;
    EXPECT_EQ(parts[1].rows.size(), c.subs.size()) << shown;
    EXPECT_TRUE(parts[1].own_scale) << shown;
  }
}

TEST(ChartParts, MoreThanEightLinesBecomeSmallMultiples) {
  // Eight lines in all share a chart; nine do not.
  EXPECT_FALSE(parts_of(table_of(category_with(10, std::vector<std::int32_t>(7, 5)))).front().small_multiples);
  EXPECT_TRUE(parts_of(table_of(category_with(10, std::vector<std::int32_t>(8, 5)))).front().small_multiples);
  // Split, the category stays a chart of its own and its nineteen subcategories are small multiples.
  const std::vector<ChartPart> parts = parts_of(table_of(category_with(1900, std::vector<std::int32_t>(19, 5))));
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_FALSE(parts[0].small_multiples);
  EXPECT_TRUE(parts[1].small_multiples);
  EXPECT_EQ(parts[1].rows.size(), 19u);
}

TEST(LineStyles, DistinctWithinAChartCategoriesDarkTheRestByPaletteThenDashes) {
  std::vector<RowKind> kinds = {RowKind::category, RowKind::category};
  kinds.resize(2 + 30, RowKind::subcategory);
  Rows rows(kinds.size());
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
  const std::vector<LineStyle> styles = line_styles(kinds, rows);
  EXPECT_TRUE(styles[0].category);
  EXPECT_EQ(styles[0].dash, 0u);
  EXPECT_TRUE(styles[1].category);
  EXPECT_NE(styles[1].dash, 0u);  // the renamed category's line is dashed
  std::set<std::pair<std::size_t, std::size_t>> seen;
  for (std::size_t i = 2; i < styles.size(); ++i) {
    EXPECT_FALSE(styles[i].category);
    EXPECT_TRUE(seen.insert({styles[i].colour, styles[i].dash}).second) << "line " << i << " looks like another";
  }
  // Every colour of the palette comes before the first dashed line.
  for (std::size_t i = 2; i < 2 + palette_size; ++i) {
    EXPECT_EQ(styles[i].colour, i - 2);
    EXPECT_EQ(styles[i].dash, 0u);
  }
  EXPECT_EQ(styles[2 + palette_size].dash, 1u);
}

TEST(SpreadLabels, OverlappingLabelsMovedApartWithinTheirRoom) {
  struct Case {
    std::vector<int> positions;
    std::vector<int> spread;
  };
  const std::vector<Case> cases = {
      {{50, 50, 50}, {50, 60, 70}},          // equal lines: one label each
      {{10, 40, 45, 100}, {10, 40, 50, 100}},
      {{95, 98, 100}, {80, 90, 100}},        // pushed past the bottom: backed up from it
      {{0, 5}, {10, 20}},                    // above the top: brought down to it
      {{50, 50, 50, 50}, {10, 20, 30, 40}},  // no room for all: they start at the top
  };
  for (Case c : cases) {
    std::vector<int> positions = c.positions;
    const int high = c.positions.size() == 4 && c.positions[0] == 50 ? 30 : 100;
    spread_labels(positions, 10, 10, high);
    EXPECT_EQ(positions, c.spread) << ::testing::PrintToString(c.positions);
  }
}

}  // namespace
}  // namespace pricetrack::report
