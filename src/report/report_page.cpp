#include "report/report_page.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "create_tdat/line_classification.h"
#include "messages/messages.h"
#include "report/chart_scale.h"
#include "report/page_text.h"

namespace pricetrack::report {
namespace {

namespace text = msg::page;

constexpr std::size_t movers_shown = 5;
constexpr std::size_t rows_per_block = 200;  // the table is cut into blocks drawn only when seen
constexpr int chart_width = 640;
constexpr int chart_height = 250;
constexpr int chart_top = 10;
constexpr int chart_right = 14;
constexpr int chart_bottom = 44;
constexpr int digit_width = 7;  // of the tick labels, for the room they take left of the axis
constexpr int sparkline_step = 10;
constexpr int sparkline_height = 100;

// Subcategories take these in turn; categories are drawn dark and thick.
constexpr std::array<std::string_view, 10> palette = {
    "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
    "#8c564b", "#e377c2", "#17becf", "#bcbd22", "#7f7f7f"};

// Everything the page needs: names and values are escaped or numbers, so nothing in a name can
// start a script or load a file. A style sheet inline is the page's only active content.
constexpr std::string_view page_head =
    "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";

constexpr std::string_view style_sheet =
    "body{font:14px/1.4 system-ui,-apple-system,\"Segoe UI\",Roboto,Arial,sans-serif;"
    "margin:16px 24px;color:#222;background:#fff}\n"
    "h1{font-size:20px;margin:0 0 4px}h2{font-size:16px;margin:24px 0 8px}\n"
    ".note{color:#555;margin:0 0 4px;max-width:72em}\n"
    ".n{unicode-bidi:isolate;overflow-wrap:anywhere}\n"
    ".movers{display:flex;flex-wrap:wrap;gap:8px 48px}.movers h2{margin-top:8px}\n"
    ".movers ol{margin:0;padding-left:1.6em}.movers li{margin:2px 0}\n"
    ".fall{color:#b3261e}.rise{color:#1e7b34}.same{color:#777}\n"
    ".charts{display:flex;flex-wrap:wrap;gap:16px}\n"
    "figure{margin:0;border:1px solid #ddd;border-radius:4px;padding:8px;width:640px}\n"
    "figcaption{font-weight:600;margin-bottom:4px}\n"
    "svg text{font-size:11px;fill:#444}.grid{stroke:#e6e6e6}.axis{stroke:#999}\n"
    ".empty{font-size:13px;fill:#999}\n"
    ".ln{fill:none;stroke-width:1.5;stroke-linejoin:round;stroke-linecap:round}\n"
    ".ln.cat{stroke:#1a1a1a;stroke-width:3}.ln.alt{stroke-dasharray:7 4}\n"
    ".dot{fill:none;stroke-width:7;stroke-linecap:round}.dot.cat{stroke:#1a1a1a;stroke-width:9}\n"
    ".legend{list-style:none;margin:4px 0 0;padding:0;columns:2;column-gap:16px;font-size:12px}\n"
    ".legend i{display:inline-block;width:16px;height:3px;margin-right:6px;vertical-align:middle}\n"
    ".legend .cat{background:#1a1a1a;height:4px}.legend .catname{font-weight:600}\n"
    ".legend .cat.alt{background:repeating-linear-gradient(90deg,#1a1a1a 0 7px,transparent 7px 11px)}\n"
    "table{border-collapse:collapse;table-layout:fixed}\n"
    ".rows{content-visibility:auto;contain-intrinsic-size:auto 4800px}\n"
    ".head{position:sticky;top:0;background:#fff;z-index:1}\n"
    "th,td{padding:2px 6px;border-bottom:1px solid #eee;text-align:right;white-space:nowrap}\n"
    "th{font-weight:400}.head th{font-weight:600;border-bottom:1px solid #bbb}\n"
    "th.n{text-align:left;white-space:normal;position:sticky;left:0;background:#fff}\n"
    ".cat th.n{font-weight:600}\n"
    ".sub th.n{padding-left:2em}td.z{color:#bbb}\n"
    "svg.sp{width:100px;height:20px;display:block;overflow:visible}\n"
    ".sp path{fill:none;stroke:#555;stroke-width:1.5;vector-effect:non-scaling-stroke;"
    "stroke-linecap:round;stroke-linejoin:round}.sp .dot{stroke-width:5}\n";

struct Page {
  const ReportTable& table;
  Utf8Names names;
  std::vector<RowKind> kinds;
  std::vector<RowChange> changes;
  std::string& html;
};

void append_int(std::string& html, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  html.append(digits, static_cast<std::size_t>(end - digits));
}

void append_name(Page& page, std::size_t row) { append_escaped(page.html, page.names.names[row]); }

// "▲ +6 (+10,2 %)", marked as a rise or a fall; "—" without a change to show.
void append_change(std::string& html, const RowChange& change, bool with_percent) {
  if (!change.known) {
    html.append("<span class=\"same\">\xE2\x80\x94</span>");
    return;
  }
  if (change.difference > 0) {
    html.append("<span class=\"rise\">\xE2\x96\xB2\xC2\xA0+");
  } else if (change.difference < 0) {
    html.append("<span class=\"fall\">\xE2\x96\xBC\xC2\xA0");
  } else {
    html.append("<span class=\"same\">=\xC2\xA0");
  }
  append_number(html, change.difference);
  if (with_percent && change.percent_known) {
    html.append(" (");
    append_percent(html, change.tenths_of_percent);
    html.push_back(')');
  }
  html.append("</span>");
}

void append_movers(Page& page) {
  std::vector<std::size_t> falls;
  std::vector<std::size_t> rises;
  bool any_change = false;
  for (std::size_t row = 0; row < page.kinds.size(); ++row) {
    const RowChange& change = page.changes[row];
    any_change = any_change || change.known;
    if (page.kinds[row] != RowKind::category || !change.known) continue;
    if (change.difference < 0) falls.push_back(row);
    if (change.difference > 0) rises.push_back(row);
  }
  // The largest share first; equal shares by the larger amount, then in table order.
  const auto by_share = [&](std::size_t a, std::size_t b) {
    const RowChange& left = page.changes[a];
    const RowChange& right = page.changes[b];
    const std::int64_t left_share = left.tenths_of_percent < 0 ? -left.tenths_of_percent : left.tenths_of_percent;
    const std::int64_t right_share = right.tenths_of_percent < 0 ? -right.tenths_of_percent : right.tenths_of_percent;
    if (left_share != right_share) return left_share > right_share;
    const std::int64_t left_amount = left.difference < 0 ? -left.difference : left.difference;
    const std::int64_t right_amount = right.difference < 0 ? -right.difference : right.difference;
    if (left_amount != right_amount) return left_amount > right_amount;
    return a < b;
  };
  const auto append_list = [&](std::string_view heading, std::vector<std::size_t>& rows,
                               std::string_view none, std::string_view id) {
    page.html.append("<section id=\"");
    page.html.append(id);
    page.html.append("\"><h2>");
    page.html.append(heading);
    page.html.append("</h2>");
    if (!any_change) {
      page.html.append("<p class=\"note\">");
      page.html.append(text::too_few_periods);
      page.html.append("</p></section>\n");
      return;
    }
    if (rows.empty()) {
      page.html.append("<p class=\"note\">");
      page.html.append(none);
      page.html.append("</p></section>\n");
      return;
    }
    const std::size_t shown = std::min(rows.size(), movers_shown);
    std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(shown), rows.end(), by_share);
    page.html.append("<ol>");
    for (std::size_t i = 0; i < shown; ++i) {
      const RowChange& change = page.changes[rows[i]];
      page.html.append("<li><span class=\"n\">");
      append_name(page, rows[i]);
      page.html.append("</span>: ");
      append_number(page.html, change.first);
      page.html.append(" \xE2\x86\x92 ");  // →
      append_number(page.html, change.last);
      page.html.push_back(' ');
      append_change(page.html, change, true);
      page.html.append("</li>");
    }
    page.html.append("</ol></section>\n");
  };
  page.html.append("<div class=\"movers\">\n");
  append_list(text::fell_most, falls, text::no_falls, "falls");
  append_list(text::rose_most, rises, text::no_rises, "rises");
  page.html.append("</div>\n");
}

void append_chart(Page& page, const ChartGroup& group, std::size_t group_index) {
  std::string& html = page.html;
  const int periods = page.table.periods;
  FigureRange range;
  for (const std::size_t row : group.rows) add_figures(range, row_values(page.table, row));

  Plot plot;
  plot.axis = value_axis(range);
  plot.periods = periods;
  std::vector<std::string> tick_labels;
  std::size_t widest_label = 1;
  for (std::int64_t tick = plot.axis.low; tick <= plot.axis.high; tick += plot.axis.step) {
    std::string label;
    append_number(label, tick);
    // A grouping space or a minus sign is two or three bytes for one narrow character.
    std::size_t characters = 0;
    for (const char c : label) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    widest_label = std::max(widest_label, characters);
    tick_labels.push_back(std::move(label));
  }
  plot.left = 26 + static_cast<int>(widest_label) * digit_width;
  plot.top = chart_top;
  plot.width = chart_width - plot.left - chart_right;
  plot.height = chart_height - chart_top - chart_bottom;
  const int bottom = plot.top + plot.height;

  html.append("<figure id=\"chart-");
  append_int(html, static_cast<std::int64_t>(group_index + 1));
  html.append("\"><figcaption class=\"n\" id=\"caption-");
  append_int(html, static_cast<std::int64_t>(group_index + 1));
  html.append("\">");
  if (group.categories.empty()) {
    html.append(text::category_number);
    append_escaped(html, page.names.names[group.rows.front()].substr(0, 2));
  }
  for (std::size_t i = 0; i < group.categories.size(); ++i) {
    if (i > 0) html.append(" / ");
    append_name(page, group.categories[i]);
  }
  // The caption names the picture for a screen reader, so no name goes into an attribute.
  html.append("</figcaption>\n<svg viewBox=\"0 0 640 250\" width=\"640\" height=\"250\" role=\"img\" "
              "aria-labelledby=\"caption-");
  append_int(html, static_cast<std::int64_t>(group_index + 1));
  html.append("\">\n");

  std::size_t label = 0;
  for (std::int64_t tick = plot.axis.low; tick <= plot.axis.high; tick += plot.axis.step, ++label) {
    const int y = y_of(plot, tick);
    html.append("<line class=\"");
    html.append(tick == 0 ? "axis" : "grid");
    html.append("\" x1=\"");
    append_int(html, plot.left);
    html.append("\" x2=\"");
    append_int(html, plot.left + plot.width);
    html.append("\" y1=\"");
    append_int(html, y);
    html.append("\" y2=\"");
    append_int(html, y);
    html.append("\"/><text x=\"");
    append_int(html, plot.left - 6);
    html.append("\" y=\"");
    append_int(html, y + 4);
    html.append("\" text-anchor=\"end\">");
    html.append(tick_labels[label]);
    html.append("</text>\n");
  }
  html.append("<line class=\"axis\" x1=\"");
  append_int(html, plot.left);
  html.append("\" x2=\"");
  append_int(html, plot.left);
  html.append("\" y1=\"");
  append_int(html, plot.top);
  html.append("\" y2=\"");
  append_int(html, bottom);
  html.append("\"/>\n");
  for (const int period : period_ticks(periods)) {
    const int x = x_of(plot, period - 1);
    html.append("<line class=\"axis\" x1=\"");
    append_int(html, x);
    html.append("\" x2=\"");
    append_int(html, x);
    html.append("\" y1=\"");
    append_int(html, bottom);
    html.append("\" y2=\"");
    append_int(html, bottom + 4);
    html.append("\"/><text x=\"");
    append_int(html, x);
    html.append("\" y=\"");
    append_int(html, bottom + 16);
    html.append("\" text-anchor=\"middle\">");
    append_int(html, period);
    html.append("</text>\n");
  }
  html.append("<text x=\"");
  append_int(html, plot.left + plot.width / 2);
  html.append("\" y=\"");
  append_int(html, chart_height - 6);
  html.append("\" text-anchor=\"middle\">");
  html.append(text::period_axis);
  html.append("</text><text transform=\"rotate(-90)\" x=\"");
  append_int(html, -(plot.top + plot.height / 2));
  html.append("\" y=\"14\" text-anchor=\"middle\">");
  html.append(text::value_axis);
  html.append("</text>\n");
  if (!range.any) {
    html.append("<text class=\"empty\" x=\"");
    append_int(html, plot.left + plot.width / 2);
    html.append("\" y=\"");
    append_int(html, plot.top + plot.height / 2);
    html.append("\" text-anchor=\"middle\">");
    html.append(text::no_figures);
    html.append("</text>\n");
  }

  // Subcategories first, so that the category's thick line stays on top.
  std::vector<std::string_view> colour(group.rows.size());
  std::size_t next_colour = 0;
  for (std::size_t i = 0; i < group.rows.size(); ++i) {
    if (page.kinds[group.rows[i]] != RowKind::category) colour[i] = palette[next_colour++ % palette.size()];
  }
  std::string dots;
  for (const bool categories : {false, true}) {
    std::size_t category_seen = 0;
    for (std::size_t i = 0; i < group.rows.size(); ++i) {
      const std::size_t row = group.rows[i];
      const bool is_category = page.kinds[row] == RowKind::category;
      if (is_category != categories) continue;
      html.append("<path class=\"ln");
      if (is_category) html.append(category_seen++ > 0 ? " cat alt" : " cat");
      html.append("\" data-row=\"");
      append_int(html, static_cast<std::int64_t>(row + 1));
      if (!is_category) {
        html.append("\" stroke=\"");
        html.append(colour[i]);
      }
      html.append("\" d=\"");
      dots.clear();
      append_line_path(html, dots, plot, row_values(page.table, row));
      html.append("\"><title>");
      append_name(page, row);
      html.append("</title></path>\n");
      if (dots.empty()) continue;
      html.append(is_category ? "<path class=\"dot cat" : "<path class=\"dot\" stroke=\"");
      if (!is_category) html.append(colour[i]);
      html.append("\" d=\"");
      html.append(dots);
      html.append("\"><title>");
      append_name(page, row);
      html.append("</title></path>\n");
    }
  }
  html.append("</svg>\n<ul class=\"legend\">");
  std::size_t category_seen = 0;
  for (std::size_t i = 0; i < group.rows.size(); ++i) {
    const std::size_t row = group.rows[i];
    if (page.kinds[row] == RowKind::category) {
      // The legend marks a renamed category's line dashed, as the chart draws it.
      html.append(category_seen++ > 0 ? "<li class=\"n catname\"><i class=\"cat alt\"></i>"
                                      : "<li class=\"n catname\"><i class=\"cat\"></i>");
    } else {
      html.append("<li class=\"n\"><i style=\"background:");
      html.append(colour[i]);
      html.append("\"></i>");
    }
    append_name(page, row);
    html.append("</li>");
  }
  html.append("</ul></figure>\n");
}

void append_colgroup(Page& page) {
  // The trend and the change come before the values, so that they stay in sight however many
  // periods there are.
  page.html.append("<colgroup><col style=\"width:24em\"><col style=\"width:116px\">"
                   "<col style=\"width:9em\"><col style=\"width:8em\">");
  for (int period = 0; period < page.table.periods; ++period) page.html.append("<col style=\"width:5.5em\">");
  page.html.append("</colgroup>");
}

void append_sparkline(std::string& html, std::span<const std::int32_t> values) {
  FigureRange range;
  add_figures(range, values);
  Plot plot;
  plot.axis = sparkline_axis(range);
  plot.periods = static_cast<int>(values.size());
  plot.width = std::max(1, plot.periods - 1) * sparkline_step;
  plot.height = sparkline_height;
  html.append("<svg class=\"sp\" viewBox=\"0 -4 ");
  append_int(html, plot.width);
  html.append(" 108\" preserveAspectRatio=\"none\"><path d=\"");
  std::string dots;
  append_line_path(html, dots, plot, values);
  html.append("\"/>");
  if (!dots.empty()) {
    html.append("<path class=\"dot\" d=\"");
    html.append(dots);
    html.append("\"/>");
  }
  html.append("</svg>");
}

void append_rows(Page& page) {
  std::string& html = page.html;
  const ReportTable& table = page.table;
  html.append("<h2>");
  html.append(text::all_rows);
  html.append("</h2>\n<table class=\"head\">");
  append_colgroup(page);
  html.append("<tr><th class=\"n\">");
  html.append(text::name_column);
  html.append("</th><th>");
  html.append(text::trend_column);
  html.append("</th><th>");
  html.append(text::change_column);
  html.append("</th><th>");
  html.append(text::percent_column);
  html.append("</th>");
  for (int period = 1; period <= table.periods; ++period) {
    html.append("<th>");
    append_int(html, period);
    html.append("</th>");
  }
  html.append("</tr></table>\n");

  for (std::size_t row = 0; row < row_count(table); ++row) {
    if (row % rows_per_block == 0) {
      if (row > 0) html.append("</table></div>\n");
      html.append("<div class=\"rows\"><table>");
      append_colgroup(page);
      html.push_back('\n');
    }
    static constexpr std::array<std::string_view, 3> row_class = {"<tr class=\"cat\" id=\"row-",
                                                                 "<tr class=\"sub\" id=\"row-",
                                                                 "<tr id=\"row-"};
    html.append(row_class[static_cast<std::size_t>(page.kinds[row])]);
    append_int(html, static_cast<std::int64_t>(row + 1));
    html.append("\"><th class=\"n\">");
    append_name(page, row);
    html.append("</th>");
    const std::span<const std::int32_t> values = row_values(table, row);
    html.append("<td>");
    append_sparkline(html, values);
    html.append("</td><td>");
    append_change(html, page.changes[row], false);
    html.append("</td><td>");
    const RowChange& change = page.changes[row];
    if (change.known && change.percent_known) {
      html.append(change.difference > 0 ? "<span class=\"rise\">" : change.difference < 0 ? "<span class=\"fall\">" : "<span class=\"same\">");
      append_percent(html, change.tenths_of_percent);
      html.append("</span>");
    }
    html.append("</td>");
    for (const std::int32_t value : values) {
      html.append(value == 0 ? "<td class=\"z\">" : "<td>");
      append_number(html, value);
      html.append("</td>");
    }
    html.append("</tr>\n");
  }
  if (row_count(table) > 0) html.append("</table></div>\n");
}

}  // namespace

RowChange row_change(std::span<const std::int32_t> values) {
  RowChange change;
  std::size_t first = values.size();
  std::size_t last = values.size();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] == 0) continue;
    if (first == values.size()) first = i;
    last = i;
  }
  if (first == values.size() || first == last) return change;
  change.known = true;
  change.first = values[first];
  change.last = values[last];
  change.difference = std::int64_t{change.last} - change.first;
  change.percent_known = true;
  const std::int64_t base = change.first < 0 ? -std::int64_t{change.first} : change.first;
  // Rounded half away from zero.
  const std::int64_t scaled = change.difference * 1000;
  change.tenths_of_percent = (scaled + (scaled < 0 ? -base / 2 : base / 2)) / base;
  return change;
}

std::vector<RowKind> row_kinds(const ReportTable& table) {
  std::vector<RowKind> kinds(row_count(table));
  for (std::size_t row = 0; row < kinds.size(); ++row) {
    switch (classify_line(row_name(table, row), 0)) {
      case LineKind::category: kinds[row] = RowKind::category; break;
      case LineKind::subcategory: kinds[row] = RowKind::subcategory; break;
      case LineKind::other: kinds[row] = RowKind::other; break;
    }
  }
  return kinds;
}

std::vector<ChartGroup> chart_groups(const ReportTable& table, std::span<const RowKind> kinds) {
  // The two digits of the category number pick the group.
  std::array<int, 100> group_of_number;
  group_of_number.fill(-1);
  std::vector<ChartGroup> groups;
  for (std::size_t row = 0; row < kinds.size(); ++row) {
    if (kinds[row] == RowKind::other) continue;
    const std::string_view name = row_name(table, row);
    const int number = (name[0] - '0') * 10 + (name[1] - '0');
    if (group_of_number[static_cast<std::size_t>(number)] < 0) {
      group_of_number[static_cast<std::size_t>(number)] = static_cast<int>(groups.size());
      groups.emplace_back();
    }
    ChartGroup& group = groups[static_cast<std::size_t>(group_of_number[static_cast<std::size_t>(number)])];
    group.rows.push_back(row);
    if (kinds[row] == RowKind::category) group.categories.push_back(row);
  }
  return groups;
}

void build_report_page(const ReportTable& table, std::string_view table_name, std::string& html) {
  const std::size_t rows = row_count(table);
  html.reserve(html.size() + 4096 + table.name_bytes.size() * 6 +
               rows * (400 + static_cast<std::size_t>(table.periods) * 40));
  Page page{table, {}, row_kinds(table), {}, html};
  std::vector<std::string_view> raw_names(rows);
  for (std::size_t row = 0; row < rows; ++row) raw_names[row] = row_name(table, row);
  convert_names(raw_names, page.names);
  page.changes.resize(rows);
  for (std::size_t row = 0; row < rows; ++row) page.changes[row] = row_change(row_values(table, row));

  html.append(page_head);
  html.append(page_mark);
  html.append("<title>");
  html.append(text::title);
  append_escaped(html, table_name);
  html.append("</title>\n<style>\n");
  html.append(style_sheet);
  // A fixed layout takes the columns' widths only from a table as wide as all of them; the
  // header and every block of rows then line up, however many periods there are.
  html.append("table{width:calc(41em + 116px + ");
  append_int(html, table.periods);
  html.append(" * 5.5em)}\n");
  html.append("</style>\n</head>\n<body>\n<h1>");
  html.append(text::title);
  append_escaped(html, table_name);
  html.append("</h1>\n<p class=\"note\">");
  html.append(text::rows_count);
  append_number(html, static_cast<std::int64_t>(rows));
  html.append(text::periods_count);
  append_number(html, table.periods);
  html.append(". ");
  html.append(text::explanation);
  html.append("</p>\n");
  if (rows == 0) {
    html.append("<p class=\"note\">");
    html.append(text::empty_table);
    html.append("</p>\n</body>\n</html>\n");
    return;
  }

  append_movers(page);

  html.append("<h2>");
  html.append(text::charts);
  html.append("</h2>\n");
  const std::vector<ChartGroup> groups = chart_groups(table, page.kinds);
  if (groups.empty()) {
    html.append("<p class=\"note\">");
    html.append(text::no_charts);
    html.append("</p>\n");
  } else {
    html.append("<div class=\"charts\">\n");
    for (std::size_t i = 0; i < groups.size(); ++i) append_chart(page, groups[i], i);
    html.append("</div>\n");
  }

  append_rows(page);
  html.append("</body>\n</html>\n");
}

}  // namespace pricetrack::report
