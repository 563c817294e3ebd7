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

struct WorkbookText {
  SheetScan scan;
  SheetRow row;
  SheetTextWriter writer;
  SheetTextSource source;
  BlockProducer producer;
  WorkbookStatus status = WorkbookStatus::ok;  // what stopped the making of text
};

// Gets `text.producer` ready to make the text of the measured sheet. With `replace_unmappable`
// a character the charset lacks becomes '?' (for looking a sheet over, never for a count).
WorkbookStatus start_workbook_text(Workbook& workbook, std::size_t sheet, const SheetMeasure& measure,
                                   NamesCharset charset, bool replace_unmappable, WorkbookText& text);

}  // namespace pricetrack::workbook
