// A workbook opened for reading its sheets as price lists: the format told by content, the
// list of sheets, what cells mean (shared strings, number formats, the date system), and a scan
// that hands over one sheet's rows, cells in column order, for the .xlsx and .ods formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "workbook/sheet_text.h"
#include "workbook/xls_workbook.h"
#include "workbook/xml_reader.h"
#include "workbook/zip_archive.h"

namespace pricetrack::workbook {

enum class WorkbookFormat : std::uint8_t {
  text,       // no workbook: an ordinary price list
  xlsx,       // Office Open XML workbook (.xlsx, .xlsm)
  ods,        // OpenDocument spreadsheet
  xlsb,       // the binary Office Open XML workbook
  encrypted,  // a compound file that holds an encrypted package, or named as a ZIP workbook
  xls,        // the compound file of an Excel 97-2003 workbook
  broken,     // a ZIP that cannot be read
  other_zip,  // a ZIP that holds no workbook
};

enum class WorkbookStatus : std::uint8_t {
  ok,
  broken,            // the ZIP or a part of it is damaged (`part`)
  encrypted,
  too_large,         // a part inflates beyond the cap
  xml_broken,        // a part is not well-formed XML (`part`)
  xml_declarations,  // a part declares a document type or entities
  xml_too_deep,
  too_many_columns,
  too_many_rows,
  read_failed,       // the system's error number in `error`
  xls_damaged,       // an .xls whose compound file or records contradict themselves
  xls_too_old,       // an .xls of Excel 2 to 4
  xls_no_workbook,   // a compound file without a workbook stream (a text document)
};

struct WorkbookProblem {
  WorkbookStatus status = WorkbookStatus::ok;
  std::string part;
  int error = 0;
};

struct WorkbookSheet {
  std::string name;  // UTF-8
  bool hidden = false;
  std::string part;  // .xlsx: the sheet's part; .ods: empty (all sheets live in content.xml)
};

// A number format as it bears on the text of a number.
enum class NumberFormatKind : std::uint8_t { number, date, time, percent };

struct Workbook {
  WorkbookFormat format = WorkbookFormat::text;
  fs::File* file = nullptr;
  ZipArchive zip;
  std::vector<WorkbookSheet> sheets;
  DateSystem dates = DateSystem::from_1900;
  // .xlsx: every shared string, one after another, and where each starts (one more at the end).
  std::string shared_strings;
  std::vector<std::size_t> shared_string_starts;
  std::vector<NumberFormatKind> cell_style_kinds;  // by the index of a cell's style (s=)
  // .ods: what each named cell style's data style makes of a number.
  std::vector<std::pair<std::string, NumberFormatKind>> ods_cell_styles;
  // .xls: the compound file and the workbook stream's globals; `xls_bare_old` for a workbook
  // of Excel 2 to 4 (records with no compound file around them).
  XlsWorkbook xls;
  bool xls_bare_old = false;
  WorkbookProblem problem;
};

// The format of the open file `file` named `path`, told by its first bytes and, for a ZIP, by
// the parts it holds: the one place that decides how a price list is read. A ZIP's directory
// is left read in `workbook`; the file is left at its start. read_failed sets `error`.
WorkbookFormat decide_price_file_format(const std::string& path, fs::File& file, Workbook& workbook,
                                        int& error);

// Reads the list of sheets and what cells mean, for a workbook whose format is xlsx or ods.
// Here and below, memory running out is std::bad_alloc, which no status stands for.
WorkbookStatus open_workbook(Workbook& workbook);

// One row as a scan hands it over: `repeat` equal rows from `row` (an .ods row may stand for
// many), cells in ascending column order, texts valid until the next row.
struct SheetRow {
  std::uint32_t row = 0;
  std::uint32_t repeat = 1;
  std::vector<CellValue> cells;
  std::string texts;
  std::vector<std::size_t> text_starts;  // per cell: where its text starts in `texts`, or npos
};

struct MergedArea {
  std::uint32_t first_row, first_column, last_row, last_column;
};

struct SheetScan {
  Workbook* workbook = nullptr;
  std::size_t sheet = 0;
  ZipEntryReader entry;
  XmlReader xml;
  bool in_sheet_data = false;
  bool finished = false;
  std::int64_t last_row = -1;       // the row handed over last (-1: none yet)
  std::uint32_t ods_table = 0;      // .ods: tables passed so far
  std::uint32_t ods_depth = 0;      // .ods: depth of the sheet's table element
  std::vector<MergedArea> merged;   // found by the first pass; cells they cover are cleared
  std::vector<std::uint32_t> hidden_columns;  // found while scanning (.xlsx cols, .ods columns)
  BiffSheetReader xls_sheet;        // .xls: the sheet's records
  std::string cell_text;            // scratch for the text of one cell
};

WorkbookStatus start_sheet_scan(Workbook& workbook, std::size_t sheet, SheetScan& scan);

// The next row that holds a cell; `finished` set (and no row) at the end of the sheet.
WorkbookStatus next_sheet_row(SheetScan& scan, SheetRow& row, bool& finished);

// What an .xlsx sheet says of itself before its rows: the used range it declares (its
// <dimension>), which is its true width in the files office programs write, and its hidden
// columns.
struct SheetHead {
  bool has_dimension = false;
  std::uint32_t columns = 0;
  std::vector<std::uint32_t> hidden_columns;
};

// Reads the sheet's part up to its rows. An .ods sheet, or one without a part, declares nothing.
WorkbookStatus read_sheet_head(Workbook& workbook, std::size_t sheet, SheetHead& head);

// Day serial of an ISO 8601 date (2026-12-01, 2026-12-01T12:00:00) in the 1900 system; false
// when it is none.
bool iso_date_serial(std::string_view text, double& serial);

// What a number format code (dd.mm.yyyy, 0.00%, h:mm) makes of a number.
NumberFormatKind classify_format_code(std::string_view code);

}  // namespace pricetrack::workbook
