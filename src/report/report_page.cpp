/*
 * Builds the whole report as one HTML string. build_report_page first gathers what the parts share
 * in a Page: row kinds, period labels, converted names and a change per row, all found by row or
 * period index, along with a reference to the output string. Head and styles are appended next,
 * then the heading, the lists of largest moves, the charts and the full table, so the order of
 * calls is the order on the page. Renamings are worked out once and serve both the lists and the
 * marks in the table.
 */
#include "report/report_page.h"

#include <algorithm>
#include <array>

#include "create_tdat/line_classification.h"
#include "messages/list_text.h"
#include "messages/messages.h"
#include "report/chart_scale.h"
#include "report/page_parts.h"
#include "report/page_text.h"
#include "report/period_labels.h"
#include "report/top_lists.h"

namespace pricetrack::report {
namespace {

namespace text = msg::page;

constexpr std::size_t movers_shown = 5;
constexpr std::size_t rows_per_block = 200;  // the table is cut into blocks drawn only when seen
// Units of the sparkline's own coordinate system, not pixels: the style sheet stretches the
// drawing to 100 by 20 pixels on screen, whatever the number of periods.
constexpr int sparkline_step = 10;
constexpr int sparkline_height = 100;

// Everything the page needs: names and values are escaped or numbers, so nothing in a name can
// start a script or load a file. A style sheet inline is the page's only active content.
constexpr std::string_view page_head =
    "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";

// The class names here must match those the functions below and the charts write. The left offset
// of .new equals the width of col.cn, 24em, so that the two sticky columns stand side by side;
// change them together.
constexpr std::string_view style_sheet =
    "body{font:14px/1.4 system-ui,-apple-system,\"Segoe UI\",Roboto,Arial,sans-serif;"
    "margin:16px 24px;color:#222;background:#fff}\n"
    "h1{font-size:20px;margin:0 0 4px}h2{font-size:16px;margin:24px 0 8px}\n"
    ".note{color:#555;margin:0 0 4px;max-width:72em}\n"
    ".n{unicode-bidi:isolate;overflow-wrap:anywhere}\n"
    ".movers{display:flex;flex-wrap:wrap;gap:8px 48px}.movers h2{margin-top:8px}\n"
    ".movers section{max-width:40em}\n"
    ".movers ol{margin:0;padding-left:1.6em}.movers li{margin:2px 0}.when{white-space:nowrap}\n"
    ".fall{color:#b3261e}.rise{color:#1e7b34}.same{color:#777}\n"
    // Two cards a row on a wide screen, more on a wider one, one on a narrow one.
    ".charts{display:grid;grid-template-columns:repeat(auto-fill,minmax(540px,1fr));gap:16px;"
    "align-items:start}\n"
    "figure{margin:0;border:1px solid #ddd;border-radius:4px;padding:8px;min-width:0}\n"
    "figcaption{font-weight:600;margin-bottom:4px}\n"
    "svg.ch{display:block;width:100%;height:auto}\n"
    "svg text{font-size:11px;fill:#444}.grid{stroke:#e6e6e6}.axis{stroke:#999}\n"
    ".empty{font-size:13px;fill:#999}\n"
    ".ln{fill:none;stroke-width:1.5;stroke-linejoin:round;stroke-linecap:round}\n"
    ".ln.k{stroke:#1a1a1a;stroke-width:3}\n"
    ".dot{fill:none;stroke-width:7;stroke-linecap:round}.dot.k{stroke:#1a1a1a;stroke-width:9}\n"
    ".d1{stroke-dasharray:7 4}.d2{stroke-dasharray:2 3}.d3{stroke-dasharray:10 3 2 3}\n"
    "svg text.v{font-weight:600;stroke:none}svg text.k{fill:#1a1a1a}\n"
    ".legend{list-style:none;margin:4px 0 0;padding:0;columns:2;column-gap:16px;font-size:12px}\n"
    ".legend li{break-inside:avoid}.legend .catname{font-weight:600}\n"
    ".key{display:inline-block;width:24px;height:8px;margin-right:6px;vertical-align:middle}\n"
    ".key .ln.k{stroke-width:4}\n"
    ".part{margin:10px 0 2px;font-size:12px}\n"
    ".sm{display:grid;grid-template-columns:repeat(auto-fill,minmax(170px,1fr));gap:6px 12px}\n"
    ".smc{min-width:0}.smt{margin:0;font-size:12px;line-height:1.25}\n"
    ".sm svg text{font-size:10px}\n"
    "table{border-collapse:collapse;table-layout:fixed}\n"
    ".rows{content-visibility:auto;contain-intrinsic-size:auto 4800px}\n"
    ".head{position:sticky;top:0;background:#fff;z-index:1}\n"
    "th,td{padding:2px 6px;border-bottom:1px solid #eee;text-align:right;white-space:nowrap}\n"
    "th{font-weight:400}.head th{font-weight:600;border-bottom:1px solid #bbb;white-space:normal;"
    "vertical-align:bottom}\n"
    // The names and the newest period stay in view however far the table is scrolled.
    "th.n{text-align:left;white-space:normal;position:sticky;left:0;background:#fff}\n"
    ".new{position:sticky;left:24em;background:#f4f6f8;font-weight:600;border-right:1px solid #ccc}\n"
    ".cat th.n{font-weight:600}\n"
    ".sub th.n{padding-left:2em}td.z{color:#bbb}\n"
    ".ren{display:block;font-size:12px;font-weight:400;color:#8a5a00}\n"
    "col.cn{width:24em}col.cs{width:116px}col.cc{width:9em}col.cp{width:8em}\n"
    ".ph{display:none}.ph th{font-weight:600;border-bottom:1px solid #bbb;white-space:normal;"
    "vertical-align:bottom}\n"
    "svg.sp{width:100px;height:20px;display:block;overflow:visible}\n"
    ".sp path{fill:none;stroke:#555;stroke-width:1.5;vector-effect:non-scaling-stroke;"
    "stroke-linecap:round;stroke-linejoin:round}.sp .dot{stroke-width:5}\n";

// On paper: the colours as on screen, no card cut by a page end, and the whole table as wide
// as the page, every period on it.
constexpr std::string_view print_sheet =
    "@page{margin:10mm}\n"
    "@media print{\n"
    "*{-webkit-print-color-adjust:exact;print-color-adjust:exact}\n"
    "body{margin:0}\n"
    ".charts{display:block}\n"
    "figure{break-inside:avoid;margin:0 0 4mm}\n"
    "figcaption,.part{break-after:avoid}\n"
    ".smc,.movers section{break-inside:avoid}\n"
    ".rows{content-visibility:visible}\n"
    ".head{display:none}.ph{display:table-header-group}\n"
    "th.n,.new{position:static}\n"
    "col.cn{width:16em}col.cs{width:7em}col.cc{width:7em}col.cp{width:6em}\n"
    "svg.sp{width:100%}\n"
    // A name that takes two lines keeps its figures on its first.
    "th,td{vertical-align:top}\n";

// Writes a CSS length with a point, so 705 becomes 70.5. The value must not be negative, since the
// remainder would then not give a digit.
void append_tenths(std::string& html, std::int64_t tenths) {
  append_int(html, tenths / 10);
  html.push_back('.');
  html.push_back(static_cast<char>('0' + tenths % 10));
}

// The characters `utf8` takes on screen, each as wide as a digit.
std::size_t characters_of(std::string_view utf8) {
  // Bytes of the form 10xxxxxx continue a character and are not counted, so a no-break space of
  // two bytes adds one.
  std::size_t characters = 0;
  for (const char c : utf8) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return characters;
}

// "▲ +6 (+10,2 %)", marked as a rise or a fall; "—" without a change to show.
void append_change(std::string& html, const RowChange& change, bool with_percent) {
  if (!change.known) {
    html.append("<span class=\"same\">\xE2\x80\x94</span>");
    return;
  }
  // A rise writes its own plus sign, because append_number puts a sign before negative numbers
  // alone; a fall gets its minus from there.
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

// For a row that went from 58 to 64 this gives 58 → 64, the change +6 (+10,3 %) and the two
// periods. The row must have figures in two periods for the change to be known.
void append_moved(Page& page, std::size_t row) {
  const RowChange& change = page.changes[row];
  append_number(page.html, change.first);
  page.html.append(" \xE2\x86\x92 ");  // →
  append_number(page.html, change.last);
  page.html.push_back(' ');
  append_change(page.html, change, true);
  page.html.append(" <span class=\"when\">");
  // change_text takes the labels as plain text, so its result is escaped here, once and as a
  // whole.
  append_escaped(page.html, change_text(page.labels[change.first_period], page.labels[change.last_period]));
  page.html.append("</span>");
}

// Names the period after the last figure as well, so the row's last figure must lie before the
// newest period; otherwise last_period + 1 has no label.
void append_vanished(Page& page, std::size_t row) {
  const RowChange& change = page.changes[row];
  append_number(page.html, change.last);
  page.html.append(" (");
  append_label(page.html, page, change.last_period);
  page.html.push_back(')');
  page.html.append(text::none_since);
  append_label(page.html, page, change.last_period + 1);
}

void append_appeared(Page& page, std::size_t row) {
  const RowChange& change = page.changes[row];
  append_number(page.html, change.first);
  page.html.append(text::period_from);
  append_label(page.html, page, change.first_period);
}

// How many more rows belong in a list than it shows.
void append_more(std::string& html, std::size_t count, std::size_t shown) {
  // This test also keeps the unsigned subtraction below from wrapping. With 12 rows of which 5 are
  // shown, the note says 7.
  if (count <= shown) return;
  html.append("<p class=\"note\">");
  html.append(text::more_rows);
  append_number(html, static_cast<std::int64_t>(count - shown));
  html.append(text::more_rows_end);
  html.append("</p>");
}

// One list of the movers section, described as data so that append_top_list can write them all
// alike. The rows are held by reference, so the vector behind them must outlive this object.
struct TopList {
  std::string_view id;
  std::string_view heading;
  std::string_view none;
  const std::vector<std::size_t>& rows;
  std::size_t count;  // of all the rows that belong in the list
  void (*append_item)(Page&, std::size_t);
};

void append_top_list(Page& page, const TopList& list) {
  std::string& html = page.html;
  html.append("<section id=\"");
  html.append(list.id);
  html.append("\"><h2>");
  html.append(list.heading);
  html.append("</h2>");
  if (list.rows.empty()) {
    html.append("<p class=\"note\">");
    // With fewer than two periods nothing can have changed, so the reason is given instead of the
    // list's own message for having no rows.
    html.append(page.table.periods < 2 ? text::too_few_periods : list.none);
    html.append("</p></section>\n");
    return;
  }
  html.append("<ol>");
  for (const std::size_t row : list.rows) {
    html.append("<li><span class=\"n\">");
    append_name(page, row);
    html.append("</span>: ");
    list.append_item(page, row);
    html.append("</li>");
  }
  html.append("</ol>");
  append_more(html, list.count, list.rows.size());
  html.append("</section>\n");
}

void append_renamed(Page& page, std::span<const Renaming> renamed) {
  std::string& html = page.html;
  html.append("<section id=\"renamed\"><h2>");
  html.append(text::renamed);
  html.append("</h2><ol>");
  // first() must not be asked for more elements than the span has, hence the smaller of the two
  // numbers.
  for (const Renaming& renaming : renamed.first(std::min(renamed.size(), movers_shown))) {
    html.append("<li><span class=\"n\">");
    append_name(page, renaming.earlier);
    html.append("</span> \xE2\x86\x92 <span class=\"n\">");
    append_name(page, renaming.later);
    html.append("</span>");
    const RowChange& later = page.changes[renaming.later];
    // A later name without a single figure has no first period to tell, so the row is named
    // without one.
    if (later.any) {
      html.append(text::period_from);
      append_label(html, page, later.first_period);
    }
    html.append("</li>");
  }
  html.append("</ol>");
  // Passing the limit, not the number written, does no harm: with fewer renamings than the limit
  // append_more writes nothing.
  append_more(html, renamed.size(), movers_shown);
  html.append("</section>\n");
}

void append_movers(Page& page, std::span<const Renaming> renamed) {
  // Kept in a local variable for the whole function, because the entries of shown refer to its
  // vectors.
  const TopLists lists = top_lists(page.changes, page.table.periods, renamed, movers_shown);
  // Falls and rises give their own size as the count, so no line about further rows follows them;
  // vanished and appeared give the full count, which may exceed what is listed.
  const TopList shown[] = {
      {"falls", text::fell_most, text::no_falls, lists.falls, lists.falls.size(), append_moved},
      {"rises", text::rose_most, text::no_rises, lists.rises, lists.rises.size(), append_moved},
      {"vanished", text::vanished, text::no_vanished, lists.vanished, lists.vanished_count, append_vanished},
      {"appeared", text::appeared, text::no_appeared, lists.appeared, lists.appeared_count, append_appeared},
  };
  page.html.append("<div class=\"movers\">\n");
  for (const TopList& list : shown) append_top_list(page, list);
  // Unlike the other lists, this one is left out when it has nothing to show, so append_renamed
  // needs no message for that case.
  if (!renamed.empty()) append_renamed(page, renamed);
  page.html.append("</div>\n");
}

// Five leading columns and then one per period. append_header_row and append_row must write their
// cells in this same order, and append_table_style adds up these widths, so a new column has to be
// added in all of them.
void append_colgroup(Page& page) {
  // The newest figure, the trend and the change come before the values, so that they stay in
  // sight however many periods there are.
  page.html.append("<colgroup><col class=\"cn\"><col class=\"cv\"><col class=\"cs\"><col class=\"cc\">"
                   "<col class=\"cp\">");
  for (int period = 0; period < page.table.periods; ++period) page.html.append("<col class=\"cv\">");
  page.html.append("</colgroup>");
}

// The scale comes from this row's values alone, so sparklines show the shape of a trend and their
// heights cannot be compared between rows.
void append_sparkline(std::string& html, std::span<const std::int32_t> values) {
  FigureRange range;
  add_figures(range, values);
  Plot plot;
  plot.axis = sparkline_axis(range);
  plot.periods = static_cast<int>(values.size());
  // Twelve periods span 11 steps, 110 units. The lower bound of one step keeps the width above
  // zero for a single period, since a view box of zero width draws nothing.
  plot.width = std::max(1, plot.periods - 1) * sparkline_step;
  plot.height = sparkline_height;
  // The view box runs from -4 to 104, which leaves four units above and below the plot so that
  // strokes at its edges have room.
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

// Written once for the table that stays on top on screen and again in each block's hidden head,
// which print shows instead.
void append_header_row(Page& page) {
  std::string& html = page.html;
  html.append("<tr><th class=\"n\">");
  html.append(text::name_column);
  html.append("</th><th class=\"new\">");
  // Without periods there is no newest label, and the index periods - 1 would wrap to a huge
  // number.
  if (page.table.periods > 0) append_label(html, page, static_cast<std::size_t>(page.table.periods - 1));
  html.append("</th><th>");
  html.append(text::trend_column);
  html.append("</th><th>");
  html.append(text::change_column);
  html.append("</th><th>");
  html.append(text::percent_column);
  html.append("</th>");
  for (std::size_t period = 0; period < page.labels.size(); ++period) {
    html.append("<th>");
    append_label(html, page, period);
    html.append("</th>");
  }
  html.append("</tr>");
}

// A name that the category number also has under another name says which one.
void append_rename_mark(Page& page, std::string_view mark, std::size_t other) {
  page.html.append("<span class=\"ren\">");
  page.html.append(mark);
  append_name(page, other);
  page.html.append("</span>");
}

struct RenameMarks {
  std::vector<std::size_t> older;  // per row: the row of its older name, or none
  std::vector<std::size_t> newer;
};
// The largest index there is, which no real row can reach; zero would not do, as it is the first
// row.
constexpr std::size_t no_row = static_cast<std::size_t>(-1);

void append_row(Page& page, const RenameMarks& marks, std::size_t row) {
  std::string& html = page.html;
  // Indexed by the numeric value of RowKind, so the entries must stay in the order of its
  // enumerators. Each string stops inside the id attribute, which the row number below completes.
  static constexpr std::array<std::string_view, 3> row_class = {"<tr class=\"cat\" id=\"row-",
                                                               "<tr class=\"sub\" id=\"row-",
                                                               "<tr id=\"row-"};
  html.append(row_class[static_cast<std::size_t>(page.kinds[row])]);
  // Numbered from 1, like the data-row attribute of the chart lines, so both name the same row.
  append_int(html, static_cast<std::int64_t>(row + 1));
  html.append("\"><th class=\"n\">");
  append_name(page, row);
  if (marks.older[row] != no_row) append_rename_mark(page, text::renamed_from, marks.older[row]);
  if (marks.newer[row] != no_row) append_rename_mark(page, text::renamed_to, marks.newer[row]);
  html.append("</th>");
  const std::span<const std::int32_t> values = row_values(page.table, row);
  // Zero stands for no figure and is greyed. The test for an empty row comes first, because back()
  // needs an element.
  html.append(values.empty() || values.back() == 0 ? "<td class=\"new z\">" : "<td class=\"new\">");
  if (!values.empty()) append_number(html, values.back());
  html.append("</td><td>");
  append_sparkline(html, values);
  html.append("</td><td>");
  const RowChange& change = page.changes[row];
  // The percentage is left out here, as it has the next column to itself.
  append_change(html, change, false);
  html.append("</td><td>");
  if (change.known && change.percent_known) {
    // The colour follows the difference, not the rounded percentage: from 10000 to 9999 the text
    // is 0,0 %, but it is still marked as a fall.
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

void append_rows(Page& page, std::span<const Renaming> renamed) {
  std::string& html = page.html;
  const ReportTable& table = page.table;
  // Filled before any row is written, so that append_row finds both directions of a renaming by
  // index. If a row takes part in several, the last one met is the one marked.
  RenameMarks marks{std::vector<std::size_t>(row_count(table), no_row),
                    std::vector<std::size_t>(row_count(table), no_row)};
  for (const Renaming& renaming : renamed) {
    marks.older[renaming.later] = renaming.earlier;
    marks.newer[renaming.earlier] = renaming.later;
  }
  html.append("<section class=\"tbl\"><h2>");
  html.append(text::all_rows);
  html.append("</h2>\n<table class=\"head\">");
  append_colgroup(page);
  append_header_row(page);
  html.append("</table>\n");
  for (std::size_t row = 0; row < row_count(table); ++row) {
    // Opens a block at rows 0, 200, 400 and so on, first closing the one before it. The last block
    // is closed after the loop, so 450 rows make three blocks.
    if (row % rows_per_block == 0) {
      if (row > 0) html.append("</table></div>\n");
      html.append("<div class=\"rows\"><table>");
      append_colgroup(page);
      // On paper the header is repeated at the top of every page.
      html.append("<thead class=\"ph\">");
      append_header_row(page);
      html.append("</thead>\n");
    }
    append_row(page, marks, row);
  }
  if (row_count(table) > 0) html.append("</table></div>\n");
  html.append("</section>\n");
}

// The width of a column of values, in tenths of an em: the widest figure, or the longest piece
// of a label between the places where it may break, whichever is wider.
std::int64_t value_column_tenths(const Page& page) {
  // Both ends start at zero and both are measured, because a negative figure can be the wider one:
  // -1000 with its minus sign takes five characters, 999 takes three.
  std::int64_t smallest = 0;
  std::int64_t largest = 0;
  for (const std::int32_t value : page.table.values) {
    smallest = std::min<std::int64_t>(smallest, value);
    largest = std::max<std::int64_t>(largest, value);
  }
  std::string widest;
  append_number(widest, largest);
  std::size_t characters = characters_of(widest);
  widest.clear();
  append_number(widest, smallest);
  characters = std::max(characters, characters_of(widest));
  for (const std::string& label : page.labels) {
    std::size_t piece = 0;
    for (std::size_t i = 0; i < label.size(); ++i) {
      // Counts a character at its first byte, so the dash still belongs to the piece it ends; the
      // piece is reset at the dash's third byte.
      piece += (static_cast<unsigned char>(label[i]) & 0xC0) != 0x80;
      // After a space or a dash (U+2013) a heading may go on on the next line.
      const bool dash = i >= 2 && label.compare(i - 2, 3, "\xE2\x80\x93") == 0;
      if (label[i] == ' ' || dash) piece = 0;
      // A piece counts for ten characters at most, the length of a full date, so a long file name
      // used as a label does not widen the column. For 02.11–09.11.2026 the pieces are 6 and 10
      // characters.
      characters = std::max(characters, std::min<std::size_t>(piece, 10));
    }
  }
  // Six tenths of an em per character and one em on top: ten characters give 70, or 7.0em, and the
  // minimum of three gives 2.8em.
  return static_cast<std::int64_t>(std::max<std::size_t>(characters, 3)) * 6 + 10;
}

// The parts of the style sheet that depend on the table: the columns' widths, on screen and on
// paper, and the paper's orientation.
void append_table_style(Page& page) {
  std::string& html = page.html;
  const std::int64_t column = value_column_tenths(page);
  // One more than the number of periods, because the newest figures appear a second time near the
  // row's name.
  const std::int64_t columns = (page.table.periods + 1) * column;
  // A fixed layout takes the columns' widths only from a table as wide as all of them; the
  // header and every block of rows then line up, however many periods there are.
  html.append("col.cv{width:");
  append_tenths(html, column);
  html.append("em}\ntable{width:calc(");
  // 410 is the 24, 9 and 8 em of the name, change and percentage columns; the sparkline's 116
  // pixels are added apart because they are not in em. Keep these in step with the widths in
  // style_sheet.
  append_tenths(html, 410 + columns);
  html.append("em + 116px)}\n");
  // This sheet opens the print media block and leaves it open, so that the rules computed below
  // fall inside it.
  html.append(print_sheet);
  // 360 is the 16, 7, 7 and 6 em that print_sheet gives the four fixed columns. With columns of
  // 7em, two periods make 570 and stay upright, three make 640 and turn the page.
  const std::int64_t on_paper = 360 + columns;
  // At 9 pt an em is 3.175 mm; a page 186 mm wide (A4 or Letter upright, less the margins)
  // holds 58 of them, one on its side 255 mm.
  const bool on_its_side = on_paper > 585;
  html.append(".tbl table{width:");
  append_tenths(html, on_paper);
  html.append("em;font-size:min(9pt,calc(");
  // The table's width is in tenths of an em, so the page width is given in tenths of a millimetre.
  // Twelve periods of 7em make 1270, and 2550mm / 1270 shrinks the type to about 2 mm; a narrow
  // table keeps 9pt.
  html.append(on_its_side ? "2550mm / " : "1860mm / ");
  append_int(html, on_paper);
  html.append("))}\n");
  if (on_its_side) html.append(".tbl{page:wide}\n");
  // Closes the media block that print_sheet opened; the named page rule after it stands outside.
  html.append("}\n");
  if (on_its_side) html.append("@page wide{size:landscape}\n");
}

// Returns exactly one label per period, whatever was given, so that the rest of the page can look
// labels up by period index. A missing, empty or non-UTF-8 label is replaced by the period's
// number from 1.
std::vector<std::string> labels_for(const ReportTable& table, const std::vector<std::string>& given) {
  std::vector<std::string> labels(static_cast<std::size_t>(table.periods));
  for (std::size_t period = 0; period < labels.size(); ++period) {
    if (period < given.size() && !given[period].empty() && is_utf8_text(given[period])) {
      labels[period] = given[period];
    } else {
      labels[period] = std::to_string(period + 1);
    }
  }
  return labels;
}

void append_heading(Page& page, std::string_view table_name) {
  std::string& html = page.html;
  html.append("<h1>");
  html.append(text::title);
  append_escaped(html, table_name);
  html.append("</h1>\n<p class=\"note\">");
  html.append(text::rows_count);
  append_number(html, static_cast<std::int64_t>(row_count(page.table)));
  html.append(text::periods_count);
  append_number(html, page.table.periods);
  html.append(". ");
  html.append(text::explanation);
  html.append("</p>\n");
}

}  // namespace

RowChange row_change(std::span<const std::int32_t> values) {
  RowChange change;
  // The size serves as "not found yet", since no index can equal it.
  std::size_t first = values.size();
  std::size_t last = values.size();
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Gaps are skipped, so 0, 58, 0, 64 is compared from period index 1 to 3.
    if (values[i] == 0) continue;
    if (first == values.size()) first = i;
    last = i;
  }
  // An empty row, or one of zeros alone, returns before any index is used to read a value.
  if (first == values.size()) return change;
  change.any = true;
  change.first_period = first;
  change.last_period = last;
  change.first = values[first];
  change.last = values[last];
  // A single figure sets any and its period but leaves known unset, as there is nothing to compare
  // it with.
  if (first == last) return change;
  change.known = true;
  // Widened before subtracting, because the difference of two 32-bit figures may not fit in 32
  // bits.
  change.difference = std::int64_t{change.last} - change.first;
  change.percent_known = true;
  // The base cannot be zero, as zeros were skipped above. Taking its absolute value lets the
  // percentage keep the sign of the difference even when the first figure is negative.
  const std::int64_t base = change.first < 0 ? -std::int64_t{change.first} : change.first;
  // Rounded half away from zero.
  const std::int64_t scaled = change.difference * 1000;
  // Half the base is added away from zero because division truncates: 58 to 64 gives 6029 / 58 =
  // 103, or 10,3 %, and 80 to 77 gives -3040 / 80 = -38, from an exact -37.5.
  change.tenths_of_percent = (scaled + (scaled < 0 ? -base / 2 : base / 2)) / base;
  return change;
}

std::vector<RowKind> row_kinds(const ReportTable& table) {
  std::vector<RowKind> kinds(row_count(table));
  for (std::size_t row = 0; row < kinds.size(); ++row) {
    // Classifies the name as the table holds it, before any charset conversion.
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
  // -1 marks a number not met yet; otherwise the entry is an index into groups.
  group_of_number.fill(-1);
  std::vector<ChartGroup> groups;
  for (std::size_t row = 0; row < kinds.size(); ++row) {
    // Must come before the digits are read: the arithmetic below relies on a category or
    // subcategory name starting with two digits, and other rows promise nothing of the kind.
    if (kinds[row] == RowKind::other) continue;
    const std::string_view name = row_name(table, row);
    const int number = (name[0] - '0') * 10 + (name[1] - '0');
    if (group_of_number[static_cast<std::size_t>(number)] < 0) {
      // An index is stored rather than a pointer, because adding a group may move the vector's
      // elements. Groups end up in the order in which their numbers first appear.
      group_of_number[static_cast<std::size_t>(number)] = static_cast<int>(groups.size());
      groups.emplace_back();
    }
    ChartGroup& group = groups[static_cast<std::size_t>(group_of_number[static_cast<std::size_t>(number)])];
    group.rows.push_back(row);
    // A category row is entered in both lists; a group may also have subcategories alone, which
    // leaves categories empty.
    if (kinds[row] == RowKind::category) group.categories.push_back(row);
  }
  return groups;
}

void build_report_page(const ReportTable& table, std::string_view table_name, std::string& html,
                       const std::vector<std::string>& labels) {
  const std::size_t rows = row_count(table);
  // A rough estimate that spares repeated growth while appending; the string still grows if the
  // page turns out longer.
  html.reserve(html.size() + 4096 + table.name_bytes.size() * 6 +
               rows * (400 + static_cast<std::size_t>(table.periods) * 40));
  std::vector<RowKind> kinds = row_kinds(table);
  std::vector<std::string> page_labels = labels_for(table, labels);
  // The page refers to html rather than holding a copy, so appending through either name continues
  // the same text.
  Page page{table, {}, std::move(kinds), {}, std::move(page_labels), html};
  std::vector<std::string_view> raw_names(rows);
  for (std::size_t row = 0; row < rows; ++row) raw_names[row] = row_name(table, row);
  // All names are converted together, since one charset is chosen for the whole table: a single
  // name that is not UTF-8 changes how all are read.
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
  append_palette_style(html);
  // Needs the labels and the table's figures, as the column width is measured from both.
  append_table_style(page);
  html.append("</style>\n</head>\n<body>\n");
  append_heading(page, table_name);
  // An empty table closes the document here, so the parts below can count on at least one row.
  if (rows == 0) {
    html.append("<p class=\"note\">");
    html.append(text::empty_table);
    html.append("</p>\n</body>\n</html>\n");
    return;
  }
  const std::vector<ChartGroup> groups = chart_groups(table, page.kinds);
  // Comes after the changes are filled in, because it takes them as input along with the groups.
  const std::vector<Renaming> renamed = renamings(groups, page.changes);
  append_movers(page, renamed);
  append_charts(page, groups);
  append_rows(page, renamed);
  html.append("</body>\n</html>\n");
}

}  // namespace pricetrack::report
