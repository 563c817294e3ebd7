/*
 * Checks the geometry behind the report's charts. Figures are gathered into a range with
 * add_figures, the range is turned into an axis of low, high and step, and a plot holding that
 * axis maps periods and values to coordinates and path strings. A zero among the values means that
 * a period has no figure, so it neither widens a range nor draws a point. The tests feed literal
 * tables through these steps and compare exact numbers or exact path text.
 */
#include "report/chart_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pricetrack::report {
namespace {

// The three numbers of expected are the low end, the high end and the step, in that order.
struct AxisCase {
  std::vector<std::int32_t> values;
  ValueAxis expected;
};

// Both ends are multiples of the step, rounded outwards. For 59 to 65 a step of 10 would need
// seven steps to reach 70, so the step becomes 20 and the axis ends at 80. For -7 and 12 a step of
// 5 gives -10 to 15. The last two rows need ends beyond 32 bits, which is why the axis is wider
// than the figures it is made from.
TEST(ValueAxis, StartsAtZeroEndsOnARoundTickAndKeepsToSixSteps) {
  const std::vector<AxisCase> cases = {
      {{}, {0, 1, 1}},                         // no figure at all
      {{0, 0, 0}, {0, 1, 1}},                  // zeros are no figures
      {{5}, {0, 5, 1}},                        // one figure
      {{7}, {0, 8, 2}},                        // seven steps of 1 are too many
      {{100, 100, 100}, {0, 100, 20}},         // equal figures
      {{59, 65, 23, 21, 0, 13}, {0, 80, 20}},  // a chart of the sample table
      {{1188, 0, 997, 1028}, {0, 1200, 200}},
      {{-7, 12}, {-10, 15, 5}},                // a figure below zero widens the axis down
      {{-3, -40}, {-40, 0, 10}},
      {{2147483647}, {0, 2500000000, 500000000}},
      {{-2147483647 - 1, 2147483647}, {-3000000000, 3000000000, 1000000000}},
  };
  for (const AxisCase& c : cases) {
    FigureRange range;
    add_figures(range, c.values);
    const ValueAxis axis = value_axis(range);
    std::string shown;
    for (const std::int32_t value : c.values) shown += std::to_string(value) + " ";
    EXPECT_EQ(axis.low, c.expected.low) << shown;
    EXPECT_EQ(axis.high, c.expected.high) << shown;
    EXPECT_EQ(axis.step, c.expected.step) << shown;
  }
}

TEST(ValueAxis, EveryFigureLiesOnTheAxisAndTicksStayRoundForAnyMaximum) {
  // Runs through 1, 4, 13, 40 and so on up to 1743392200, so that the leading digits vary. The
  // next value, 5230176601, ends the loop and would overflow a 32-bit counter.
  for (std::int64_t largest = 1; largest < 3000000000; largest = largest * 3 + 1) {
    FigureRange range;
    const std::int32_t figures[] = {static_cast<std::int32_t>(std::min<std::int64_t>(largest, 2147483647))};
    add_figures(range, figures);
    const ValueAxis axis = value_axis(range);
    EXPECT_EQ(axis.low, 0);
    EXPECT_GE(axis.high, figures[0]);
    EXPECT_LE((axis.high - axis.low) / axis.step, 6) << largest;
    EXPECT_EQ((axis.high - axis.low) % axis.step, 0) << largest;
    // Dropping the trailing zeros leaves the leading part of the step: 500000000 becomes 5. A step
    // such as 25 or 30 would fail.
    std::int64_t mantissa = axis.step;
    while (mantissa % 10 == 0) mantissa /= 10;
    EXPECT_TRUE(mantissa == 1 || mantissa == 2 || mantissa == 5) << axis.step;
  }
}

// Ticks are period numbers counted from 1. With 52 periods and room for 12, steps of 5 reach 46
// and 51, and 51 is dropped for 52. A tick far enough off stays: 91 is nine periods before 100 at
// a step of 10, while 101 goes, being ten before 111 at a step of 20.
TEST(PeriodTicks, EveryPeriodWhileTheyFitThenRoundStepsAndAlwaysTheNewest) {
  struct Case {
    int count;
    int most;
    std::vector<int> ticks;
  };
  const std::vector<Case> cases = {
      {0, 12, {}},
      {1, 12, {1}},
      {2, 12, {1, 2}},
      {12, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {13, 12, {1, 3, 5, 7, 9, 11, 13}},
      {52, 12, {1, 6, 11, 16, 21, 26, 31, 36, 41, 46, 52}},  // 51 is too near the newest
      {100, 12, {1, 11, 21, 31, 41, 51, 61, 71, 81, 91, 100}},
      {111, 12, {1, 21, 41, 61, 81, 111}},
      {24, 22, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 24}},  // 23 would crowd the newest
      {24, 5, {1, 11, 24}},     // 21 gives way to the newest
      {24, 2, {1, 24}},
      {24, 0, {1, 24}},         // never fewer than the oldest and the newest
      {3, 2, {1, 3}},
  };
  for (const Case& c : cases) {
    const std::vector<int> ticks = period_ticks(c.count, c.most);
    EXPECT_EQ(ticks, c.ticks) << c.count << " in " << c.most;
    EXPECT_LE(ticks.size(), static_cast<std::size_t>(std::max(c.most, 2))) << c.count;
  }
}

// Ten units a period, the value 0 at the bottom (y 100) and 100 at the top.
Plot plot_of(int periods) {
  Plot plot;
  plot.periods = periods;
  // There is one gap fewer than there are periods, so five periods are 40 wide. A lone period has
  // no gap and gets a width of 10, which puts it at x 5.
  plot.width = periods > 1 ? (periods - 1) * 10 : 10;
  plot.height = 100;
  plot.axis = {0, 100, 20};
  return plot;
}

// Periods are counted from 0 here, and y grows downwards: the value 40 lies at 7 + 100 - 40 = 67.
TEST(ChartPlot, PeriodsSpanTheWidthAndALonePeriodStandsInTheMiddle) {
  Plot plot = plot_of(5);
  plot.left = 30;
  plot.top = 7;
  EXPECT_EQ(x_of(plot, 0), 30);
  EXPECT_EQ(x_of(plot, 4), 70);
  EXPECT_EQ(y_of(plot, 0), 107);
  EXPECT_EQ(y_of(plot, 100), 7);
  EXPECT_EQ(y_of(plot, 40), 67);
  // The width stays 40 from the five periods, so the lone one stands at x 50.
  plot.periods = 1;
  EXPECT_EQ(x_of(plot, 0), 30 + plot.width / 2);
}

struct PathCase {
  std::vector<std::int32_t> values;
  std::string path;
  std::string dots;
};

// In {0, 50, 0, 50, 60} the first 50 has gaps on both sides and goes to dots as a stroke of no
// length at x 10, while the last two figures form a line from x 30 to x 40. A new run of figures
// starts with its own M, so no line crosses a gap.
TEST(LinePath, ZeroBreaksTheLineAndAFigureBetweenGapsBecomesADot) {
  const std::vector<PathCase> cases = {
      {{}, "", ""},
      {{0, 0, 0}, "", ""},
      {{10}, "", "M5 90h0"},  // one period
      {{10, 20, 30}, "M0 90 10 80 20 70", ""},
      {{10, 0, 30, 40}, "M20 70 30 60", "M0 90h0"},
      {{0, 50, 0, 50, 60}, "M30 50 40 40", "M10 50h0"},
      {{20, 20, 0, 0, 20, 20}, "M0 80 10 80M40 80 50 80", ""},
      {{0, 0, 70}, "", "M20 30h0"},
  };
  for (const PathCase& c : cases) {
    std::string path;
    std::string dots;
    append_line_path(path, dots, plot_of(static_cast<int>(c.values.size())), c.values);
    EXPECT_EQ(path, c.path) << ::testing::PrintToString(c.values);
    EXPECT_EQ(dots, c.dots) << ::testing::PrintToString(c.values);
  }
}

// The low end is 10 and not 0, because the zero in the row is a gap. For equal figures the axis
// has to reach as far below 7 as above it, which puts them at y 50 of a height of 100.
TEST(SparklineAxis, SpansTheRowsOwnFiguresAndCentresEqualOnes) {
  FigureRange varied;
  const std::int32_t values[] = {30, 0, 10, 20};
  add_figures(varied, values);
  const ValueAxis axis = sparkline_axis(varied);
  EXPECT_EQ(axis.low, 10);
  EXPECT_EQ(axis.high, 30);

  FigureRange flat;
  const std::int32_t equal[] = {7, 7, 0, 7};
  add_figures(flat, equal);
  Plot plot = plot_of(4);
  plot.axis = sparkline_axis(flat);
  EXPECT_EQ(y_of(plot, 7), 50);
}

}  // namespace
}  // namespace pricetrack::report
