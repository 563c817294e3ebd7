// The OpenDocument spreadsheet: its sheets (tables) in content.xml, hidden by their table
// style, and each table's rows and cells, with the repeat counts of both expanded only where
// they repeat a value: the empty rows and cells that fill a sheet to its end cost nothing.
#include <algorithm>
#include <charconv>

#include "workbook/workbook_parts.h"

namespace pricetrack::workbook {
namespace {

// All tables share this one part, so listing the sheets and every scan of a sheet each read it
// from its beginning.
constexpr std::string_view content_part = "content.xml";

// A missing, unreadable or zero count gives 1, so an element stands for at least itself and
// `number + repeat - 1` in `read_row` cannot fall below the row's own number.
std::uint64_t repeat_count(const XmlReader& xml, std::string_view attribute) {
  std::uint64_t count = 1;
  if (const std::string_view* value = xml_attribute(xml, attribute)) {
    if (!read_unsigned(*value, count) || count == 0) count = 1;
  }
  return count;
}

// The names of the table styles that hide their table (table:display="false").
WorkbookStatus read_hidden_table_styles(Workbook& workbook, ZipEntryReader& entry, XmlReader& xml,
                                        std::vector<std::string>& hiding) {
  // The name of the style opened last. The display flag sits on a child element that does not
  // carry the name, so it has to be remembered until then.
  std::string style;
  for (;;) {
    if (WorkbookStatus status = next_part_event(workbook, entry, xml); status != WorkbookStatus::ok) return status;
    if (xml.event == XmlEvent::finished) return WorkbookStatus::ok;
    if (xml.event == XmlEvent::end && xml.name == "automatic-styles") return WorkbookStatus::ok;
    if (xml.event != XmlEvent::start) continue;
    if (xml.name == "style") {
      const std::string_view* name = xml_attribute(xml, "name");
      // A style without a name clears the one before it, or its display flag would be charged to
      // the wrong style.
      style = name != nullptr ? std::string(*name) : std::string();
    } else if (xml.name == "table-properties") {
      const std::string_view* display = xml_attribute(xml, "display");
      if (display != nullptr && *display == "false" && !style.empty()) hiding.push_back(style);
    } else if (xml.name == "body") {
      // The tables follow inside the body, so the search for styles must stop here and leave them
      // to `open_ods`.
      return WorkbookStatus::ok;
    }
  }
}

// Time values are written as durations: PT13H30M00S.
bool duration_fraction(std::string_view text, double& fraction) {
  // Only hours, minutes and seconds are accepted: a duration with days, such as P1DT2H, fails at
  // this prefix. "PT" alone is a duration of zero.
  if (text.substr(0, 2) != "PT") return false;
  text.remove_prefix(2);
  double seconds = 0;
  while (!text.empty()) {
    double amount = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), amount);
    // An amount with no unit after it is refused, which also makes sure that `end` points at a
    // character when it is read below.
    if (error != std::errc() || end == text.data() + text.size()) return false;
    const char unit = *end;
    seconds += amount * (unit == 'H' ? 3600 : unit == 'M' ? 60 : unit == 'S' ? 1 : 0);
    if (unit != 'H' && unit != 'M' && unit != 'S') return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  }
  // PT13H30M00S adds up to 46800 + 1800 = 48600 seconds, which is 0.5625 of a day.
  fraction = seconds / 86400.0;
  return true;
}

// The text of one paragraph-like element (text:p, text:span, text:a, …) into `text`.
WorkbookStatus read_paragraph(SheetScan& scan, std::string& text) {
  XmlReader& xml = scan.xml;
  // The depth of the opening tag identifies the matching end tag, since spans and links nested in
  // the paragraph produce end events too.
  const std::uint32_t depth = xml.depth;
  if (xml.self_closing) {
    // A self-closing element also yields an end event; taking it here leaves the reader past the
    // element on both paths.
    next_part_event(*scan.workbook, scan.entry, xml);
    return WorkbookStatus::ok;
  }
  for (;;) {
    if (WorkbookStatus status = next_part_event(*scan.workbook, scan.entry, xml); status != WorkbookStatus::ok) return status;
    if (xml.event == XmlEvent::end && xml.depth == depth) return WorkbookStatus::ok;
    if (xml.event == XmlEvent::finished) return WorkbookStatus::xml_broken;
    if (xml.event == XmlEvent::text) {
      // Spans and links have no branch of their own: the loop simply enters them, so their text
      // joins the paragraph's in document order.
      text.append(xml.text);
    } else if (xml.event == XmlEvent::start) {
      if (xml.name == "s") {
        // Runs of spaces are written as an element with a count, so c="3" adds three. The cap of
        // 65536 keeps a single element from filling memory.
        text.append(std::min<std::uint64_t>(repeat_count(xml, "c"), 1u << 16), ' ');
      } else if (xml.name == "tab") {
        text.push_back('\t');
      } else if (xml.name == "line-break") {
        text.push_back('\n');
      } else if (xml.name == "note" || xml.name == "annotation" || xml.name == "frame") {
        // Notes, comments and frames may hold paragraphs of their own, which would otherwise run
        // into the cell's text.
        if (skip_xml_element(xml) != XmlStatus::ok) {
          return xml_problem(*scan.workbook, scan.entry, xml.status, content_part);
        }
      }
    }
  }
}

// What the attributes of a cell's start tag tell. With `text_from_paragraphs` set, the text is
// still to be collected from the elements inside the cell.
struct OdsCell {
  CellKind kind = CellKind::empty;
  double number = 0;
  bool text_from_paragraphs = false;
};

// Reads only the attributes of the current start tag, so it must be called before the next event
// is fetched. A cell without a type, or whose number, date or time cannot be read, stays empty.
OdsCell cell_value(const XmlReader& xml) {
  OdsCell cell;
  const std::string_view* type = xml_attribute(xml, "value-type");
  if (type == nullptr) return cell;
  // A formula's error is kept as a number with its text beside it (calcext:value-type).
  for (const XmlAttribute& attribute : xml.attributes) {
    // The attributes are gone through one by one because two of them can share the name value-type
    // under different prefixes, and a lookup by name returns just one.
    if (attribute.name == "value-type" && attribute.value == "error") {
      cell.kind = CellKind::error;
      cell.text_from_paragraphs = true;
      return cell;
    }
  }
  const std::string_view* value = xml_attribute(xml, "value");
  auto number_of = [&](const std::string_view* text, CellKind kind) {
    if (text == nullptr) return;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), cell.number);
    // The number must fill the whole attribute: "12.5" is taken, while "12.5x" leaves the cell
    // empty.
    if (error == std::errc() && end == text->data() + text->size()) cell.kind = kind;
  };
  if (*type == "float" || *type == "currency") {
    number_of(value, CellKind::number);
  } else if (*type == "percentage") {
    number_of(value, CellKind::percent);
  } else if (*type == "boolean") {
    const std::string_view* truth = xml_attribute(xml, "boolean-value");
    cell.kind = CellKind::boolean;
    // A boolean cell without its value attribute counts as FALSE.
    cell.number = truth != nullptr && *truth == "true" ? 1 : 0;
  } else if (*type == "date") {
    const std::string_view* date = xml_attribute(xml, "date-value");
    // The serial is in the 1900 system, which is the default of `Workbook::dates`, and `open_ods`
    // does not change that field.
    if (date != nullptr && iso_date_serial(*date, cell.number)) cell.kind = CellKind::date;
  } else if (*type == "time") {
    const std::string_view* time = xml_attribute(xml, "time-value");
    if (time != nullptr && duration_fraction(*time, cell.number)) cell.kind = CellKind::time;
  } else {
    // Any other type, "string" among them, is text.
    cell.kind = CellKind::text;
    cell.text_from_paragraphs = true;
  }
  return cell;
}

// Reads the cell whose start tag is current; its paragraphs are joined by line breaks.
WorkbookStatus read_cell(SheetScan& scan, SheetRow& row, std::uint64_t& column) {
  Workbook& workbook = *scan.workbook;
  XmlReader& xml = scan.xml;
  // A covered cell lies under a merged neighbour. Its own value is dropped, but it still takes up
  // its columns, so the cells after it keep their places.
  const bool covered = xml.name == "covered-table-cell";
  const std::uint64_t repeat = repeat_count(xml, "number-columns-repeated");
  // Has to come before the loop below, which moves the reader on from the start tag that holds the
  // attributes.
  OdsCell cell = covered ? OdsCell{} : cell_value(xml);
  std::string_view string_value;
  if (const std::string_view* text = xml_attribute(xml, "string-value")) string_value = *text;
  scan.cell_text.clear();
  bool had_paragraph = false;
  if (!xml.self_closing) {
    const std::uint32_t depth = xml.depth;
    for (;;) {
      if (WorkbookStatus status = next_part_event(workbook, scan.entry, xml); status != WorkbookStatus::ok) return status;
      if (xml.event == XmlEvent::end && xml.depth == depth) break;
      if (xml.event == XmlEvent::finished) return WorkbookStatus::xml_broken;
      if (xml.event != XmlEvent::start) continue;
      if (xml.name == "p" || xml.name == "h") {
        if (had_paragraph) scan.cell_text.push_back('\n');
        had_paragraph = true;
        if (WorkbookStatus status = read_paragraph(scan, scan.cell_text); status != WorkbookStatus::ok) return status;
      } else if (skip_xml_element(xml) != XmlStatus::ok) {
        return xml_problem(workbook, scan.entry, xml.status, content_part);
      }
    }
  } else {
    next_part_event(workbook, scan.entry, xml);  // its end event
  }
  if (cell.text_from_paragraphs && !had_paragraph && !string_value.empty()) scan.cell_text = string_value;
  // A text cell with no characters holds nothing, so a long run of such cells adds nothing to the
  // row.
  const bool holds = cell.kind != CellKind::empty && !(cell.text_from_paragraphs && scan.cell_text.empty());
  if (holds) {
    // Checked only for cells that hold something: empty filler may run past the last column
    // without making the sheet too wide.
    if (column + repeat > max_sheet_columns) return WorkbookStatus::too_many_columns;
    for (std::uint64_t i = 0; i < repeat; ++i) {
      CellValue value;
      value.column = static_cast<std::uint32_t>(column + i);
      value.kind = cell.kind;
      value.number = cell.number;
      row.cells.push_back(value);
      // The start is taken before the text is appended. Each repeated cell gets a copy of its own,
      // because `settle_row_texts` ends a text where the next one starts; numbers, dates and the
      // like get npos.
      row.text_starts.push_back(cell.text_from_paragraphs ? row.texts.size() : std::string::npos);
      if (cell.text_from_paragraphs) row.texts.append(scan.cell_text);
    }
  }
  // Empty cells move the column on as well: after an empty cell repeated three times, the next
  // value lands in column 3.
  column = std::min<std::uint64_t>(column + repeat, std::uint64_t{1} << 40);
  return WorkbookStatus::ok;
}

WorkbookStatus read_row(SheetScan& scan, SheetRow& row) {
  Workbook& workbook = *scan.workbook;
  XmlReader& xml = scan.xml;
  const std::uint64_t repeat = repeat_count(xml, "number-rows-repeated");
  // `last_row` starts at -1, so the first row gets number 0. After a row that stands for rows 0 to
  // 4, the next one gets 5.
  const auto number = static_cast<std::uint64_t>(scan.last_row + 1);
  row.cells.clear();
  row.texts.clear();
  row.text_starts.clear();
  if (!xml.self_closing) {
    const std::uint32_t depth = xml.depth;
    std::uint64_t column = 0;
    for (;;) {
      if (WorkbookStatus status = next_part_event(workbook, scan.entry, xml); status != WorkbookStatus::ok) return status;
      if (xml.event == XmlEvent::end && xml.depth == depth) break;
      if (xml.event == XmlEvent::finished) return WorkbookStatus::xml_broken;
      if (xml.event != XmlEvent::start) continue;
      if (xml.name == "table-cell" || xml.name == "covered-table-cell") {
        if (WorkbookStatus status = read_cell(scan, row, column); status != WorkbookStatus::ok) return status;
      } else if (skip_xml_element(xml) != XmlStatus::ok) {
        return xml_problem(workbook, scan.entry, xml.status, content_part);
      }
    }
  } else {
    next_part_event(workbook, scan.entry, xml);
  }
  // Rows past the last that may hold a value are only counted, however many they are.
  scan.last_row = static_cast<std::int64_t>(std::min<std::uint64_t>(number + repeat - 1, std::uint64_t{1} << 40));
  // An empty row leaves `row.row` and `row.repeat` as they were; `next_ods_row` sees that there
  // are no cells and reads on.
  if (row.cells.empty()) return WorkbookStatus::ok;
  // The limit is applied only to rows with cells, since the empty rows that fill a sheet to its
  // end may reach beyond it.
  if (number + repeat > max_sheet_rows) return WorkbookStatus::too_many_rows;
  row.row = static_cast<std::uint32_t>(number);
  row.repeat = static_cast<std::uint32_t>(repeat);
  // The texts of the row are complete now, so views into them can be taken; they hold until the
  // next row clears `row.texts`.
  settle_row_texts(row);
  return WorkbookStatus::ok;
}

void note_hidden_columns(SheetScan& scan, const XmlReader& xml, std::uint64_t& column) {
  const std::uint64_t repeat = repeat_count(xml, "number-columns-repeated");
  const std::string_view* visibility = xml_attribute(xml, "visibility");
  if (visibility != nullptr && *visibility != "visible") {
    // Only columns A to F are kept. A hidden run of ten that starts at column 4 notes columns 4
    // and 5.
    for (std::uint64_t c = column; c < column + repeat && c < 6; ++c) {
      scan.hidden_columns.push_back(static_cast<std::uint32_t>(c));
    }
  }
  // Visible columns are counted too, since a column's place follows only from the repeat counts
  // before it.
  column = std::min<std::uint64_t>(column + repeat, std::uint64_t{1} << 40);
}

}  // namespace

// Goes through the part once: the automatic styles come ahead of the body, so `hiding` is complete
// by the time the first table asks for its style.
WorkbookStatus open_ods(Workbook& workbook) {
  ZipEntryReader entry;
  XmlReader xml;
  if (WorkbookStatus status = start_part(workbook, content_part, entry, xml); status != WorkbookStatus::ok) return status;
  std::vector<std::string> hiding;
  for (;;) {
    if (WorkbookStatus status = next_part_event(workbook, entry, xml); status != WorkbookStatus::ok) return status;
    if (xml.event == XmlEvent::finished) return WorkbookStatus::ok;
    if (xml.event != XmlEvent::start) continue;
    if (xml.name == "automatic-styles") {
      if (WorkbookStatus status = read_hidden_table_styles(workbook, entry, xml, hiding); status != WorkbookStatus::ok) {
        return status;
      }
    } else if (xml.name == "table") {
      WorkbookSheet sheet;
      if (const std::string_view* name = xml_attribute(xml, "name")) sheet.name = *name;
      if (const std::string_view* style = xml_attribute(xml, "style-name")) {
        sheet.hidden = std::find(hiding.begin(), hiding.end(), *style) != hiding.end();
      }
      workbook.sheets.push_back(std::move(sheet));
      // Skipping the content keeps tables nested in a cell out of the list. `next_ods_row` counts
      // tables in the same way, so an index into `workbook.sheets` finds the same table there.
      if (skip_xml_element(xml) != XmlStatus::ok) return xml_problem(workbook, entry, xml.status, content_part);
    }
  }
}

WorkbookStatus start_ods_scan(SheetScan& scan) {
  return start_part(*scan.workbook, content_part, scan.entry, scan.xml);
}

WorkbookStatus next_ods_row(SheetScan& scan, SheetRow& row, bool& finished) {
  Workbook& workbook = *scan.workbook;
  XmlReader& xml = scan.xml;
  finished = false;
  // Columns are declared ahead of the rows, so the call that returns the first row has already met
  // them, and counting from zero in each call does no harm.
  std::uint64_t column = 0;
  while (!scan.finished) {
    if (WorkbookStatus status = next_part_event(workbook, scan.entry, xml); status != WorkbookStatus::ok) return status;
    if (xml.event == XmlEvent::finished) {
      scan.finished = true;
      break;
    }
    // A depth of 0 means that the sheet's table has not been entered yet, so end tags before it
    // are ignored.
    if (xml.event == XmlEvent::end && scan.ods_depth != 0 && xml.depth == scan.ods_depth) {
      scan.finished = true;  // the end of the sheet's table
      break;
    }
    if (xml.event != XmlEvent::start) continue;
    if (scan.ods_depth == 0) {
      if (xml.name != "table") continue;
      // For sheet 2, the tables counted 0 and 1 are skipped whole and the third is entered. An
      // index beyond the last table runs to the end of the part and gives no rows.
      if (scan.ods_table++ == scan.sheet) {
        scan.ods_depth = xml.depth;
      } else if (skip_xml_element(xml) != XmlStatus::ok) {
        return xml_problem(workbook, scan.entry, xml.status, content_part);
      }
      continue;
    }
    // Elements that group rows are not skipped, so the loop enters them and finds the rows inside.
    if (xml.name == "table-row") {
      if (WorkbookStatus status = read_row(scan, row); status != WorkbookStatus::ok) return status;
      // Empty rows are passed over here, but `read_row` has counted them in `last_row`, so the
      // next row with cells still gets its true number.
      if (!row.cells.empty()) return WorkbookStatus::ok;
    } else if (xml.name == "table-column") {
      note_hidden_columns(scan, xml, column);
    } else if (xml.name == "shapes" || xml.name == "named-expressions" || xml.name == "forms") {
      if (skip_xml_element(xml) != XmlStatus::ok) return xml_problem(workbook, scan.entry, xml.status, content_part);
    }
  }
  // Once `scan.finished` is set, further calls skip the loop and report the end again without
  // touching the reader.
  finished = true;
  return WorkbookStatus::ok;
}

}  // namespace pricetrack::workbook
