// The result table N.csv as the report reads it: every row's name and its values, one per
// period (a column of the table), in the order of the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "status/exit_code.h"

namespace pricetrack::report {

struct ReportTable {
  std::string name_bytes;               // every name, one after the other
  std::vector<std::size_t> name_ends;   // where each row's name ends in `name_bytes`
  std::vector<std::int32_t> values;     // row by row, `periods` values a row
  int periods = 0;                      // the most values any row has; shorter rows get zeros
};

inline std::size_t row_count(const ReportTable& table) { return table.name_ends.size(); }

inline std::string_view row_name(const ReportTable& table, std::size_t row) {
  const std::size_t start = row == 0 ? 0 : table.name_ends[row - 1];
  return std::string_view(table.name_bytes).substr(start, table.name_ends[row] - start);
}

inline std::span<const std::int32_t> row_values(const ReportTable& table, std::size_t row) {
  const auto periods = static_cast<std::size_t>(table.periods);
  return std::span<const std::int32_t>(table.values).subspan(row * periods, periods);
}

// Reads the table `path`: bad_input when it does not open or cannot be read (reported). Throws
// std::bad_alloc.
ExitCode read_report_table(const std::string& path, ReportTable& table);

}  // namespace pricetrack::report
