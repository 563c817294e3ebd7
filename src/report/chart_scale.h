// The geometry of the report's charts: the value axis and its ticks, the period ticks, and the
// lines drawn from one row's values, in which a 0 (no figure in that period) leaves a gap.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pricetrack::report {

// A value axis from `low` to `high` with a tick every `step`; both ends are ticks.
struct ValueAxis {
  std::int64_t low = 0;
  std::int64_t high = 1;
  std::int64_t step = 1;
};

// The smallest and largest figure of one or more rows; a 0 is no figure.
struct FigureRange {
  std::int64_t smallest = 0;
  std::int64_t largest = 0;
  bool any = false;
};
void add_figures(FigureRange& range, std::span<const std::int32_t> values);

// The axis of a chart: it starts at 0 unless a figure is below it, its step is 1, 2 or 5 times
// a power of ten, and it has at most six steps. Without any figure it runs from 0 to 1.
ValueAxis value_axis(const FigureRange& range);

// The periods (1 to `count`) that get a label, at most `most` (2 or more) of them: all of them
// when they fit; otherwise the first, every step (1, 2 or 5 times a power of ten) from it, and
// the newest, which takes the place of the step before it when that one is nearer than two
// thirds of a step, so that the newest period is always named and no two labels crowd.
std::vector<int> period_ticks(int count, int most = 12);

// Where values and periods fall in a drawing area of `width` by `height` units from its top
// left corner; a single period stands in the middle.
struct Plot {
  int left = 0;
  int top = 0;
  int width = 1;
  int height = 1;
  int periods = 1;
  ValueAxis axis;
};

int x_of(const Plot& plot, int period_index);  // period_index from 0
int y_of(const Plot& plot, std::int64_t value);

// Appends the path data of a row: a run of figures is one stretch of line and a 0 breaks it. A
// figure alone between gaps has no line to show it: it goes to `dots` as a stretch of no
// length, which a wide round line cap draws as a dot. A row without figures appends nothing.
void append_line_path(std::string& path, std::string& dots, const Plot& plot,
                      std::span<const std::int32_t> values);

// The value axis of a row's own sparkline: from its smallest to its largest figure, so that a
// small change still shows; equal figures lie on a flat line in the middle.
ValueAxis sparkline_axis(const FigureRange& range);

}  // namespace pricetrack::report
