// The Office Open XML workbook: the relationships that lead to the workbook part and its
// sheets, the shared strings, the cell styles' number formats, and the sheet part's rows.
#include <charconv>

#include "workbook/workbook_parts.h"

namespace pricetrack::workbook {
namespace {

struct Relationship {
  std::string id;
  std::string target;  // the part's full name in the archive
  std::string type;    // the last word of the type URI (worksheet, sharedStrings, styles)
};

// A relationship target, relative to the folder of the part whose relationships name it.
std::string resolve_target(std::string_view folder, std::string_view target) {
  std::string path;
  // A leading slash counts from the root of the archive, so the folder is left out.
  if (!target.empty() && target.front() == '/') {
    target.remove_prefix(1);
  } else {
    path = folder;
  }
  while (!target.empty()) {
    const std::size_t slash = target.find('/');
    const std::string_view step = target.substr(0, slash);
    target = slash == std::string_view::npos ? std::string_view{} : target.substr(slash + 1);
    if (step == "..") {
      // The path ends in a slash here, so the search starts before it: "xl/worksheets/" is cut
      // back to "xl/", and "xl/" to nothing.
      const std::size_t cut = path.empty() ? 0 : path.rfind('/', path.size() - 2);
      path.resize(cut == std::string::npos ? 0 : cut + 1);
    } else if (!step.empty() && step != ".") {
      path.append(step);
      // The slash goes back in where the target had one, so a final file name ends without it.
      if (!target.empty() || slash != std::string_view::npos) path.push_back('/');
    }
  }
  return path;
}

// Keeps the trailing slash, so a name can be appended directly: "xl/workbook.xml" gives "xl/", and
// a name without a folder gives an empty view.
std::string_view folder_of(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : part.substr(0, slash + 1);
}

// "xl/workbook.xml" becomes "xl/_rels/workbook.xml.rels". An empty part name becomes
// "_rels/.rels", which holds the links of the package itself.
std::string relationships_part(std::string_view part) {
  std::string name(folder_of(part));
  name.append("_rels/");
  name.append(part.substr(folder_of(part).size()));
  name.append(".rels");
  return name;
}

WorkbookStatus read_relationships(Workbook& workbook, std::string_view part, std::vector<Relationship>& found) {
  const std::string name = relationships_part(part);
  // Having no relationships is no error: `found` is left as it was, and the callers fall back on
  // their defaults.
  if (find_zip_entry(workbook.zip, name) == nullptr) return WorkbookStatus::ok;
  ZipEntryReader entry;
  XmlReader xml;
  if (WorkbookStatus status = start_part(workbook, name, entry, xml); status != WorkbookStatus::ok) return status;
  for (;;) {
    if (WorkbookStatus status = next_part_event(workbook, entry, xml); status != WorkbookStatus::ok) return status;
    if (xml.event == XmlEvent::finished) return WorkbookStatus::ok;
    if (xml.event != XmlEvent::start || xml.name != "Relationship") continue;
    const std::string_view* id = xml_attribute(xml, "Id");
    const std::string_view* target = xml_attribute(xml, "Target");
    const std::string_view* type = xml_attribute(xml, "Type");
    const std::string_view* mode = xml_attribute(xml, "TargetMode");
    // Links that lack a field are passed over, and so are external ones, whose targets are not
    // parts of this archive.
    if (id == nullptr || target == nullptr || type == nullptr || (mode != nullptr && *mode == "External")) continue;
    // For a type without a slash, npos + 1 wraps round to 0 and the whole type is kept.
    found.push_back({std::string(*id), resolve_target(folder_of(part), *target),
                     std::string(type->substr(type->rfind('/') + 1))});
  }
}

// Sheets are listed in the order of the workbook part. The links must have been read before,
// because a sheet names its part by relationship id alone.
WorkbookStatus read_sheet_list(Workbook& workbook, std::string_view part, const std::vector<Relationship>& links) {
  ZipEntryReader entry;
  XmlReader xml;
  if (WorkbookStatus status = start_part(workbook, part, entry, xml); status != WorkbookStatus::ok) return status;
  for (;;) {
    if (WorkbookStatus status = next_part_event(workbook, entry, xml); status != WorkbookStatus::ok) return status;
    if (xml.event == XmlEvent::finished) return WorkbookStatus::ok;
    if (xml.event != XmlEvent::start) continue;
    if (xml.name == "workbookPr") {
      const std::string_view* date1904 = xml_attribute(xml, "date1904");
      if (date1904 != nullptr && (*date1904 == "1" || *date1904 == "true")) workbook.dates = DateSystem::from_1904;
    } else if (xml.name == "sheet") {
      WorkbookSheet sheet;
      if (const std::string_view* name = xml_attribute(xml, "name")) sheet.name = *name;
      const std::string_view* state = xml_attribute(xml, "state");
      sheet.hidden = state != nullptr && (*state == "hidden" || *state == "veryHidden");
      // The relationship id is the one attribute named "id" on a sheet (r:id).
      if (const std::string_view* id = xml_attribute(xml, "id")) {
        for (const Relationship& link : links) {
          // An id that matches no link leaves the part name empty, which start_xlsx_scan takes as
          // a sheet without cells.
          if (link.id == *id) sheet.part = link.target;
        }
      }
      workbook.sheets.push_back(std::move(sheet));
    }
  }
}

// The table's text is nearly the part's size less its markup: room for it up front saves
// copying it each time the string would grow. The size is the directory's word, so a false
// one reserves no more than a cap; past it the string grows as usual.
void reserve_shared_strings(Workbook& workbook, std::uint64_t part_size) {
  constexpr std::uint64_t most_reserved = std::uint64_t{256} << 20;
  workbook.shared_strings.reserve(static_cast<std::size_t>(std::min(part_size, most_reserved)));
}

// Rich-text runs are joined; phonetic runs (rPh) are no part of the text.
WorkbookStatus read_shared_strings(Workbook& workbook, std::string_view part) {
  // All strings lie end to end in one buffer, with their starts in a second list. The strings "ab"
  // and "c" give "abc" and the starts 0, 2, 3, so string i runs from start i to start i + 1.
  ZipEntryReader entry;
  XmlReader xml;
  if (WorkbookStatus status = start_part(workbook, part, entry, xml); status != WorkbookStatus::ok) return status;
  reserve_shared_strings(workbook, entry.entry->size);
  std::uint32_t phonetic_depth = 0;
  bool in_text = false;
  std::string_view simple;
  for (;;) {
    // Between strings (outside text and phonetic runs) a string of the usual shape is taken
    // whole; it gives what its events give below.
    const std::uint32_t depth = xml.depth - (xml.event == XmlEvent::end ? 1 : 0);
    // On an end event the reader's depth still counts the element being closed, hence the one
    // taken off above to get the depth of what surrounds the next string.
    if (!in_text && phonetic_depth == 0 && take_simple_shared_string(xml, depth, simple)) {
      workbook.shared_string_starts.push_back(workbook.shared_strings.size());
      workbook.shared_strings.append(simple);
      continue;
    }
    if (WorkbookStatus status = next_part_event(workbook, entry, xml); status != WorkbookStatus::ok) return status;
    switch (xml.event) {
      case XmlEvent::finished:
        // One more start closes the last string; finish_cell needs it to work out that string's
        // length.
        workbook.shared_string_starts.push_back(workbook.shared_strings.size());
        return WorkbookStatus::ok;
      case XmlEvent::start:
        if (xml.name == "si") {
          // Noted at the opening tag, so a string without text still takes its place and the
          // indexes of later ones stay right.
          workbook.shared_string_starts.push_back(workbook.shared_strings.size());
        } else if (xml.name == "rPh" && phonetic_depth == 0) {
          // The depth of the open phonetic run, 0 standing for none. The end tag at the same depth
          // closes it, while deeper end tags inside the run do not.
          phonetic_depth = xml.depth;
        } else if (xml.name == "t" && phonetic_depth == 0) {
          in_text = true;
        }
        break;
      case XmlEvent::end:
        if (xml.name == "t") in_text = false;
        if (phonetic_depth == xml.depth) phonetic_depth = 0;
        break;
      case XmlEvent::text:
        // Several text events may belong to one string; each adds to the end of the buffer, which
        // is the string opened last. Text ahead of the first string has no place to go and is
        // dropped.
        if (in_text && !workbook.shared_string_starts.empty()) workbook.shared_strings.append(xml.text);
        break;
    }
  }
}

// Number formats the file format defines without writing them out.
NumberFormatKind built_in_format(std::uint64_t id) {
  // An id outside the listed ranges counts as a plain number. That covers id 0, which read_styles
  // uses for a style without a readable format id.
  if (id == 9 || id == 10) return NumberFormatKind::percent;
  if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) {
    return NumberFormatKind::date;
  }
  if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return NumberFormatKind::time;
  return NumberFormatKind::number;
}

WorkbookStatus read_styles(Workbook& workbook, std::string_view part) {
  ZipEntryReader entry;
  XmlReader xml;
  if (WorkbookStatus status = start_part(workbook, part, entry, xml); status != WorkbookStatus::ok) return status;
  // Filled from the numFmt elements and looked up as soon as an xf is met, so a format has to
  // stand ahead of the cell styles that use it, as it does in the usual order of the styles part.
  std::vector<std::pair<std::uint64_t, NumberFormatKind>> custom;
  bool in_cell_formats = false;
  for (;;) {
    if (WorkbookStatus status = next_part_event(workbook, entry, xml); status != WorkbookStatus::ok) return status;
    if (xml.event == XmlEvent::finished) return WorkbookStatus::ok;
    // Cells refer to styles by their position within cellXfs. An xf from another list, such as
    // cellStyleXfs, would shift those positions if it were counted.
    if (xml.event == XmlEvent::end && xml.name == "cellXfs") in_cell_formats = false;
    if (xml.event != XmlEvent::start) continue;
    if (xml.name == "numFmt") {
      const std::string_view* id = xml_attribute(xml, "numFmtId");
      const std::string_view* code = xml_attribute(xml, "formatCode");
      std::uint64_t number = 0;
      if (id != nullptr && code != nullptr && read_unsigned(*id, number)) {
        custom.emplace_back(number, classify_format_code(*code));
      }
    } else if (xml.name == "cellXfs") {
      in_cell_formats = true;
    } else if (xml.name == "xf" && in_cell_formats) {
      std::uint64_t id = 0;
      const std::string_view* format = xml_attribute(xml, "numFmtId");
      // A failed read leaves `id` at 0, so the style falls back to a plain number unless the file
      // defines format 0 itself.
      if (format != nullptr) read_unsigned(*format, id);
      NumberFormatKind kind = built_in_format(id);
      for (const auto& [custom_id, custom_kind] : custom) {
        // The file's own definition wins over the built-in one, and the last of several with the
        // same id wins over the earlier ones.
        if (custom_id == id) kind = custom_kind;
      }
      // Added for an xf without a number format too, so that the index in this list stays equal to
      // the cell's style number.
      workbook.cell_style_kinds.push_back(kind);
    }
  }
}

// "BC12" as 0-based column and row; false for a reference that is none.
bool parse_reference(std::string_view reference, std::uint64_t& column, std::uint64_t& row, bool& has_row) {
  std::size_t at = 0;
  column = 0;
  while (at < reference.size() && reference[at] >= 'A' && reference[at] <= 'Z') {
    // Letters are digits from 1 to 26, with no zero: "BC" is 2 * 26 + 3 = 55, which the step down
    // below makes column 54.
    column = column * 26 + static_cast<std::uint64_t>(reference[at] - 'A' + 1);
    // Holding the value just past the limit keeps a long run of letters from overflowing. After
    // the step down it equals max_sheet_columns, which the callers' range checks turn away.
    if (column > max_sheet_columns + 1) column = max_sheet_columns + 1;
    ++at;
  }
  // Without a leading capital letter there is no column, so "12", "bc12" and "$B$12" are all
  // refused.
  if (at == 0) return false;
  --column;
  has_row = at < reference.size();
  // A bare column such as "BC" is accepted with `row` untouched, so callers that need a row must
  // look at `has_row`.
  if (!has_row) return true;
  // Rows are counted from 1 in the file: "BC12" gives row 11, and a row 0 is refused before the
  // step down could wrap.
  if (!read_unsigned(reference.substr(at), row) || row == 0) return false;
  --row;
  return true;
}

WorkbookStatus read_merged_area(Workbook& workbook, std::string_view reference, SheetScan& scan) {
  const std::size_t colon = reference.find(':');
  // A single cell without a colon covers no other cell, so there is nothing to note.
  if (colon == std::string_view::npos) return WorkbookStatus::ok;
  std::uint64_t first_column = 0, first_row = 0, last_column = 0, last_row = 0;
  bool first_has_row = false, last_has_row = false;
  // Both corners must name a column and a row; one that cannot be read that way fails the sheet
  // with the part's name kept for the message.
  if (!parse_reference(reference.substr(0, colon), first_column, first_row, first_has_row) ||
      !parse_reference(reference.substr(colon + 1), last_column, last_row, last_has_row) || !first_has_row ||
      !last_has_row) {
    workbook.problem.part = scan.entry.entry->name;
    return WorkbookStatus::xml_broken;
  }
  // A readable area that runs backwards or past the sheet's limits is dropped without failing the
  // sheet. What remains is below the limits, so the narrowing casts lose nothing.
  if (last_row < first_row || last_column < first_column || last_column >= max_sheet_columns ||
      last_row >= max_sheet_rows) {
    return WorkbookStatus::ok;
  }
  scan.merged.push_back({static_cast<std::uint32_t>(first_row), static_cast<std::uint32_t>(first_column),
                         static_cast<std::uint32_t>(last_row), static_cast<std::uint32_t>(last_column)});
  return WorkbookStatus::ok;
}

// A cell's value once its element has ended.
struct PendingCell {
  std::uint64_t column = 0;
  // Views the buffer inside this same object, so a copied PendingCell would still look into the
  // one it was copied from.
  std::string_view type;  // t=, copied into `type_bytes`
  // read_cell moves the XML reader on before finish_cell looks at the type, so the bytes are kept
  // here. Types of up to 11 characters fit, which covers "inlineStr" with 9.
  char type_bytes[12] = {};
  std::uint64_t style = 0;
  bool has_value = false;
  bool inline_text = false;
};

NumberFormatKind style_kind(const Workbook& workbook, std::uint64_t style) {
  // A style number past the list, or a workbook without a styles part, reads as a plain number.
  return style < workbook.cell_style_kinds.size() ? workbook.cell_style_kinds[style] : NumberFormatKind::number;
}

CellKind kind_of_number(NumberFormatKind format) {
  switch (format) {
    case NumberFormatKind::date: return CellKind::date;
    case NumberFormatKind::time: return CellKind::time;
    case NumberFormatKind::percent: return CellKind::percent;
    case NumberFormatKind::number: break;
  }
  return CellKind::number;
}

bool read_double(std::string_view text, double& value) {
  if (read_short_decimal(text, value)) return true;  // the usual value, read the same
  while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // std::from_chars accepts neither a leading plus nor blanks, so they were cut off above. The
  // number must also use up the whole text: "12 kg" fails instead of reading as 12, and an empty
  // text fails too.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Turns the value text of a finished cell into its value in `row`.
void finish_cell(SheetScan& scan, const PendingCell& pending, std::string_view value, SheetRow& row) {
  const Workbook& workbook = *scan.workbook;
  // Keeps the row's columns strictly rising. A cell at or left of the last one kept is dropped, so
  // of two cells for the same column the first with a value stays.
  if (!row.cells.empty() && row.cells.back().column >= pending.column) return;
  CellValue cell;
  cell.column = static_cast<std::uint32_t>(pending.column);
  // npos marks a cell with nothing in row.texts: a number, a boolean, a date, or a shared string
  // that already has its view.
  std::size_t text_start = std::string::npos;
  const std::string_view type = pending.type;
  // Tested ahead of has_value, so a cell of these types without a value element still becomes a
  // cell with empty text.
  if (pending.inline_text || type == "str" || type == "e") {
    cell.kind = type == "e" ? CellKind::error : CellKind::text;
    // An offset is kept instead of a view because later appends may move the buffer;
    // settle_row_texts makes the views once the row is complete.
    text_start = row.texts.size();
    row.texts.append(value);
  } else if (!pending.has_value) {
    // A cell that carries just a style, with no value, leaves nothing in the row.
    return;
  } else if (type == "s") {
    std::uint64_t index = 0;
    // The closing start must exist as well: three strings have four starts, so 2 is the highest
    // index accepted. A cell with a bad index is left out, as are all such cells when the workbook
    // has no shared strings.
    if (!read_unsigned(value, index) || index + 1 >= workbook.shared_string_starts.size()) return;
    cell.kind = CellKind::text;
    const std::size_t start = workbook.shared_string_starts[index];
    // The view points into the workbook's own table, so the cell's text lasts no longer than that
    // table stays unchanged.
    cell.text = std::string_view(workbook.shared_strings).substr(start, workbook.shared_string_starts[index + 1] - start);
  } else if (type == "b") {
    cell.kind = CellKind::boolean;
    cell.number = value == "1" || value == "true" ? 1 : 0;
  } else if (type == "d") {
    // A date that cannot be read drops the cell, unlike an unreadable number, which is kept as
    // text below.
    if (!iso_date_serial(value, cell.number)) return;
    cell.kind = CellKind::date;
  } else {
    // Cells without a type arrive here, and so do those whose type is none of the ones tested
    // above.
    if (!read_double(value, cell.number)) {
      // A number the cell cannot hold is shown as the text it was written as.
      cell.kind = CellKind::text;
      text_start = row.texts.size();
      row.texts.append(value);
    } else {
      cell.kind = kind_of_number(style_kind(workbook, pending.style));
    }
  }
  row.cells.push_back(cell);
  // Pushed together with the cell, so that both lists share one index.
  row.text_starts.push_back(text_start);
}

// What a cell's start tag says: its column (the next one when it has no reference), type and
// style. The attributes are read the same way whichever path took the tag.
WorkbookStatus start_pending_cell(SheetScan& scan, const std::string_view* reference, const std::string_view* type,
                                  const std::string_view* style, PendingCell& pending, std::uint64_t& next_column) {
  pending.column = next_column;
  // The column alone is taken from the reference; its row number is read but not compared with the
  // row the cell stands in.
  if (reference != nullptr) {
    std::uint64_t column = 0, row_number = 0;
    bool has_row = false;
    if (!parse_reference(*reference, column, row_number, has_row)) {
      scan.workbook->problem.part = scan.entry.entry->name;
      return WorkbookStatus::xml_broken;
    }
    pending.column = column;
  }
  // Catches a reference beyond the last column as well as unreferenced cells that have run past
  // it, before finish_cell narrows the column to 32 bits.
  if (pending.column >= max_sheet_columns) return WorkbookStatus::too_many_columns;
  // Counts on from this cell, whether or not it had a reference: after C5, a cell without one is
  // taken as column D.
  next_column = pending.column + 1;
  // A type too long for the buffer is left empty, so its value is then tried as a number.
  if (type != nullptr && type->size() < sizeof pending.type_bytes) {
    type->copy(pending.type_bytes, type->size());
    pending.type = std::string_view(pending.type_bytes, type->size());
  }
  // An unreadable style number leaves 0, the first cell style.
  if (style != nullptr) read_unsigned(*style, pending.style);
  pending.inline_text = pending.type == "inlineStr";
  return WorkbookStatus::ok;
}

// A cell the XML reader took whole (see take_simple_cell): the same value the plain events of
// its bytes give in read_cell.
WorkbookStatus read_simple_cell(SheetScan& scan, const XmlSimpleCell& simple, SheetRow& row,
                                std::uint64_t& next_column) {
  // An attribute the tag lacks stays null, which start_pending_cell takes as not given.
  const std::string_view* found[3] = {};  // r, s, t
  for (std::size_t i = 0; i < simple.attribute_count; ++i) {
    const char name = simple.attributes[i].name[0];
    // One letter decides the slot, and whatever is neither r nor s goes to t, so this relies on
    // simple cells carrying no other attributes.
    found[name == 'r' ? 0 : name == 's' ? 1 : 2] = &simple.attributes[i].value;
  }
  PendingCell pending;
  if (WorkbookStatus status = start_pending_cell(scan, found[0], found[2], found[1], pending, next_column);
      status != WorkbookStatus::ok) {
    return status;
  }
  // An inline string's text is in <is>; its <v> is no part of it.
  pending.has_value = !pending.inline_text;
  finish_cell(scan, pending, pending.inline_text ? std::string_view{} : simple.value, row);
  return WorkbookStatus::ok;
}

// Reads the cell whose start tag is current, up to its end tag.
WorkbookStatus read_cell(SheetScan& scan, SheetRow& row, std::uint64_t& next_column) {
  Workbook& workbook = *scan.workbook;
  XmlReader& xml = scan.xml;
  PendingCell pending;
  if (WorkbookStatus status = start_pending_cell(scan, xml_attribute(xml, "r"), xml_attribute(xml, "t"),
                                                 xml_attribute(xml, "s"), pending, next_column);
      status != WorkbookStatus::ok) {
    return status;
  }
  // One buffer serves cell after cell, which saves an allocation for each; finish_cell copies what
  // it needs into the row before the next cell clears it.
  scan.cell_text.clear();
  const std::uint32_t cell_depth = xml.depth;
  bool collecting = false;
  std::uint32_t phonetic_depth = 0;
  for (;;) {
    if (WorkbookStatus status = next_part_event(workbook, scan.entry, xml); status != WorkbookStatus::ok) return status;
    if (xml.event == XmlEvent::end) {
      // The end tag at the depth of the start tag closes the cell; end tags further in merely stop
      // the collecting.
      if (xml.depth == cell_depth) break;
      collecting = false;
      if (phonetic_depth == xml.depth) phonetic_depth = 0;
    } else if (xml.event == XmlEvent::start) {
      // The value must be a direct child of the cell, so an element of the same name deeper inside
      // is not mistaken for it.
      if (xml.depth == cell_depth + 1 && xml.name == "v" && !pending.inline_text) {
        pending.has_value = true;
        collecting = true;
      } else if (pending.inline_text && xml.name == "rPh") {
        phonetic_depth = xml.depth;
      } else if (pending.inline_text && xml.name == "t" && phonetic_depth == 0) {
        // The runs of an inline string are joined: "Ab" and "c" in two runs give "Abc", with
        // phonetic runs left out.
        collecting = true;
      }
    } else if (xml.event == XmlEvent::text && collecting) {
      scan.cell_text.append(xml.text);
    } else if (xml.event == XmlEvent::finished) {
      // The part ended inside an open cell, so its value cannot be relied on.
      return WorkbookStatus::xml_broken;
    }
  }
  finish_cell(scan, pending, scan.cell_text, row);
  return WorkbookStatus::ok;
}

WorkbookStatus read_row(SheetScan& scan, SheetRow& row) {
  Workbook& workbook = *scan.workbook;
  XmlReader& xml = scan.xml;
  // A row without a number of its own follows the row read before it.
  std::uint64_t number = static_cast<std::uint64_t>(scan.last_row + 1);
  if (const std::string_view* reference = xml_attribute(xml, "r")) {
    // Row numbers start at 1 in the file, so 0 is refused before the step down could wrap to a
    // huge number.
    if (!read_unsigned(*reference, number) || number == 0) {
      workbook.problem.part = scan.entry.entry->name;
      return WorkbookStatus::xml_broken;
    }
    --number;
  }
  // Checked ahead of the cast to 32 bits, so an oversized number cannot come out as a smaller row.
  if (number >= max_sheet_rows) return WorkbookStatus::too_many_rows;
  row.row = static_cast<std::uint32_t>(number);
  row.repeat = 1;
  // The caller's row is used again for each row of the sheet: clearing drops the old cells and
  // texts together, so their indexes start out equal.
  row.cells.clear();
  row.texts.clear();
  row.text_starts.clear();
  // Set before the cells are read, and so for a row that turns out empty too; the next unnumbered
  // row then still gets the right number.
  scan.last_row = static_cast<std::int64_t>(number);
  const std::uint32_t row_depth = xml.depth;
  std::uint64_t next_column = 0;
  XmlSimpleCell simple;
  for (;;) {
    // The quick path is tried before each plain event. A cell it does not take goes through
    // read_cell, and both share `next_column`, so the two kinds can alternate within a row.
    if (take_simple_cell(xml, row_depth, simple)) {
      if (WorkbookStatus status = read_simple_cell(scan, simple, row, next_column); status != WorkbookStatus::ok) {
        return status;
      }
      continue;
    }
    if (WorkbookStatus status = next_part_event(workbook, scan.entry, xml); status != WorkbookStatus::ok) return status;
    if (xml.event == XmlEvent::end && xml.depth == row_depth) break;
    if (xml.event == XmlEvent::finished) return WorkbookStatus::xml_broken;
    if (xml.event != XmlEvent::start) continue;
    if (xml.name == "c" && xml.depth == row_depth + 1) {
      if (WorkbookStatus status = read_cell(scan, row, next_column); status != WorkbookStatus::ok) return status;
    } else if (xml.depth == row_depth + 1) {
      // Other children of the row are passed over whole, so nothing nested in them is seen by this
      // loop.
      if (skip_xml_element(xml) != XmlStatus::ok) return xml_problem(workbook, scan.entry, xml.status, scan.entry.entry->name);
    }
  }
  // Must follow the last append to row.texts, since growing that string could leave earlier views
  // pointing at freed memory.
  settle_row_texts(row);
  return WorkbookStatus::ok;
}

void note_hidden_columns(SheetScan& scan, const XmlReader& xml) {
  const std::string_view* hidden = xml_attribute(xml, "hidden");
  if (hidden == nullptr || (*hidden != "1" && *hidden != "true")) return;
  std::uint64_t first = 0, last = 0;
  const std::string_view* min = xml_attribute(xml, "min");
  const std::string_view* max = xml_attribute(xml, "max");
  if (min == nullptr || max == nullptr || !read_unsigned(*min, first) || !read_unsigned(*max, last) || first == 0) return;
  // `min` and `max` count from 1 and include both ends: 2 to 4 gives columns 1, 2 and 3. The stop
  // after the first six columns also keeps a range across the whole sheet from filling the list.
  for (std::uint64_t column = first - 1; column < last && column < 6; ++column) {
    scan.hidden_columns.push_back(static_cast<std::uint32_t>(column));
  }
}

}  // namespace

WorkbookStatus open_xlsx(Workbook& workbook) {
  std::vector<Relationship> package_links;
  if (WorkbookStatus status = read_relationships(workbook, "", package_links); status != WorkbookStatus::ok) {
    return status;
  }
  // The usual place, used when the package relationships are absent or name no office document.
  std::string workbook_part = "xl/workbook.xml";
  for (const Relationship& link : package_links) {
    if (link.type == "officeDocument") workbook_part = link.target;
  }
  std::vector<Relationship> links;
  if (WorkbookStatus status = read_relationships(workbook, workbook_part, links); status != WorkbookStatus::ok) {
    return status;
  }
  // The links come first, since each sheet's part name is resolved from them while the list is
  // read.
  if (WorkbookStatus status = read_sheet_list(workbook, workbook_part, links); status != WorkbookStatus::ok) {
    return status;
  }
  for (const Relationship& link : links) {
    // Both tables are optional, and a link to an absent part is passed over. They are loaded here,
    // ahead of any scan, because finish_cell looks up string indexes and style numbers in them
    // while the rows are read.
    if (link.type == "sharedStrings" && find_zip_entry(workbook.zip, link.target) != nullptr) {
      if (WorkbookStatus status = read_shared_strings(workbook, link.target); status != WorkbookStatus::ok) return status;
    } else if (link.type == "styles" && find_zip_entry(workbook.zip, link.target) != nullptr) {
      if (WorkbookStatus status = read_styles(workbook, link.target); status != WorkbookStatus::ok) return status;
    }
  }
  return WorkbookStatus::ok;
}

WorkbookStatus start_xlsx_scan(SheetScan& scan) {
  const WorkbookSheet& sheet = scan.workbook->sheets[scan.sheet];
  // A sheet without a part of its own (a chart sheet, a dangling link) holds no cells.
  if (sheet.part.empty() || find_zip_entry(scan.workbook->zip, sheet.part) == nullptr) {
    // With this set, next_xlsx_row reports the end at once and does not touch the XML reader,
    // which was not started.
    scan.finished = true;
    return WorkbookStatus::ok;
  }
  return start_part(*scan.workbook, sheet.part, scan.entry, scan.xml);
}

// Reads up to the sheetData tag and consumes it without setting in_sheet_data. The scan cannot go
// on to the rows from there, so these need a scan started anew, as start_text_on_declared_width
// makes.
WorkbookStatus read_xlsx_sheet_head(SheetScan& scan, SheetHead& head) {
  XmlReader& xml = scan.xml;
  while (!scan.finished) {
    if (WorkbookStatus status = next_part_event(*scan.workbook, scan.entry, xml); status != WorkbookStatus::ok) {
      return status;
    }
    if (xml.event == XmlEvent::finished) break;
    if (xml.event != XmlEvent::start) continue;
    // What the head holds stands ahead of the rows, so stopping here spares reading them.
    if (xml.name == "sheetData") break;
    if (xml.name == "col") {
      note_hidden_columns(scan, xml);
    } else if (xml.name == "dimension") {
      const std::string_view* reference = xml_attribute(xml, "ref");
      if (reference == nullptr) continue;
      const std::size_t colon = reference->find(':');
      std::uint64_t column = 0, row = 0;
      bool has_row = false;
      // The part after the colon is the far corner: "A1:F200" gives column 5 and so a width of 6,
      // while a lone "A1" gives 1. A reference that is unreadable or too wide leaves the head
      // without a dimension.
      if (parse_reference(colon == std::string_view::npos ? *reference : reference->substr(colon + 1), column, row,
                          has_row) &&
          column < max_sheet_columns) {
        head.has_dimension = true;
        head.columns = static_cast<std::uint32_t>(column) + 1;
      }
    }
  }
  head.hidden_columns = scan.hidden_columns;
  return WorkbookStatus::ok;
}

// Hands over the next row that kept at least one cell. Hidden columns usually precede the rows and
// merged areas follow them, so scan.merged is complete only once `finished` comes back true.
WorkbookStatus next_xlsx_row(SheetScan& scan, SheetRow& row, bool& finished) {
  Workbook& workbook = *scan.workbook;
  XmlReader& xml = scan.xml;
  finished = false;
  while (!scan.finished) {
    if (WorkbookStatus status = next_part_event(workbook, scan.entry, xml); status != WorkbookStatus::ok) return status;
    if (xml.event == XmlEvent::finished) {
      scan.finished = true;
      break;
    }
    // Rows count only between the opening and closing sheetData tags; an element named "row"
    // elsewhere in the part is ignored.
    if (xml.event == XmlEvent::end && xml.name == "sheetData") scan.in_sheet_data = false;
    if (xml.event != XmlEvent::start) continue;
    if (xml.name == "sheetData") {
      scan.in_sheet_data = true;
    } else if (xml.name == "row" && scan.in_sheet_data) {
      if (WorkbookStatus status = read_row(scan, row); status != WorkbookStatus::ok) return status;
      // An empty row is passed over and the loop reads on, so callers see a gap in the row numbers
      // instead of a row without cells.
      if (!row.cells.empty()) return WorkbookStatus::ok;
    } else if (xml.name == "col") {
      note_hidden_columns(scan, xml);
    } else if (xml.name == "mergeCell") {
      if (const std::string_view* reference = xml_attribute(xml, "ref")) {
        if (WorkbookStatus status = read_merged_area(workbook, *reference, scan); status != WorkbookStatus::ok) {
          return status;
        }
      }
    }
  }
  // Reached again on each later call, since scan.finished stays set and the loop is not entered.
  finished = true;
  return WorkbookStatus::ok;
}

}  // namespace pricetrack::workbook
