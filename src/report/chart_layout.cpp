/*
 * Divides a group's rows into charts, gives each line of a chart its look and moves its labels
 * apart. The split compares how far from zero the figures of the categories and of the other rows
 * reach. Styles and labels go by position in the list passed in, and no state is kept between
 * calls.
 */
#include "report/chart_layout.h"

#include <algorithm>

#include "report/chart_scale.h"

namespace pricetrack::report {
namespace {

// Size is the distance from zero: figures from -900 to 300 give 900, and rows without figures give
// 0.
std::int64_t largest_size(const ReportTable& table, std::span<const std::size_t> rows) {
  FigureRange range;
  for (const std::size_t row : rows) add_figures(range, row_values(table, row));
  if (!range.any) return 0;
  return std::max(range.largest < 0 ? -range.largest : range.largest,
                  range.smallest < 0 ? -range.smallest : range.smallest);
}

ChartPart part_of(std::vector<std::size_t> rows, bool own_scale) {
  ChartPart part;
  // Counted before the move below empties `rows`.
  part.small_multiples = rows.size() > most_lines_in_a_chart;
  part.rows = std::move(rows);
  part.own_scale = own_scale;
  return part;
}

}  // namespace

std::vector<ChartPart> chart_parts(const ReportTable& table, std::span<const RowKind> kinds,
                                   const ChartGroup& group) {
  std::vector<std::size_t> others;
  for (const std::size_t row : group.rows) {
    if (kinds[row] != RowKind::category) others.push_back(row);
  }
  const std::int64_t category_size = largest_size(table, group.categories);
  const std::int64_t others_size = largest_size(table, others);
  std::vector<ChartPart> parts;
  // With others reaching 1000, categories at 4000 split off and at 3999 do not. The test for a
  // size above 0 keeps subcategories without figures from passing the comparison.
  if (!others.empty() && others_size > 0 && category_size >= squash_ratio * others_size) {
    parts.push_back(part_of(group.categories, false));
    parts.push_back(part_of(std::move(others), true));
  } else {
    parts.push_back(part_of(group.rows, false));
  }
  return parts;
}

std::vector<LineStyle> line_styles(std::span<const RowKind> kinds, std::span<const std::size_t> rows) {
  std::vector<LineStyle> styles(rows.size());
  std::size_t categories = 0;
  std::size_t others = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (kinds[rows[i]] == RowKind::category) {
      styles[i].category = true;
      // Categories run through dashes 0, 1, 2, 3, 1, 2: solid is never given out again.
      styles[i].dash = categories == 0 ? 0 : 1 + (categories - 1) % (dash_patterns - 1);
      ++categories;
      continue;
    }
    styles[i].colour = others % palette_size;
    // The thirteenth line has colour 0 again with dash 1; after 48 lines the looks repeat.
    styles[i].dash = others / palette_size % dash_patterns;
    ++others;
  }
  return styles;
}

void spread_labels(std::span<int> positions, int gap, int low, int high) {
  if (positions.empty()) return;
  positions[0] = std::max(positions[0], low);
  for (std::size_t i = 1; i < positions.size(); ++i) {
    positions[i] = std::max(positions[i], positions[i - 1] + gap);
  }
  // Pushed past the bottom: back up from there, as far as the top allows.
  if (positions.back() > high) {
    // When room is short, `low` wins over `high`: five labels 10 apart from 0 end at 40 even if
    // `high` is 30.
    positions.back() = std::max(high, low + gap * static_cast<int>(positions.size() - 1));
    for (std::size_t i = positions.size() - 1; i-- > 0;) {
      positions[i] = std::min(positions[i], positions[i + 1] - gap);
    }
  }
}

}  // namespace pricetrack::report
