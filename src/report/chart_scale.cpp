/*
 * Turns figures into positions in a drawing. A range gathered over one or more rows gives an axis,
 * a plot holds that axis with its drawing area, and each figure of a row is then mapped through
 * the plot into path text. Zeros are skipped both when gathering and when drawing, so they neither
 * stretch the axis nor get a point.
 */
#include "report/chart_scale.h"

#include <algorithm>

#include "report/page_text.h"

namespace pricetrack::report {
namespace {

constexpr int most_value_steps = 6;

// 1, 2, 5, 10, 20, 50, ... from `step` on.
std::int64_t next_round_step(std::int64_t step) {
  // The largest power of ten not above `step`; its leading digit picks the successor, so 20 gives
  // 50 and 50 gives 100.
  std::int64_t power = 1;
  while (step >= power * 10) power *= 10;
  const std::int64_t digit = step / power;
  return digit == 1 ? 2 * power : digit == 2 ? 5 * power : 10 * power;
}

std::int64_t floor_to(std::int64_t value, std::int64_t step) {
  // Division cuts towards zero, so a negative value may need one step more: -7 by 5 gives -1,
  // corrected to -2, hence -10.
  const std::int64_t quotient = value / step;
  return (quotient * step > value ? quotient - 1 : quotient) * step;
}

std::int64_t ceil_to(std::int64_t value, std::int64_t step) {
  const std::int64_t quotient = value / step;
  return (quotient * step < value ? quotient + 1 : quotient) * step;
}

}  // namespace

void add_figures(FigureRange& range, std::span<const std::int32_t> values) {
  for (const std::int32_t value : values) {
    if (value == 0) continue;
    if (!range.any) {
      range = {value, value, true};
      continue;
    }
    range.smallest = std::min<std::int64_t>(range.smallest, value);
    range.largest = std::max<std::int64_t>(range.largest, value);
  }
}

ValueAxis value_axis(const FigureRange& range) {
  const std::int64_t low = range.any ? std::min<std::int64_t>(0, range.smallest) : 0;
  const std::int64_t high = range.any ? std::max<std::int64_t>(0, range.largest) : 1;
  std::int64_t step = 1;
  // Both ends are rounded anew for each step, as rounding outwards can add steps. For 0 to 37,
  // step 5 needs eight and step 10 needs four, giving an axis to 40.
  while ((ceil_to(high, step) - floor_to(low, step)) / step > most_value_steps) {
    step = next_round_step(step);
  }
  return {floor_to(low, step), ceil_to(high, step), step};
}

ValueAxis sparkline_axis(const FigureRange& range) {
  if (!range.any || range.smallest == range.largest) {
    // Widened by one on each side, because `y_of` divides by the axis's span, which must not be 0.
    return {range.smallest - 1, range.smallest + 1, 1};
  }
  return {range.smallest, range.largest, range.largest - range.smallest};
}

std::vector<int> period_ticks(int count, int most) {
  std::vector<int> ticks;
  most = std::max(most, 2);
  if (count <= most) {
    for (int period = 1; period <= count; ++period) ticks.push_back(period);
    return ticks;
  }
  // One label is kept back for the newest period.
  std::int64_t step = 1;
  while ((count - 1) / step + 1 > most - 1) step = next_round_step(step);
  for (std::int64_t period = 1; period <= count; period += step) ticks.push_back(static_cast<int>(period));
  if (ticks.back() != count) {
    // With 27 periods and step 5 the ticks reach 26, which gives way to 27; with 30, both 26 and
    // 30 stay. The size test keeps the first period.
    if (ticks.size() > 1 && 3 * (count - ticks.back()) < 2 * step) ticks.pop_back();
    ticks.push_back(count);
  }
  return ticks;
}

int x_of(const Plot& plot, int period_index) {
  if (plot.periods <= 1) return plot.left + plot.width / 2;
  // Multiplied in 64 bits before dividing, so that the last period falls exactly on the right
  // edge.
  return plot.left + static_cast<int>(std::int64_t{period_index} * plot.width / (plot.periods - 1));
}

int y_of(const Plot& plot, std::int64_t value) {
  const std::int64_t span = plot.axis.high - plot.axis.low;
  // Measured from the top, since y grows downwards. On an axis from 0 to 3 and a height of 100,
  // value 2 lies 33 below the top.
  const std::int64_t from_top = (plot.axis.high - value) * plot.height;
  // Rounded to the nearest unit, so that a value on a tick lies exactly on its grid line.
  return plot.top + static_cast<int>((2 * from_top + span) / (2 * span));
}

void append_line_path(std::string& path, std::string& dots, const Plot& plot,
                      std::span<const std::int32_t> values) {
  const auto append_point = [&plot](std::string& to, std::size_t i, std::int32_t value) {
    append_int(to, x_of(plot, static_cast<int>(i)));
    to.push_back(' ');
    append_int(to, y_of(plot, value));
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] == 0) continue;
    // The index tests come first, so that no neighbour outside the row is read. The values 5, 0,
    // 7, 8 give a dot for 5 and one stretch from 7 to 8.
    const bool alone = (i + 1 == values.size() || values[i + 1] == 0) && (i == 0 || values[i - 1] == 0);
    if (alone) {
      dots.push_back('M');
      append_point(dots, i, values[i]);
      dots.append("h0");
      continue;
    }
    // A stretch begins with a move; the further pairs are lines without a letter of their own.
    path.push_back(i == 0 || values[i - 1] == 0 ? 'M' : ' ');
    append_point(path, i, values[i]);
  }
}

}  // namespace pricetrack::report
