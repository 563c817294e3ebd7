// A result table held in memory as read_report_table leaves it, for the tests of the report.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "report/report_table.h"

namespace pricetrack::report {

inline ReportTable table_of(const std::vector<std::pair<std::string, std::vector<std::int32_t>>>& rows) {
  ReportTable table;
  for (const auto& [name, values] : rows) {
    table.name_bytes += name;
    table.name_ends.push_back(table.name_bytes.size());
    table.values.insert(table.values.end(), values.begin(), values.end());
    table.periods = static_cast<int>(values.size());
  }
  return table;
}

}  // namespace pricetrack::report
