// An .xls workbook read for its sheets' text: the compound file opened, the workbook stream's
// globals read, and a sheet handed to the sheet-text layer in two passes over its records
// (the first learns its used range and checks its texts, the second writes it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/biff_reader.h"
#include "workbook/compound_file.h"
#include "workbook/sheet_text.h"

namespace pricetrack::workbook {

enum class XlsStatus : std::uint8_t {
  ok,
  damaged,
  encrypted,
  too_old,
  no_workbook,
  read_failed,
  no_memory,
};

// The widest sheet the format can hold; a cell beyond it is a damaged file.
inline constexpr std::uint32_t xls_max_columns = 256;

XlsStatus xls_status_of(BiffStatus status);

struct XlsWorkbook {
  CompoundFile file;
  CompoundStream stream;
  WorkbookGlobals globals;
};

// A ByteSource over bytes in memory (`bytes` must outlive it).
ByteSource memory_byte_source(const std::string_view& bytes);

XlsStatus open_xls_workbook(const ByteSource& source, XlsWorkbook& workbook);

// What the first pass learns of a sheet.
struct XlsSheetScan {
  SheetGeometry geometry;
  std::vector<XlsMergedArea> merged;
  bool unmappable = false;  // some text lacks a character of the names' charset
  std::uint32_t bad_row = 0, bad_column = 0;  // the first such cell
};

XlsStatus scan_xls_sheet(XlsWorkbook& workbook, std::size_t sheet, NamesCharset charset,
                         XlsSheetScan& scan);

// The second pass, made on demand through a SheetTextSource.
struct XlsSheetText {
  BiffSheetReader reader;
  SheetTextWriter writer;
  std::vector<XlsMergedArea> merged;  // ascending first rows
  std::size_t next_merged = 0;
  std::vector<XlsMergedArea> active;  // the areas the current row crosses
  std::vector<CellValue> kept;     // the row's cells that no merged area covers
  XlsStatus failure = XlsStatus::ok;  // what stopped the reading, when it was no text
};

// Starts the second pass over `sheet` and points `source` at it; `text` must stay in place
// while `source` is read.
XlsStatus start_xls_sheet_text(XlsWorkbook& workbook, std::size_t sheet,
                               const XlsSheetScan& scan, NamesCharset charset,
                               XlsSheetText& text, SheetTextSource& source);

// The whole text of a sheet at once (both passes), for tests and checks of small sheets.
XlsStatus xls_sheet_text(XlsWorkbook& workbook, std::size_t sheet, NamesCharset charset,
                         std::string& out);

}  // namespace pricetrack::workbook
