/*
 * Picks the rows that lead the report, handling them only as indexes into the row changes.
 * Categories that share a group are ordered by when their figures end, and neighbours are paired
 * as renamings. Those pairs then keep an older name from being listed as gone and a newer one as
 * new. One pass over the rows fills four lists, which are cut to the requested length only after
 * the full counts are taken.
 */
#include "report/top_lists.h"

#include <algorithm>
#include <tuple>

namespace pricetrack::report {
namespace {

std::int64_t size_of(std::int64_t value) { return value < 0 ? -value : value; }

// The largest share first; equal shares by the larger amount, then in table order.
bool moved_more(std::span<const RowChange> changes, std::size_t a, std::size_t b) {
  const RowChange& left = changes[a];
  const RowChange& right = changes[b];
  const auto key = [](const RowChange& c) {
    return std::tuple(size_of(c.tenths_of_percent), size_of(c.difference));
  };
  if (key(left) != key(right)) return key(left) > key(right);
  return a < b;
}

// Orders only the rows that stay and drops the rest. partial_sort is not stable, so `before` has
// to end in the row index to give equal rows a fixed order.
void keep_first(std::vector<std::size_t>& rows, std::size_t shown, auto before) {
  const std::size_t kept = std::min(rows.size(), shown);
  std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end(), before);
  rows.resize(kept);
}

}  // namespace

std::vector<Renaming> renamings(std::span<const ChartGroup> groups, std::span<const RowChange> changes) {
  std::vector<Renaming> found;
  for (const ChartGroup& group : groups) {
    if (group.categories.size() < 2) continue;
    std::vector<std::size_t> by_time = group.categories;
    // A name without figures has no time of its own: it counts as the oldest.
    const auto time_of = [&](std::size_t row) {
      const RowChange& c = changes[row];
      // false sorts before true, and the zeros keep the periods of a row without figures out of
      // the comparison.
      return std::tuple(c.any, c.any ? c.last_period : 0, c.any ? c.first_period : 0, row);
    };
    std::sort(by_time.begin(), by_time.end(), [&](std::size_t a, std::size_t b) { return time_of(a) < time_of(b); });
    // Three names give a chain: rows ordered 4, 9, 2 yield the pairs 4-9 and 9-2, so row 9 is both
    // a newer and an older name.
    for (std::size_t i = 1; i < by_time.size(); ++i) found.push_back({by_time[i - 1], by_time[i]});
  }
  return found;
}

TopLists top_lists(std::span<const RowChange> changes, int periods, std::span<const Renaming> renamed,
                   std::size_t shown) {
  std::vector<bool> older_name(changes.size());
  std::vector<bool> newer_name(changes.size());
  for (const Renaming& renaming : renamed) {
    older_name[renaming.earlier] = true;
    newer_name[renaming.later] = true;
  }
  TopLists lists;
  // With no periods this is 0, and no row can end before it.
  const auto last_period = static_cast<std::size_t>(periods > 0 ? periods - 1 : 0);
  for (std::size_t row = 0; row < changes.size(); ++row) {
    const RowChange& change = changes[row];
    if (change.known && change.difference < 0) lists.falls.push_back(row);
    if (change.known && change.difference > 0) lists.rises.push_back(row);
    // A row can enter both lists: with five periods and figures only in 1 to 3, it ends before
    // period 4 and begins after period 0.
    if (change.any && change.last_period < last_period && !older_name[row]) lists.vanished.push_back(row);
    if (change.any && change.first_period > 0 && !newer_name[row]) lists.appeared.push_back(row);
  }
  lists.vanished_count = lists.vanished.size();
  lists.appeared_count = lists.appeared.size();
  const auto by_share = [&](std::size_t a, std::size_t b) { return moved_more(changes, a, b); };
  keep_first(lists.falls, shown, by_share);
  keep_first(lists.rises, shown, by_share);
  // The latest first: what went or came last is what the last price list changed.
  keep_first(lists.vanished, shown, [&](std::size_t a, std::size_t b) {
    const auto key = [&](std::size_t row) {
      return std::tuple(changes[row].last_period, size_of(changes[row].last));
    };
    return key(a) != key(b) ? key(a) > key(b) : a < b;
  });
  keep_first(lists.appeared, shown, [&](std::size_t a, std::size_t b) {
    const auto key = [&](std::size_t row) {
      return std::tuple(changes[row].first_period, size_of(changes[row].first));
    };
    return key(a) != key(b) ? key(a) > key(b) : a < b;
  });
  return lists;
}

}  // namespace pricetrack::report
