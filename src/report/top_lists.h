// The lists at the top of the report, over every row of the table: the rows that fell and rose
// most, the rows that vanished and the new ones, and the categories that kept their number
// under another name (which neither vanished nor came new).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "report/report_page.h"
#include "report/report_table.h"

namespace pricetrack::report {

// A category number that moved from one name to another: the two rows, ordered by when their
// figures end (then begin), the older name first.
struct Renaming {
  std::size_t earlier = 0;
  std::size_t later = 0;
};
std::vector<Renaming> renamings(std::span<const ChartGroup> groups, std::span<const RowChange> changes);

struct TopLists {
  std::vector<std::size_t> falls;     // the largest share first, then the larger amount
  std::vector<std::size_t> rises;
  std::vector<std::size_t> vanished;  // a figure, then none up to the last period; the latest first
  std::vector<std::size_t> appeared;  // none in the first period, then a figure; the latest first
  std::size_t vanished_count = 0;     // before the lists were cut to `shown`
  std::size_t appeared_count = 0;
};

// The lists, each at most `shown` rows long; the rows of `renamed` count as neither vanished
// (the older name) nor new (the newer one).
TopLists top_lists(std::span<const RowChange> changes, int periods, std::span<const Renaming> renamed,
                   std::size_t shown);

}  // namespace pricetrack::report
