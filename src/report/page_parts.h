// What the parts of the report page share while it is written: the table with its names made
// UTF-8, the kind and change of every row, the periods' labels, and the page text so far.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "report/page_text.h"
#include "report/report_page.h"
#include "report/report_table.h"

namespace pricetrack::report {

struct Page {
  const ReportTable& table;
  Utf8Names names;
  std::vector<RowKind> kinds;
  std::vector<RowChange> changes;
  std::vector<std::string> labels;  // one per period, UTF-8, not escaped
  std::string& html;
};

inline void append_name(Page& page, std::size_t row) { append_escaped(page.html, page.names.names[row]); }
inline void append_label(std::string& html, const Page& page, std::size_t period) {
  append_escaped(html, page.labels[period]);
}

// The style rules of the lines' colours.
void append_palette_style(std::string& html);

// The charts of every category number, after the page's heading for them.
void append_charts(Page& page, std::span<const ChartGroup> groups);

}  // namespace pricetrack::report
