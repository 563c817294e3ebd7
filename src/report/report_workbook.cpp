/*
 * Builds an Excel workbook in memory as a zip of XML parts: one sheet with the report table's
 * values and changes, one listing the files behind each period. The fixed parts go into the
 * archive first, then the two sheets, and the zip is finished last. Each sheet passes through a
 * SheetWriter, which gathers the XML of the rows along with the column widths and the row count.
 * The sheet's head needs those totals, so it is made after the rows although it stands before
 * them. Cells are placed by a running column, so every cell written or skipped must move it on by
 * one.
 */
#include "report/report_workbook.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "messages/messages.h"
#include "report/page_text.h"
#include "report/report_page.h"
#include "report/zip_writer.h"

namespace pricetrack::report {
namespace {

// Goes in front of every part. `styles_xml` and `content_types_xml` do not hold it, so
// build_report_workbook joins it to them.
constexpr std::string_view xml_declaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view main_namespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view relationships_namespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view package_relationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// The cell formats of styles.xml, in its order.
enum class CellStyle { plain, bold, percent, bold_percent, change, bold_change };

// A cell names its format by position in the cellXfs list, so the six xf entries must stay in the
// order of CellStyle, and their count must follow any addition. Formats 164 and 165 are the first
// numbers free for custom formats: a signed per cent with one decimal, and a signed whole number.
// The first two fills are ones Excel reserves, which is why gray125 is there though no cell format
// uses it.
constexpr std::string_view styles_xml =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"+0.0%;-0.0%;0.0%\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"+0;-0;0\"/></numFmts>"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"6\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" "
    "applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"165\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" "
    "applyNumberFormat=\"1\"/>"
    "</cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// Each part outside the two defaults is listed by its path in the archive. Another sheet needs an
// entry here, a relationship in workbook_rels_xml, a sheet element in workbook_xml and the member
// itself, all agreeing.
constexpr std::string_view content_types_xml =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet2.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

// The arguments are put in unescaped, so they must be plain text without quotes or ampersands.
// `type` is only the last segment of the type's address, and `target` is relative to the folder of
// the part that owns the relationships: "worksheets/sheet1.xml" is found under xl/.
std::string relationship(std::string_view id, std::string_view type, std::string_view target) {
  return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(relationships_namespace) +
         "/" + std::string(type) + "\" Target=\"" + std::string(target) + "\"/>";
}

std::string package_rels_xml() {
  return std::string(xml_declaration) + "<Relationships xmlns=\"" + std::string(package_relationships) +
         "\">" + relationship("rId1", "officeDocument", "xl/workbook.xml") + "</Relationships>";
}

// rId1 and rId2 are the ids workbook_xml gives its sheets; changing one here without the other
// would leave a sheet without its part.
std::string workbook_rels_xml() {
  return std::string(xml_declaration) + "<Relationships xmlns=\"" + std::string(package_relationships) +
         "\">" + relationship("rId1", "worksheet", "worksheets/sheet1.xml") +
         relationship("rId2", "worksheet", "worksheets/sheet2.xml") +
         relationship("rId3", "styles", "styles.xml") + "</Relationships>";
}

std::string workbook_xml() {
  std::string xml(xml_declaration);
  xml += "<workbook xmlns=\"" + std::string(main_namespace) + "\" xmlns:r=\"" +
         std::string(relationships_namespace) + "\"><bookViews><workbookView/></bookViews><sheets>";
  // The sheet names are not escaped here, so the messages must be fit for an XML attribute as they
  // stand.
  xml += "<sheet name=\"" + std::string(msg::workbook::values_sheet) + "\" sheetId=\"1\" r:id=\"rId1\"/>";
  xml += "<sheet name=\"" + std::string(msg::workbook::periods_sheet) + "\" sheetId=\"2\" r:id=\"rId2\"/>";
  xml += "</sheets></workbook>";
  return xml;
}

// Characters as a spreadsheet counts them for a column's width.
std::size_t characters_in(std::string_view utf8) {
  // Counts the bytes that do not continue a UTF-8 character, those whose top two bits are not 10.
  // "é" is the bytes C3 A9: only C3 counts, so its width is 1.
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// A sheet written row by row: cells in order, each row's outline level and every column's
// width taken from what went into it.
struct SheetWriter {
  // The XML of the rows alone; sheet_head and `sheet_tail` supply what goes around it.
  std::string rows;
  std::vector<std::size_t> widths;         // in characters, per column
  // Kept from row to row, so that column_letters runs once per column and not once per cell.
  std::vector<std::string> letters;        // of each column used so far
  std::size_t row = 0;                     // 1-based number of the open row
  std::size_t column = 0;                  // the next cell's column
  // The digits of `row`, without a terminating zero; 24 bytes hold the 20 digits of the largest
  // 64-bit number.
  char row_number[24] = {};
  std::size_t row_number_size = 0;
};

// The row must be closed with close_row before the next one is opened. Level 0 is the default of
// the format and is left out.
void open_row(SheetWriter& sheet, int outline_level) {
  ++sheet.row;
  sheet.column = 0;
  // Every cell repeats the row number in its reference, so the digits are made once here.
  sheet.row_number_size = static_cast<std::size_t>(
      std::to_chars(sheet.row_number, sheet.row_number + sizeof sheet.row_number, sheet.row).ptr - sheet.row_number);
  sheet.rows += "<row r=\"";
  sheet.rows.append(sheet.row_number, sheet.row_number_size);
  sheet.rows += "\"";
  if (outline_level > 0) {
    sheet.rows += " outlineLevel=\"";
    append_int(sheet.rows, outline_level);
    sheet.rows += "\"";
  }
  sheet.rows += ">";
}

void close_row(SheetWriter& sheet) { sheet.rows += "</row>"; }

// Belongs before the step to the next column, because it notes the width for the current one.
// Columns skipped on the way there get width 0, which sheet_head raises to its minimum.
void note_width(SheetWriter& sheet, std::size_t characters) {
  if (sheet.widths.size() <= sheet.column) sheet.widths.resize(sheet.column + 1, 0);
  sheet.widths[sheet.column] = std::max(sheet.widths[sheet.column], characters);
}

// Leaves the cell element open and the column where it is: the caller writes the content, closes
// the cell and moves on.
void start_cell(SheetWriter& sheet, CellStyle style, std::string_view type) {
  while (sheet.letters.size() <= sheet.column) sheet.letters.push_back(column_letters(sheet.letters.size()));
  sheet.rows += "<c r=\"";
  sheet.rows += sheet.letters[sheet.column];
  sheet.rows.append(sheet.row_number, sheet.row_number_size);
  sheet.rows += "\"";
  if (style != CellStyle::plain) {
    sheet.rows += " s=\"";
    // The enum's value is the index into the cellXfs list of `styles_xml`.
    append_int(sheet.rows, static_cast<int>(style));
    sheet.rows += "\"";
  }
  if (!type.empty()) {
    sheet.rows += " t=\"";
    sheet.rows += type;
    sheet.rows += "\"";
  }
  sheet.rows += ">";
}

// XML has no place for U+FFFE and U+FFFF, which well-formed UTF-8 may hold: they are shown as
// U+FFFD, as the page shows control characters.
void append_xml_text(std::string& xml, std::string_view utf8) {
  // Only the text added by this call is searched, not the rows already gathered.
  const std::size_t start = xml.size();
  append_escaped(xml, utf8);
  // U+FFFE and U+FFFF are EF BF BE and EF BF BF, and U+FFFD is EF BF BD. Changing the last byte is
  // enough, so the length stays the same and positions stay valid.
  for (std::size_t at = xml.find("\xEF\xBF", start); at != std::string::npos; at = xml.find("\xEF\xBF", at + 3)) {
    if (at + 2 < xml.size() && (xml[at + 2] == '\xBE' || xml[at + 2] == '\xBF')) xml[at + 2] = '\xBD';
  }
}

void text_cell(SheetWriter& sheet, std::string_view utf8, CellStyle style = CellStyle::plain) {
  // Empty text writes no cell but still takes up its column, so the cells after it stay under
  // their headings.
  if (!utf8.empty()) {
    // An inline string keeps the text in the cell itself, so the workbook needs no part for shared
    // strings.
    start_cell(sheet, style, "inlineStr");
    // Without the space attribute, spaces at the ends of a name could be dropped on reading.
    sheet.rows += "<is><t xml:space=\"preserve\">";
    append_xml_text(sheet.rows, utf8);
    sheet.rows += "</t></is></c>";
    note_width(sheet, characters_in(utf8));
  }
  ++sheet.column;
}

// `text` is the number as XML writes it: digits, a minus sign, a decimal point; at most 32 bytes.
// A table holds a cell like this for nearly every value, so each is put together on the stack
// and added to the sheet at once.
void number_cell(SheetWriter& sheet, std::string_view text, CellStyle style, std::size_t shown_width) {
  while (sheet.letters.size() <= sheet.column) sheet.letters.push_back(column_letters(sheet.letters.size()));
  // The longest cell takes 80 bytes: 6 to open it, 3 letters, 20 row digits, 6 for the style, 5
  // before the value, 32 of value and 8 to close. `put` does not check the size, so a longer piece
  // needs this sum made again.
  char cell[128];
  std::size_t size = 0;
  const auto put = [&cell, &size](std::string_view part) {
    std::memcpy(cell + size, part.data(), part.size());
    size += part.size();
  };
  put("<c r=\"");
  put(sheet.letters[sheet.column]);  // at most 3 letters: a sheet has 16,384 columns
  put(std::string_view(sheet.row_number, sheet.row_number_size));
  // The quote that ends the reference comes with the next piece: either the style attribute or the
  // start of the value.
  if (style != CellStyle::plain) {
    put("\" s=\"");
    // One digit is enough while CellStyle has at most ten values.
    cell[size++] = static_cast<char>('0' + static_cast<int>(style));
  }
  put("\"><v>");
  // The cut keeps the buffer's bound; a number longer than 32 bytes would lose its last digits.
  put(text.substr(0, 32));
  put("</v></c>");
  sheet.rows.append(cell, size);
  note_width(sheet, shown_width);
  ++sheet.column;
}

void skip_cell(SheetWriter& sheet) { ++sheet.column; }

// A change in tenths of a per cent as the fraction a percent format shows: -30 is "-0.03".
std::string fraction_of_tenths(std::int64_t tenths) {
  // Negated as unsigned, because the smallest 64-bit value has no positive counterpart.
  const std::uint64_t magnitude = tenths < 0 ? 0 - static_cast<std::uint64_t>(tenths) : static_cast<std::uint64_t>(tenths);
  char text[32];
  // A thousand tenths of a per cent make 1, so 1255 becomes 1 and 255, "1.255", which the format
  // shows as +125.5%. The padding to three digits matters: 5 must give "0.005", not "0.5". The
  // sign is written apart, since a whole part of 0 could not carry it.
  std::snprintf(text, sizeof text, "%s%llu.%03llu", tenths < 0 ? "-" : "",
                static_cast<unsigned long long>(magnitude / 1000),
                static_cast<unsigned long long>(magnitude % 1000));
  return text;
}

// What stands before the rows of a sheet; `sheet_tail` after them.
std::string sheet_head(const SheetWriter& sheet, bool freeze_names, int outline_levels) {
  std::string xml(xml_declaration);
  xml += "<worksheet xmlns=\"" + std::string(main_namespace) + "\" xmlns:r=\"" +
         std::string(relationships_namespace) + "\">";
  // The category row stands above its subcategories, so a fold keeps it in view.
  if (outline_levels > 0) xml += "<sheetPr><outlinePr summaryBelow=\"0\"/></sheetPr>";
  // At least one column and one row, so that an empty sheet gives A1:A1 and `columns - 1` does not
  // wrap round. Three columns and ten rows give A1:C10.
  const std::size_t columns = std::max<std::size_t>(sheet.widths.size(), 1);
  xml += "<dimension ref=\"A1:" + column_letters(columns - 1) + std::to_string(std::max<std::size_t>(sheet.row, 1)) + "\"/>";
  xml += "<sheetViews><sheetView workbookViewId=\"0\">";
  // Either the heading row and the name column stay in view, or the heading row alone. The pane's
  // first free cell and the selection must match the split.
  if (freeze_names) {
    xml += "<pane xSplit=\"1\" ySplit=\"1\" topLeftCell=\"B2\" activePane=\"bottomRight\" state=\"frozen\"/>"
           "<selection pane=\"topRight\"/><selection pane=\"bottomLeft\"/>"
           "<selection pane=\"bottomRight\" activeCell=\"B2\" sqref=\"B2\"/>";
  } else {
    xml += "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
           "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/>";
  }
  xml += "</sheetView></sheetViews>";
  xml += "<sheetFormatPr defaultRowHeight=\"15\"";
  if (outline_levels > 0) xml += " outlineLevelRow=\"" + std::to_string(outline_levels) + "\"";
  xml += "/>";
  // A list of columns holds at least one.
  if (!sheet.widths.empty()) xml += "<cols>";
  // Noted widths of 3, 20 and 200 characters become 6, 22 and 80. Columns are numbered from 1 in
  // the file.
  for (std::size_t column = 0; column < sheet.widths.size(); ++column) {
    // A little room beyond the widest text, and never so wide that one name fills the screen.
    const std::size_t width = std::clamp<std::size_t>(sheet.widths[column] + 2, 6, 80);
    const std::string number = std::to_string(column + 1);
    xml += "<col min=\"" + number + "\" max=\"" + number + "\" width=\"" + std::to_string(width) +
           "\" customWidth=\"1\"/>";
  }
  if (!sheet.widths.empty()) xml += "</cols>";
  // Left open for the rows; `sheet_tail` closes it.
  xml += "<sheetData>";
  return xml;
}

constexpr std::string_view sheet_tail = "</sheetData></worksheet>";

// Call this once all rows are closed: the head takes its dimensions and widths from the finished
// sheet. The rows are handed over as a piece of their own, so this large text is not joined to the
// head first.
void add_sheet(ZipArchive& archive, std::string_view name, const SheetWriter& sheet, bool freeze_names,
               int outline_levels) {
  const std::string head = sheet_head(sheet, freeze_names, outline_levels);
  const std::string_view pieces[] = {head, sheet.rows, sheet_tail};
  add_zip_member(archive, name, pieces);
}

// Sets the order of columns that values_row follows: name, periods, change, per cent. `periods`
// must have as many entries as the table has values in a row, or the last two headings stand over
// the wrong cells.
void values_header(SheetWriter& sheet, std::span<const Period> periods) {
  open_row(sheet, 0);
  text_cell(sheet, msg::page::name_column, CellStyle::bold);
  for (const Period& period : periods) text_cell(sheet, period.label, CellStyle::bold);
  text_cell(sheet, msg::page::change_column, CellStyle::bold);
  text_cell(sheet, msg::page::percent_column, CellStyle::bold);
  close_row(sheet);
}

// A category is bold at level 0, and a subcategory is plain at level 1, so it folds under the
// category row above it. Other rows are plain and do not fold.
void values_row(SheetWriter& sheet, std::string_view name, RowKind kind, std::span<const std::int32_t> values) {
  const bool bold = kind == RowKind::category;
  open_row(sheet, kind == RowKind::subcategory ? 1 : 0);
  text_cell(sheet, name, bold ? CellStyle::bold : CellStyle::plain);
  for (const std::int32_t value : values) {
    // A 0 is no figure for that period, as on the page: the cell stays empty.
    if (value == 0) {
      // The column still moves on: the values 5, 0, 7 go into B and D, with C left out.
      skip_cell(sheet);
      continue;
    }
    // The longest 32-bit value, -2147483648, takes 11 characters.
    char digits[16];
    const std::size_t size = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    number_cell(sheet, std::string_view(digits, size), bold ? CellStyle::bold : CellStyle::plain, size);
  }
  const RowChange change = row_change(values);
  // Without two figures there is no change to show. These cells are the last of the row, so they
  // need no skipping.
  if (change.known) {
    const std::string difference = std::to_string(change.difference);
    // One more character for the plus sign that the cell format adds: 25 is shown as +25.
    number_cell(sheet, difference, bold ? CellStyle::bold_change : CellStyle::change, difference.size() + 1);
    // The width is that of the text as shown, not of the fraction stored; 8 characters hold
    // +1234.5%.
    number_cell(sheet, fraction_of_tenths(change.tenths_of_percent),
                bold ? CellStyle::bold_percent : CellStyle::percent, 8);
  }
  close_row(sheet);
}

// `room` lends its memory to the rows and gets it back at the end. What it held is lost, and
// afterwards it holds row XML that the caller must replace.
void add_values_sheet(ZipArchive& archive, const ReportTable& table, std::span<const Period> periods,
                      std::string& room) {
  const std::size_t rows = row_count(table);
  // These are views into the table's name bytes, so the table must stay unchanged while they are
  // in use.
  std::vector<std::string_view> raw_names(rows);
  for (std::size_t row = 0; row < rows; ++row) raw_names[row] = row_name(table, row);
  Utf8Names names;
  convert_names(raw_names, names);
  const std::vector<RowKind> kinds = row_kinds(table);
  // True becomes 1: there is one level of folding when the table has a subcategory, else none.
  const int outline_levels =
      std::any_of(kinds.begin(), kinds.end(), [](RowKind kind) { return kind == RowKind::subcategory; });

  SheetWriter sheet;
  room.clear();
  sheet.rows.swap(room);
  // About the bytes of a cell for each value, so that the text is not copied as it grows.
  sheet.rows.reserve(row_count(table) * (static_cast<std::size_t>(table.periods) * 24 + 128));
  values_header(sheet, periods);
  for (std::size_t row = 0; row < rows; ++row) {
    // A row beyond the converted names gets an empty name, which leaves its first cell out and the
    // values in place.
    values_row(sheet, row < names.names.size() ? names.names[row] : std::string_view(), kinds[row],
               row_values(table, row));
  }
  // Deflated, the rows take a fraction of their size: the archive is given that room at once.
  archive.bytes.reserve(archive.bytes.size() + sheet.rows.size() / 4);
  add_sheet(archive, "xl/worksheets/sheet1.xml", sheet, true, outline_levels);
  room.swap(sheet.rows);
}

// A period with three sources takes three rows, and one without sources still gets a row with its
// label and average file.
void add_periods_sheet(ZipArchive& archive, std::span<const Period> periods) {
  SheetWriter sheet;
  open_row(sheet, 0);
  for (const std::string_view heading : {msg::workbook::period_column, msg::workbook::average_file_column,
                                         msg::workbook::count_file_column, msg::workbook::price_list_column,
                                         msg::workbook::list_date_column}) {
    text_cell(sheet, heading, CellStyle::bold);
  }
  close_row(sheet);
  for (const Period& period : periods) {
    // One row for each count file behind the period; the label and the average file on the first.
    const std::size_t lines = std::max<std::size_t>(period.sources.size(), 1);
    for (std::size_t line = 0; line < lines; ++line) {
      open_row(sheet, 0);
      // On later lines the empty text only moves the column on, so the count file stays in the
      // third column.
      text_cell(sheet, line == 0 ? std::string_view(period.label) : std::string_view());
      text_cell(sheet, line == 0 ? std::string_view(period.average_file) : std::string_view());
      if (line < period.sources.size()) {
        const PeriodSource& source = period.sources[line];
        text_cell(sheet, source.count_file);
        text_cell(sheet, source.price_list);
        text_cell(sheet, source.list_date);
      }
      close_row(sheet);
    }
  }
  add_sheet(archive, "xl/worksheets/sheet2.xml", sheet, false, 0);
}

}  // namespace

// Letters count without a zero, A to Z standing for 1 to 26, hence the `rest - 1` in both places.
// Column 27 starts with 28: 27 % 26 is 1, a B, and 27 / 26 leaves 1, an A put in front, so "AB".
// Column 25 is "Z" and 26 is "AA".
std::string column_letters(std::size_t column) {
  std::string letters;
  for (std::size_t rest = column + 1; rest > 0; rest = (rest - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (rest - 1) % 26));
  }
  return letters;
}

// `xlsx` is replaced, not appended to. It also serves as working memory for the values sheet, so
// after an exception it may hold its old bytes, nothing or loose sheet XML, and must not be used
// as a workbook.
void build_report_workbook(const ReportTable& table, std::span<const Period> periods, std::string& xlsx) {
  ZipArchive archive;
  try {
    add_zip_member(archive, "[Content_Types].xml", std::string(xml_declaration) + std::string(content_types_xml));
    add_zip_member(archive, "_rels/.rels", package_rels_xml());
    add_zip_member(archive, "xl/workbook.xml", workbook_xml());
    add_zip_member(archive, "xl/_rels/workbook.xml.rels", workbook_rels_xml());
    add_zip_member(archive, "xl/styles.xml", std::string(xml_declaration) + std::string(styles_xml));
    add_values_sheet(archive, table, periods, xlsx);
    add_periods_sheet(archive, periods);
    // Comes after the last member, as a zip's directory stands behind the members it lists.
    finish_zip(archive, workbook_mark);
  } catch (const std::length_error&) {
    // A table this large does not fit in memory twice over either.
    throw std::bad_alloc();
  }
  xlsx = std::move(archive.bytes);
}

}  // namespace pricetrack::report
