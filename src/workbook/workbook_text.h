// A chosen sheet of an open workbook made into the text of a price list: the first pass that
// learns its used range and checks every text against the names' charset, and the second
// that makes the text block by block for the line reader.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/line_reader.h"
#include "workbook/sheet_text.h"
#include "workbook/workbook.h"

namespace pricetrack::workbook {

struct SheetMeasure {
  SheetGeometry geometry;
  std::vector<MergedArea> merged;
  bool unmappable = false;  // the first text the charset lacks a character of, at bad_row/bad_column
  std::uint32_t bad_row = 0;
  std::uint32_t bad_column = 0;
};

// The first pass over sheet `sheet`.
WorkbookStatus measure_sheet(Workbook& workbook, std::size_t sheet, NamesCharset charset, SheetMeasure& measure);

// Rows below this are remembered cell by cell while a sheet is read once on its declared width,
// so that the merged areas found at its end can be checked against them: in price lists such
// areas are headings at the top.
inline constexpr std::uint32_t remembered_rows = 1024;
inline constexpr std::size_t remembered_cells = 1 << 16;

struct WorkbookText {
  SheetScan scan;
  SheetRow row;
  SheetTextWriter writer;
  SheetTextSource source;
  BlockProducer producer;
  WorkbookStatus status = WorkbookStatus::ok;  // what stopped the making of text
  // Made on the width the sheet declares, without a first pass: what the sheet turned out to
  // be, to tell whether the text is the one a first pass would have given.
  bool on_declared_width = false;
  SheetGeometry found;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> early_cells;  // (row, column) holding a value
  bool early_cells_overflow = false;
};

// Gets `text` ready to make the text of an .xlsx sheet in one pass, on the width its head
// declares; `declared_width_held` tells afterwards whether the text came out as a first pass
// would have made it (the width right, no merged area over a value but its first).
WorkbookStatus start_text_on_declared_width(Workbook& workbook, std::size_t sheet, const SheetHead& head,
                                            NamesCharset charset, WorkbookText& text);
bool declared_width_held(const WorkbookText& text);

// Gets `text.producer` ready to make the text of the measured sheet. With `replace_unmappable`
// a character the charset lacks becomes '?' (for looking a sheet over, never for a count).
WorkbookStatus start_workbook_text(Workbook& workbook, std::size_t sheet, const SheetMeasure& measure,
                                   NamesCharset charset, bool replace_unmappable, WorkbookText& text);

}  // namespace pricetrack::workbook
