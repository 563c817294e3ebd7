/*
 * Makes the text of one sheet in one of two ways. The longer way first runs measure_sheet for the
 * geometry, the merged areas and the first text outside the charset, then start_workbook_text
 * scans the sheet again with those results. The shorter way trusts the columns declared in the
 * sheet's head and gathers the true geometry while the text is made. Both hand make_more_text to
 * the producer, which pulls rows from the scan into the writer, with WorkbookText holding the
 * state between calls. The answer of declared_width_held counts once that scan has reached its
 * end.
 */
#include "workbook/workbook_text.h"


namespace pricetrack::workbook {
namespace {

// About this much text is made at a time: enough to fill a few of the reader's blocks.
constexpr std::size_t text_batch = 1 << 16;

// What the rows of a sheet read on its declared width show of its true geometry.
void note_found_cells(WorkbookText& text) {
  const SheetRow& row = text.row;
  // The last row of a repeated run: row 4 with repeat 3 covers rows 4 to 6.
  const std::uint32_t last = row.row + row.repeat - 1;
  for (const CellValue& cell : row.cells) {
    if (!cell_holds_value(cell)) continue;
    note_cell_in_geometry(text.found, last, cell);
    // Cells further down need no record, since declared_width_held refuses a merged area that
    // reaches these rows.
    if (row.row >= remembered_rows) continue;
    // A repeated row is not spelled out in the list; the overflow flag then makes
    // declared_width_held refuse a sheet with merged areas.
    if (text.early_cells.size() >= remembered_cells || row.repeat != 1) {
      text.early_cells_overflow = true;
      continue;
    }
    text.early_cells.emplace_back(row.row, cell.column);
  }
}

// Rows go in whole, so `out` may end longer than the batch. A scan failure stays in text.status,
// as the returned status says no more than that the cells failed.
SheetTextStatus make_more_text(void* context, std::string& out, bool& finished) {
  auto& text = *static_cast<WorkbookText*>(context);
  while (out.size() < text_batch) {
    bool ended = false;
    text.status = next_sheet_row(text.scan, text.row, ended);
    if (text.status != WorkbookStatus::ok) return SheetTextStatus::cells_failed;
    if (ended) {
      finished = true;
      // No rows follow the last that holds a value: the declared length is never padded to.
      if (text.on_declared_width) text.writer.geometry.rows = text.writer.next_row;
      return finish_sheet_text(text.writer, out);
    }
    if (text.on_declared_width) note_found_cells(text);
    const std::uint32_t end = text.row.row + text.row.repeat;
    // Clipped to the geometry: row 10 repeated 1000 times on a sheet of 12 rows writes rows 10 and
    // 11.
    for (std::uint32_t row = text.row.row; row < end && row < text.writer.geometry.rows; ++row) {
      const SheetTextStatus status = append_sheet_row(text.writer, row, text.row.cells, out);
      if (status != SheetTextStatus::ok) return status;
    }
  }
  return SheetTextStatus::ok;
}

}  // namespace

// Adds to `measure` without resetting its geometry or its unmappable mark, so it expects a fresh
// one.
WorkbookStatus measure_sheet(Workbook& workbook, std::size_t sheet, NamesCharset charset, SheetMeasure& measure) {
  SheetScan scan;
  if (WorkbookStatus status = start_sheet_scan(workbook, sheet, scan); status != WorkbookStatus::ok) return status;
  SheetRow row;
  for (;;) {
    bool finished = false;
    if (WorkbookStatus status = next_sheet_row(scan, row, finished); status != WorkbookStatus::ok) return status;
    if (finished) break;
    const std::uint32_t last = row.row + row.repeat - 1;
    for (const CellValue& cell : row.cells) {
      note_cell_in_geometry(measure.geometry, last, cell);
      // After the first unmappable text the checks stop, but the geometry still takes in the
      // remaining cells.
      if (measure.unmappable || (cell.kind != CellKind::text && cell.kind != CellKind::error)) continue;
      if (!check_cell_text(cell.text, charset)) {
        measure.unmappable = true;
        measure.bad_row = row.row;
        measure.bad_column = cell.column;
      }
    }
  }
  // Waits for the end of the scan, because the .xls reader hands over its hidden columns there.
  for (const std::uint32_t column : scan.hidden_columns) note_hidden_column(measure.geometry, column);
  measure.merged = std::move(scan.merged);
  return WorkbookStatus::ok;
}

WorkbookStatus start_workbook_text(Workbook& workbook, std::size_t sheet, const SheetMeasure& measure,
                                   NamesCharset charset, bool replace_unmappable, WorkbookText& text) {
  if (WorkbookStatus status = start_sheet_scan(workbook, sheet, text.scan); status != WorkbookStatus::ok) {
    return status;
  }
  // The scan itself meets the merged areas after the rows, too late for writing them, so the first
  // pass supplies them.
  text.scan.merged = measure.merged;
  start_sheet_text(text.writer, measure.geometry, charset, workbook.dates);
  text.writer.replace_unmappable = replace_unmappable;
  text.source = SheetTextSource{};
  text.source.make_more = make_more_text;
  // The source points at `text` and the producer at its source, so `text` must stay where it is
  // while text is being made.
  text.source.reader = &text;
  text.producer = BlockProducer{fill_from_sheet_text, &text.source};
  text.status = WorkbookStatus::ok;
  text.on_declared_width = false;
  text.found = SheetGeometry{};
  text.early_cells.clear();
  text.early_cells_overflow = false;
  return WorkbookStatus::ok;
}

WorkbookStatus start_text_on_declared_width(Workbook& workbook, std::size_t sheet, const SheetHead& head,
                                            NamesCharset charset, WorkbookText& text) {
  SheetMeasure declared;
  declared.geometry.columns = head.columns;
  // The row count is not known yet; the largest one keeps rows from being clipped until
  // make_more_text puts in the real count.
  declared.geometry.rows = max_sheet_rows;
  for (const std::uint32_t column : head.hidden_columns) note_hidden_column(declared.geometry, column);
  if (WorkbookStatus status = start_workbook_text(workbook, sheet, declared, charset, false, text);
      status != WorkbookStatus::ok) {
    return status;
  }
  text.on_declared_width = true;
  return WorkbookStatus::ok;
}

bool declared_width_held(const WorkbookText& text) {
  if (!text.on_declared_width) return true;
  if (text.found.columns != text.writer.geometry.columns) return false;
  for (const MergedArea& area : text.scan.merged) {
    if (area.last_row >= remembered_rows || text.early_cells_overflow) return false;
    for (const auto& [row, column] : text.early_cells) {
      const bool inside = row >= area.first_row && row <= area.last_row && column >= area.first_column &&
                          column <= area.last_column;
      // With A1:C1 merged, a value in B1 fails the check and one in A1 does not.
      if (inside && !(row == area.first_row && column == area.first_column)) return false;
    }
  }
  return true;
}

}  // namespace pricetrack::workbook
