// The report page: one self-contained HTML file that loads nothing and runs no script, with the
// rows that fell, rose, vanished and came new, a chart per category, and a table of every row.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_table.h"

namespace pricetrack::report {

// The change of a row from the first to the last period in which it has a figure.
struct RowChange {
  bool known = false;          // at least two periods have a figure
  std::int32_t first = 0;
  std::int32_t last = 0;
  bool any = false;            // at least one period has a figure
  std::size_t first_period = 0;  // from 0: where the first and the last figure are, when `any`
  std::size_t last_period = 0;
  std::int64_t difference = 0;
  bool percent_known = false;  // the first figure is not 0 (it never is when `known`)
  std::int64_t tenths_of_percent = 0;
};
RowChange row_change(std::span<const std::int32_t> values);

enum class RowKind { category, subcategory, other };

// A chart: the categories and subcategories of one category number, in table order.
struct ChartGroup {
  std::vector<std::size_t> rows;
  std::vector<std::size_t> categories;  // the rows among them that are category lines
};

std::vector<RowKind> row_kinds(const ReportTable& table);
std::vector<ChartGroup> chart_groups(const ReportTable& table, std::span<const RowKind> kinds);

// The page for `table`, read from the file `table_name`, appended to `html`. `labels` name the
// periods (UTF-8, one per column of values); a period without one is shown by its number from 1.
// Throws std::bad_alloc when no memory is left.
void build_report_page(const ReportTable& table, std::string_view table_name, std::string& html,
                       const std::vector<std::string>& labels = {});

}  // namespace pricetrack::report
