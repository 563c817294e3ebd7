// How the rows of one category number are laid out in its card: which lines share a chart, when
// the subcategories get a scale of their own, when a chart becomes small multiples, and how
// each line is told apart from the others (colour, dashes, its last value at its end).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "report/report_page.h"
#include "report/report_table.h"

namespace pricetrack::report {

// A category line this many times as high as every subcategory line squashes them near zero.
inline constexpr std::int64_t squash_ratio = 4;
// More lines than this in one chart are drawn as small multiples, one small chart a line.
inline constexpr std::size_t most_lines_in_a_chart = 8;

struct ChartPart {
  std::vector<std::size_t> rows;
  bool small_multiples = false;
  bool own_scale = false;  // the subcategories below their category, on a scale of their own
};

// One part for the whole group; two when the categories would squash their subcategories.
std::vector<ChartPart> chart_parts(const ReportTable& table, std::span<const RowKind> kinds,
                                   const ChartGroup& group);

// The look of a line: categories dark (the first solid, the others dashed), every other line a
// colour of the palette in turn, and once the palette is used up, the colours again dashed.
inline constexpr std::size_t palette_size = 12;
inline constexpr std::size_t dash_patterns = 4;  // 0 is solid
struct LineStyle {
  bool category = false;
  std::size_t colour = 0;  // into the palette; categories have none
  std::size_t dash = 0;
};
std::vector<LineStyle> line_styles(std::span<const RowKind> kinds, std::span<const std::size_t> rows);

// Moves labels at `positions` (ascending, one label's height `gap` at least apart after the
// call) as little as it takes so that none overlaps another, keeping them between `low` and
// `high` while there is room; the order stays as it was.
void spread_labels(std::span<int> positions, int gap, int low, int high);

}  // namespace pricetrack::report
