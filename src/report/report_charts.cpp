// The charts of the report page: a card per category number, in it one chart of all its lines,
// or the categories and, below them on a scale of their own, the subcategories, and any chart of
// more lines than can be told apart as small multiples, one small chart a line.
#include <algorithm>
#include <array>

#include "messages/messages.h"
#include "report/chart_layout.h"
#include "report/chart_scale.h"
#include "report/page_parts.h"

namespace pricetrack::report {
namespace {

namespace text = msg::page;

// Twelve colours that stay apart from each other and from the dark category lines.
constexpr std::array<std::string_view, palette_size> palette = {
    "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b",
    "#e377c2", "#17becf", "#bcbd22", "#7f7f7f", "#393b79", "#637939"};

// A chart's frame: a full chart has axis titles and a legend below it; a small one of small
// multiples names its one line above it and labels only the ends of its axes.
struct Frame {
  int width;
  int height;
  int top;
  int bottom;
  int char_width;   // of its text, for the room that labels take
  int text_height;  // the least distance between two value labels at a line's end
  bool small;
};
constexpr Frame full_frame{640, 250, 10, 44, 7, 12, false};
constexpr Frame small_frame{220, 120, 8, 18, 6, 11, true};

struct Chart {
  Plot plot;
  std::vector<std::string> value_ticks;  // the labels of the value axis, from its lowest tick
  bool any = false;                      // some line has a figure
};

std::string number_text(std::int64_t value) {
  std::string label;
  append_number(label, value);
  return label;
}

// A grouping space or a minus sign is two or three bytes for one narrow character.
int width_of(const Frame& frame, std::string_view utf8) {
  int characters = 0;
  for (const char c : utf8) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return characters * frame.char_width;
}

Chart chart_of(const Page& page, std::span<const std::size_t> rows, const Frame& frame) {
  Chart chart;
  FigureRange range;
  for (const std::size_t row : rows) add_figures(range, row_values(page.table, row));
  chart.any = range.any;
  chart.plot.axis = value_axis(range);
  chart.plot.periods = page.table.periods;
  int widest_tick = frame.char_width;
  for (std::int64_t tick = chart.plot.axis.low; tick <= chart.plot.axis.high; tick += chart.plot.axis.step) {
    chart.value_ticks.push_back(number_text(tick));
    widest_tick = std::max(widest_tick, width_of(frame, chart.value_ticks.back()));
  }
  // The last figure of each line is written at its end, right of the plot.
  int widest_end = 0;
  for (const std::size_t row : rows) {
    const RowChange& change = page.changes[row];
    if (change.any) widest_end = std::max(widest_end, width_of(frame, number_text(change.last)));
  }
  chart.plot.left = (frame.small ? 6 : 26) + widest_tick;
  chart.plot.top = frame.top;
  chart.plot.width = frame.width - chart.plot.left - std::max(14, widest_end + 10);
  chart.plot.height = frame.height - frame.top - frame.bottom;
  return chart;
}

void append_line_element(std::string& html, std::string_view classes, int x1, int x2, int y1, int y2) {
  html.append("<line class=\"");
  html.append(classes);
  html.append("\" x1=\"");
  append_int(html, x1);
  html.append("\" x2=\"");
  append_int(html, x2);
  html.append("\" y1=\"");
  append_int(html, y1);
  html.append("\" y2=\"");
  append_int(html, y2);
  html.append("\"/>");
}

void append_text_start(std::string& html, int x, int y, std::string_view anchor) {
  html.append("<text x=\"");
  append_int(html, x);
  html.append("\" y=\"");
  append_int(html, y);
  html.append("\" text-anchor=\"");
  html.append(anchor);
  html.append("\">");
}

void append_value_axis(std::string& html, const Chart& chart, const Frame& frame) {
  const Plot& plot = chart.plot;
  std::size_t label = 0;
  for (std::int64_t tick = plot.axis.low; tick <= plot.axis.high; tick += plot.axis.step, ++label) {
    const int y = y_of(plot, tick);
    // A small chart draws and names only the ends of its axis and its zero.
    const bool end = tick == plot.axis.low || tick == plot.axis.high;
    if (frame.small && !end && tick != 0) continue;
    append_line_element(html, tick == 0 ? "axis" : "grid", plot.left, plot.left + plot.width, y, y);
    if (!frame.small || end) {
      append_text_start(html, plot.left - 4, y + 4, "end");
      html.append(chart.value_ticks[label]);
      html.append("</text>");
    }
    html.push_back('\n');
  }
  append_line_element(html, "axis", plot.left, plot.left, plot.top, plot.top + plot.height);
  html.push_back('\n');
}

// The periods' labels along the bottom, as many as fit side by side, the newest always; a label
// at either end is kept inside the chart.
void append_period_axis(Page& page, const Chart& chart, const Frame& frame) {
  std::string& html = page.html;
  const Plot& plot = chart.plot;
  const int bottom = plot.top + plot.height;
  int widest = frame.char_width;
  for (const std::string& label : page.labels) widest = std::max(widest, width_of(frame, label));
  const int most = frame.small ? 2 : plot.width / (widest + 12) + 1;
  for (const int period : period_ticks(page.table.periods, most)) {
    const auto index = static_cast<std::size_t>(period - 1);
    const int x = x_of(plot, period - 1);
    const int half = width_of(frame, page.labels[index]) / 2;
    append_line_element(html, "axis", x, x, bottom, bottom + 4);
    append_text_start(html, std::clamp(x, half + 2, std::max(half + 2, frame.width - half - 2)), bottom + 15, "middle");
    append_label(html, page, index);
    html.append("</text>\n");
  }
  if (frame.small) return;
  append_text_start(html, plot.left + plot.width / 2, frame.height - 6, "middle");
  html.append(text::period_axis);
  html.append("</text><text transform=\"rotate(-90)\" x=\"");
  append_int(html, -(plot.top + plot.height / 2));
  html.append("\" y=\"14\" text-anchor=\"middle\">");
  html.append(text::value_axis);
  html.append("</text>\n");
}

void append_style(std::string& html, const LineStyle& style) {
  if (style.category) {
    html.append(" k");
  } else {
    html.append(" c");
    append_int(html, static_cast<std::int64_t>(style.colour));
  }
  if (style.dash > 0) {
    html.append(" d");
    append_int(html, static_cast<std::int64_t>(style.dash));
  }
}

// Subcategories first, so that the category's thick line stays on top.
void append_lines(Page& page, std::span<const std::size_t> rows, std::span<const LineStyle> styles,
                  const Plot& plot) {
  std::string& html = page.html;
  std::string dots;
  for (const bool categories : {false, true}) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (styles[i].category != categories) continue;
      html.append("<path class=\"ln");
      append_style(html, styles[i]);
      html.append("\" data-row=\"");
      append_int(html, static_cast<std::int64_t>(rows[i] + 1));
      html.append("\" d=\"");
      dots.clear();
      append_line_path(html, dots, plot, row_values(page.table, rows[i]));
      html.append("\"><title>");
      append_name(page, rows[i]);
      html.append("</title></path>\n");
      if (dots.empty()) continue;
      html.append("<path class=\"dot");
      append_style(html, LineStyle{styles[i].category, styles[i].colour, 0});
      html.append("\" d=\"");
      html.append(dots);
      html.append("\"><title>");
      append_name(page, rows[i]);
      html.append("</title></path>\n");
    }
  }
}

// Each line's last figure at its end, in its colour; labels that would overlap are moved apart,
// so that lines lying on one another still show one label each.
void append_end_labels(Page& page, std::span<const std::size_t> rows, std::span<const LineStyle> styles,
                       const Plot& plot, const Frame& frame) {
  struct EndLabel {
    int x;
    int y;
    std::size_t line;
  };
  std::vector<EndLabel> labels;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const RowChange& change = page.changes[rows[i]];
    if (change.any) labels.push_back({x_of(plot, static_cast<int>(change.last_period)), y_of(plot, change.last), i});
  }
  std::sort(labels.begin(), labels.end(), [](const EndLabel& a, const EndLabel& b) {
    return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.line < b.line;
  });
  std::vector<int> positions;
  for (std::size_t from = 0; from < labels.size();) {
    std::size_t to = from;
    while (to < labels.size() && labels[to].x == labels[from].x) ++to;
    positions.clear();
    for (std::size_t i = from; i < to; ++i) positions.push_back(labels[i].y);
    spread_labels(positions, frame.text_height, 4, frame.height - frame.bottom + 6);
    for (std::size_t i = from; i < to; ++i) {
      page.html.append("<text class=\"v");
      append_style(page.html, LineStyle{styles[labels[i].line].category, styles[labels[i].line].colour, 0});
      page.html.append("\" x=\"");
      append_int(page.html, labels[i].x + 5);
      page.html.append("\" y=\"");
      append_int(page.html, positions[i - from] + 4);
      page.html.append("\">");
      append_number(page.html, page.changes[rows[labels[i].line]].last);
      page.html.append("</text>\n");
    }
    from = to;
  }
}

// The picture of `rows` in one frame; `title_id` names the element whose text describes it,
// so that no name goes into an attribute.
void append_svg(Page& page, std::span<const std::size_t> rows, std::span<const LineStyle> styles,
                const Frame& frame, std::string_view title_id, std::size_t id_number) {
  std::string& html = page.html;
  const Chart chart = chart_of(page, rows, frame);
  html.append("<svg class=\"ch\" viewBox=\"0 0 ");
  append_int(html, frame.width);
  html.push_back(' ');
  append_int(html, frame.height);
  html.append("\" width=\"");
  append_int(html, frame.width);
  html.append("\" height=\"");
  append_int(html, frame.height);
  html.append("\" role=\"img\" aria-labelledby=\"");
  html.append(title_id);
  append_int(html, static_cast<std::int64_t>(id_number));
  html.append("\">\n");
  append_value_axis(html, chart, frame);
  append_period_axis(page, chart, frame);
  if (!chart.any) {
    html.append("<text class=\"empty\" x=\"");
    append_int(html, chart.plot.left + chart.plot.width / 2);
    html.append("\" y=\"");
    append_int(html, chart.plot.top + chart.plot.height / 2);
    html.append("\" text-anchor=\"middle\">");
    html.append(text::no_figures);
    html.append("</text>\n");
  }
  append_lines(page, rows, styles, chart.plot);
  append_end_labels(page, rows, styles, chart.plot, frame);
  html.append("</svg>\n");
}

// The legend draws each line's mark as the chart draws the line.
void append_legend(Page& page, std::span<const std::size_t> rows, std::span<const LineStyle> styles) {
  std::string& html = page.html;
  html.append("<ul class=\"legend\">");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    html.append(styles[i].category ? "<li class=\"n catname\">" : "<li class=\"n\">");
    html.append("<svg class=\"key\" viewBox=\"0 0 24 8\"><line class=\"ln");
    append_style(html, styles[i]);
    html.append("\" x1=\"1\" x2=\"23\" y1=\"4\" y2=\"4\"/></svg>");
    append_name(page, rows[i]);
    html.append("</li>");
  }
  html.append("</ul>\n");
}

void append_small_multiples(Page& page, std::span<const std::size_t> rows, std::span<const LineStyle> styles) {
  std::string& html = page.html;
  html.append("<div class=\"sm\">\n");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    html.append("<div class=\"smc\"><p class=\"n smt\" id=\"line-");
    append_int(html, static_cast<std::int64_t>(rows[i] + 1));
    html.append("\">");
    append_name(page, rows[i]);
    html.append("</p>\n");
    // One line a chart needs no dashes to be told apart.
    const LineStyle solid{styles[i].category, styles[i].colour, styles[i].category ? styles[i].dash : 0};
    append_svg(page, rows.subspan(i, 1), std::span<const LineStyle>(&solid, 1), small_frame, "line-", rows[i] + 1);
    html.append("</div>\n");
  }
  html.append("</div>\n");
}

void append_card(Page& page, const ChartGroup& group, std::size_t number) {
  std::string& html = page.html;
  html.append("<figure id=\"chart-");
  append_int(html, static_cast<std::int64_t>(number));
  html.append("\"><figcaption class=\"n\" id=\"caption-");
  append_int(html, static_cast<std::int64_t>(number));
  html.append("\">");
  if (group.categories.empty()) {
    html.append(text::category_number);
    append_escaped(html, page.names.names[group.rows.front()].substr(0, 2));
  }
  for (std::size_t i = 0; i < group.categories.size(); ++i) {
    if (i > 0) html.append(" / ");
    append_name(page, group.categories[i]);
  }
  html.append("</figcaption>\n");
  for (const ChartPart& part : chart_parts(page.table, page.kinds, group)) {
    const std::vector<LineStyle> styles = line_styles(page.kinds, part.rows);
    if (part.own_scale) {
      html.append("<p class=\"part note\">");
      html.append(text::own_scale);
      html.append("</p>\n");
    }
    if (part.small_multiples) {
      append_small_multiples(page, part.rows, styles);
      continue;
    }
    append_svg(page, part.rows, styles, full_frame, "caption-", number);
    append_legend(page, part.rows, styles);
  }
  html.append("</figure>\n");
}

}  // namespace

void append_palette_style(std::string& html) {
  for (std::size_t i = 0; i < palette.size(); ++i) {
    html.append(".c");
    append_int(html, static_cast<std::int64_t>(i));
    html.append("{stroke:");
    html.append(palette[i]);
    html.append("}text.c");
    append_int(html, static_cast<std::int64_t>(i));
    html.append("{fill:");
    html.append(palette[i]);
    html.append("}");
  }
  html.push_back('\n');
}

void append_charts(Page& page, std::span<const ChartGroup> groups) {
  std::string& html = page.html;
  html.append("<h2>");
  html.append(text::charts);
  html.append("</h2>\n");
  if (groups.empty()) {
    html.append("<p class=\"note\">");
    html.append(text::no_charts);
    html.append("</p>\n");
    return;
  }
  html.append("<div class=\"charts\">\n");
  for (std::size_t i = 0; i < groups.size(); ++i) append_card(page, groups[i], i + 1);
  html.append("</div>\n");
}

}  // namespace pricetrack::report
