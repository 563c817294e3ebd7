/*
 * Tells from a price file's first bytes which format it is, then passes the opening and the
 * scanning of its sheets to the reader for that format. The format decision comes first: it sets
 * `workbook.file` and `workbook.format`, and for a ZIP reads the directory in which `start_part`
 * later looks up parts by name. After `open_workbook`, a scan is started for one sheet and asked
 * for rows until it reports the end. Failures of ZIP parts and of XML are recorded in
 * `workbook.problem` as well as returned. The other helpers convert dates, number format codes and
 * cell texts.
 */
#include "workbook/workbook.h"

#include <algorithm>

#include "workbook/workbook_parts.h"

namespace pricetrack::workbook {
namespace {


// Only `text` is lowered, so `ending` must be given in lower case.
bool ends_with_ignoring_case(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  text = text.substr(text.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

// Reads up to `size` bytes from `offset`; the number read.
std::size_t read_bytes_at(fs::File& file, long long offset, unsigned char* buffer, std::size_t size) {
  if (fs::seek_file(file, offset) != 0) return 0;
  std::size_t filled = 0;
  while (filled < size) {
    std::size_t count = 0;
    // A read may give fewer bytes than asked for, so reading goes on until the buffer is full, the
    // file ends or a read fails.
    if (fs::read_block(file, reinterpret_cast<char*>(buffer) + filled, size - filled, count) != 0 || count == 0) break;
    filled += count;
  }
  return filled;
}

// A compound file holds an Excel 97-2003 workbook, or a ZIP workbook saved with a password
// (its "EncryptedPackage" stream); its directory is read in whole for them. Any other compound
// file goes to the .xls reader too, which tells a damaged file from one with no workbook.
WorkbookFormat compound_file_format(const std::string& path, Workbook& workbook) {
  // Here the name decides before the content: a compound file named as a ZIP workbook counts as
  // encrypted without its directory being read.
  if (ends_with_ignoring_case(path, ".xlsx") || ends_with_ignoring_case(path, ".xlsm")) return WorkbookFormat::encrypted;
  XlsWorkbook& xls = workbook.xls;
  ByteSource source;
  if (file_byte_source(*workbook.file, source) != 0 || open_compound_file(source, xls.compound) != CompoundStatus::ok) {
    return WorkbookFormat::xls;
  }
  CompoundStream stream;
  if (find_root_stream(xls.compound, u"EncryptedPackage", stream) == CompoundStatus::ok) {
    return WorkbookFormat::encrypted;
  }
  return WorkbookFormat::xls;
}

WorkbookFormat zip_format(Workbook& workbook) {
  const ZipArchive& zip = workbook.zip;
  // Must be asked first: an .xlsb package also has `_rels/.rels`, and the next test would take it
  // for an .xlsx.
  if (find_zip_entry(zip, "xl/workbook.bin") != nullptr) return WorkbookFormat::xlsb;
  if (find_zip_entry(zip, "xl/workbook.xml") != nullptr || find_zip_entry(zip, "_rels/.rels") != nullptr) {
    return WorkbookFormat::xlsx;
  }
  if (find_zip_entry(zip, "content.xml") != nullptr) return WorkbookFormat::ods;
  return WorkbookFormat::other_zip;
}

// One date of the proleptic Gregorian calendar as days since 30.12.1899.
long long days_since_1899(long long year, unsigned month, unsigned day) {
  // The year is counted from March, which puts the leap day last: January and February belong to
  // the year before.
  year -= month <= 2 ? 1 : 0;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  // The days before a month counted from March: for April, month 1, (153 + 2) / 5 = 31, the length
  // of March.
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // For 01.01.1970 the era is 4 and the day of the era 135080, so 584388 + 135080 - 719468 leaves
  // 0, and the serial is 25569.
  return era * 146097 + static_cast<long long>(day_of_era) - 719468 + 25569;
}

bool digits_at(std::string_view text, std::size_t at, std::size_t count, unsigned& value) {
  // A range past the end returns before `value` is touched, so a caller's default survives a
  // missing field.
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return true;
}

}  // namespace

WorkbookFormat decide_price_file_format(const std::string& path, fs::File& file, Workbook& workbook,
                                        int& error) {
  error = 0;
  workbook.file = &file;
  // A pipe or a device cannot be a workbook, and its first bytes must stay unread.
  if (fs::seek_file(file, 0) != 0) return workbook.format = WorkbookFormat::text;
  unsigned char start[8] = {};
  const std::size_t got = read_bytes_at(file, 0, start, sizeof start);
  const std::string_view head(reinterpret_cast<const char*>(start), got);
  WorkbookFormat format = WorkbookFormat::text;
  if (has_compound_signature(head)) {
    format = compound_file_format(path, workbook);
  } else if (is_bare_old_workbook(head)) {
    format = WorkbookFormat::xls;
    workbook.xls_bare_old = true;
  } else if (got >= 4 && start[0] == 'P' && start[1] == 'K' &&
             ((start[2] == 3 && start[3] == 4) || (start[2] == 5 && start[3] == 6) || (start[2] == 7 && start[3] == 8))) {
    const ZipStatus status = open_zip_archive(file, workbook.zip);
    // A damaged ZIP is told by the format alone; only a failed read also gives the caller an error
    // number.
    if (status == ZipStatus::read_failed) error = workbook.zip.error;
    format = status == ZipStatus::ok ? zip_format(workbook) : WorkbookFormat::broken;
  }
  workbook.format = format;
  workbook.file = &file;
  // The line reader of a text file starts where the file stands, so the bytes looked at above must
  // be given back. An error found earlier is kept over that of the seek.
  if (const int seek_error = fs::seek_file(file, 0); seek_error != 0 && error == 0) error = seek_error;
  return format;
}

WorkbookStatus open_workbook(Workbook& workbook) {
  if (workbook.format == WorkbookFormat::xls) return open_xls(workbook);
  return workbook.format == WorkbookFormat::ods ? open_ods(workbook) : open_xlsx(workbook);
}

WorkbookStatus start_part(Workbook& workbook, std::string_view name, ZipEntryReader& entry, XmlReader& xml) {
  const ZipEntry* found = find_zip_entry(workbook.zip, name);
  if (found == nullptr) {
    workbook.problem.part = name;
    return workbook.problem.status = WorkbookStatus::broken;
  }
  if (ZipStatus status = start_zip_entry(workbook.zip, *found, entry); status != ZipStatus::ok) {
    return zip_problem(workbook, status, name);
  }
  // `xml` pulls its bytes through a pointer to `entry`, so `entry` must outlive it and stay at the
  // same address; copying or moving a `SheetScan` in mid-scan would leave the reader on the old
  // entry.
  start_xml_reader(xml, BlockProducer{fill_from_zip_entry, &entry});
  return WorkbookStatus::ok;
}

WorkbookStatus zip_problem(Workbook& workbook, ZipStatus status, std::string_view part) {
  WorkbookStatus result = WorkbookStatus::broken;
  switch (status) {
    case ZipStatus::ok: return WorkbookStatus::ok;
    case ZipStatus::broken:
    case ZipStatus::unsupported: result = WorkbookStatus::broken; break;
    case ZipStatus::encrypted: result = WorkbookStatus::encrypted; break;
    case ZipStatus::too_large: result = WorkbookStatus::too_large; break;
    case ZipStatus::read_failed:
      result = WorkbookStatus::read_failed;
      workbook.problem.error = workbook.zip.error;
      break;
  }
  workbook.problem.part = part;
  return workbook.problem.status = result;
}

WorkbookStatus xml_problem(Workbook& workbook, const ZipEntryReader& entry, XmlStatus status, std::string_view part) {
  WorkbookStatus result = WorkbookStatus::xml_broken;
  switch (status) {
    case XmlStatus::ok: return WorkbookStatus::ok;
    case XmlStatus::broken:
    case XmlStatus::too_long: result = WorkbookStatus::xml_broken; break;
    case XmlStatus::declarations: result = WorkbookStatus::xml_declarations; break;
    case XmlStatus::too_deep: result = WorkbookStatus::xml_too_deep; break;
    // The XML reader only knows that its bytes stopped coming; the cause is in the entry, so an
    // encrypted part is reported as encrypted and not as broken XML.
    case XmlStatus::source_failed: return zip_problem(workbook, entry.status, part);
  }
  workbook.problem.part = part;
  return workbook.problem.status = result;
}

// Resets the position and the hidden columns, so one `SheetScan` can serve several passes.
// `merged` is not cleared here, because the areas the first pass found are applied to the rows of
// a later one.
WorkbookStatus start_sheet_scan(Workbook& workbook, std::size_t sheet, SheetScan& scan) {
  scan.workbook = &workbook;
  scan.sheet = sheet;
  scan.in_sheet_data = false;
  scan.finished = false;
  scan.last_row = -1;
  scan.ods_table = 0;
  scan.ods_depth = 0;
  scan.hidden_columns.clear();
  if (workbook.format == WorkbookFormat::xls) return start_xls_scan(scan);
  return workbook.format == WorkbookFormat::ods ? start_ods_scan(scan) : start_xlsx_scan(scan);
}

WorkbookStatus next_sheet_row(SheetScan& scan, SheetRow& row, bool& finished) {
  WorkbookStatus status = WorkbookStatus::ok;
  if (scan.workbook->format == WorkbookFormat::xls) {
    status = next_xls_row(scan, row, finished);
  } else {
    status = scan.workbook->format == WorkbookFormat::ods ? next_ods_row(scan, row, finished)
                                                           : next_xlsx_row(scan, row, finished);
  }
  if (status != WorkbookStatus::ok || finished || scan.merged.empty()) return status;
  // A merged area shows the value of its first cell only.
  const std::uint32_t last_row = row.row + row.repeat - 1;
  for (const MergedArea& area : scan.merged) {
    if (area.last_row < row.row || area.first_row > last_row) continue;
    // For the area B2:C3, row 1 keeps column 1 and clears column 2, while row 2 clears both.
    const bool first_row_only = row.repeat == 1 && area.first_row == row.row;
    for (CellValue& cell : row.cells) {
      if (cell.column < area.first_column || cell.column > area.last_column) continue;
      if (first_row_only && cell.column == area.first_column) continue;
      // The cell is emptied in place rather than erased, which keeps `cells` in step with
      // `text_starts`.
      cell.kind = CellKind::empty;
    }
  }
  return status;
}

WorkbookStatus read_sheet_head(Workbook& workbook, std::size_t sheet, SheetHead& head) {
  head = SheetHead{};
  if (workbook.format != WorkbookFormat::xlsx) return WorkbookStatus::ok;
  // A scan of its own, dropped on return, so the caller still starts its row scan from the top of
  // the part.
  SheetScan scan;
  if (WorkbookStatus status = start_sheet_scan(workbook, sheet, scan); status != WorkbookStatus::ok) return status;
  return read_xlsx_sheet_head(scan, head);
}

bool iso_date_serial(std::string_view text, double& serial) {
  unsigned year = 0, month = 0, day = 0;
  // The order of these tests matters: `substr` throws when its start lies beyond the end, and each
  // `digits_at` before it proves that the text is long enough.
  if (!digits_at(text, 0, 4, year) || text.substr(4, 1) != "-" || !digits_at(text, 5, 2, month) ||
      text.substr(7, 1) != "-" || !digits_at(text, 8, 2, day) || month < 1 || month > 12 || day < 1 || day > 31) {
    return false;
  }
  double fraction = 0;
  if (text.size() > 10) {
    unsigned hours = 0, minutes = 0, seconds = 0;
    if (text[10] != 'T' || !digits_at(text, 11, 2, hours) || !digits_at(text, 14, 2, minutes)) return false;
    // Seconds are optional: for 2026-12-01T12:30 the range does not fit and they stay 0. What
    // follows them is not read.
    digits_at(text, 17, 2, seconds);
    fraction = (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
  }
  serial = static_cast<double>(days_since_1899(year, month, day)) + fraction;
  return true;
}

// Walks the first section once, passing over literal characters so that their letters do not count
// as date or time letters.
NumberFormatKind classify_format_code(std::string_view code) {
  bool date = false, time = false, percent = false;
  for (std::size_t at = 0; at < code.size(); ++at) {
    char c = code[at];
    if (c == ';') break;  // the first section decides
    if (c == '"') {
      const std::size_t end = code.find('"', at + 1);
      // An unclosed quote takes the rest of the code, which ends the loop.
      at = end == std::string_view::npos ? code.size() : end;
      continue;
    }
    if (c == '\\' || c == '_' || c == '*') {
      ++at;
      continue;
    }
    if (c == '[') {
      const std::size_t end = code.find(']', at + 1);
      const std::string_view inside = code.substr(at + 1, end == std::string_view::npos ? 0 : end - at - 1);
      if (!inside.empty() && (inside[0] == 'h' || inside[0] == 'H' || inside[0] == 'm' || inside[0] == 'M' ||
                              inside[0] == 's' || inside[0] == 'S')) {
        // Elapsed time such as [h]:mm. Setting `time` here also makes the following mm count as
        // minutes, while [Red] is passed over.
        time = true;
      }
      at = end == std::string_view::npos ? code.size() : end;
      continue;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == 'g' && ends_with_ignoring_case(code.substr(0, std::min(code.size(), at + 7)), "general")) {
      at += 6;  // the general format, no letters of a date in it
      continue;
    }
    if (c == 'e' && at + 1 < code.size() && (code[at + 1] == '+' || code[at + 1] == '-')) {
      ++at;  // a scientific exponent
      continue;
    }
    if (c == 'y' || c == 'd') date = true;
    if (c == 'h' || c == 's') time = true;
    // An m is a month until an hour or second has been seen: in dd.mm.yyyy it means a date, in
    // h:mm it changes nothing.
    if (c == 'm') date = date || !time;
    if (c == '%') percent = true;
  }
  // Date wins over time, so dd.mm.yyyy hh:mm is a date, whose serial keeps the time in its
  // fraction.
  if (date) return NumberFormatKind::date;
  if (time) return NumberFormatKind::time;
  if (percent) return NumberFormatKind::percent;
  return NumberFormatKind::number;
}

// Call this once all texts of the row are in: appending to `row.texts` afterwards may move its
// bytes and leave the views dangling. `text_starts` needs one entry for each cell.
void settle_row_texts(SheetRow& row) {
  // Each text runs to the start of the next cell that has one, the last to the end.
  std::size_t end = row.texts.size();
  // With the texts "AppleBox" and the starts 0, npos, 5, going backwards gives the last cell
  // "Box", skips the middle one and gives the first "Apple".
  for (std::size_t i = row.cells.size(); i-- > 0;) {
    const std::size_t start = row.text_starts[i];
    if (start == std::string::npos) continue;
    row.cells[i].text = std::string_view(row.texts).substr(start, end - start);
    end = start;
  }
}

}  // namespace pricetrack::workbook
