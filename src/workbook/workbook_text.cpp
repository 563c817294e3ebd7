#include "workbook/workbook_text.h"

#include <new>

namespace pricetrack::workbook {
namespace {

// About this much text is made at a time: enough to fill a few of the reader's blocks.
constexpr std::size_t text_batch = 1 << 16;

SheetTextStatus make_more_text(void* context, std::string& out, bool& finished) {
  auto& text = *static_cast<WorkbookText*>(context);
  while (out.size() < text_batch) {
    bool ended = false;
    text.status = next_sheet_row(text.scan, text.row, ended);
    if (text.status != WorkbookStatus::ok) return SheetTextStatus::no_memory;
    if (ended) {
      finished = true;
      return finish_sheet_text(text.writer, out);
    }
    const std::uint32_t end = text.row.row + text.row.repeat;
    for (std::uint32_t row = text.row.row; row < end && row < text.writer.geometry.rows; ++row) {
      const SheetTextStatus status = append_sheet_row(text.writer, row, text.row.cells, out);
      if (status != SheetTextStatus::ok) return status;
    }
  }
  return SheetTextStatus::ok;
}

}  // namespace

WorkbookStatus measure_sheet(Workbook& workbook, std::size_t sheet, NamesCharset charset, SheetMeasure& measure) {
  SheetScan scan;
  if (WorkbookStatus status = start_sheet_scan(workbook, sheet, scan); status != WorkbookStatus::ok) return status;
  SheetRow row;
  try {
    for (;;) {
      bool finished = false;
      if (WorkbookStatus status = next_sheet_row(scan, row, finished); status != WorkbookStatus::ok) return status;
      if (finished) break;
      const std::uint32_t last = row.row + row.repeat - 1;
      for (const CellValue& cell : row.cells) {
        note_cell_in_geometry(measure.geometry, last, cell);
        if (measure.unmappable || (cell.kind != CellKind::text && cell.kind != CellKind::error)) continue;
        if (!check_cell_text(cell.text, charset)) {
          measure.unmappable = true;
          measure.bad_row = row.row;
          measure.bad_column = cell.column;
        }
      }
    }
    for (const std::uint32_t column : scan.hidden_columns) note_hidden_column(measure.geometry, column);
    measure.merged = std::move(scan.merged);
  } catch (const std::bad_alloc&) {
    return WorkbookStatus::no_memory;
  }
  return WorkbookStatus::ok;
}

WorkbookStatus start_workbook_text(Workbook& workbook, std::size_t sheet, const SheetMeasure& measure,
                                   NamesCharset charset, bool replace_unmappable, WorkbookText& text) {
  if (WorkbookStatus status = start_sheet_scan(workbook, sheet, text.scan); status != WorkbookStatus::ok) {
    return status;
  }
  try {
    text.scan.merged = measure.merged;
  } catch (const std::bad_alloc&) {
    return WorkbookStatus::no_memory;
  }
  start_sheet_text(text.writer, measure.geometry, charset, workbook.dates);
  text.writer.replace_unmappable = replace_unmappable;
  text.source.make_more = make_more_text;
  text.source.reader = &text;
  text.producer = BlockProducer{fill_from_sheet_text, &text.source};
  return WorkbookStatus::ok;
}

}  // namespace pricetrack::workbook
