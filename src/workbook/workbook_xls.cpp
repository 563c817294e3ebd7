// The .xls format behind the workbook interface: its sheets listed from the workbook stream's
// globals, and each sheet's rows handed over from its records.
#include "workbook/workbook_parts.h"

namespace pricetrack::workbook {
namespace {

WorkbookStatus status_of(Workbook& workbook, XlsStatus status) {
  switch (status) {
    case XlsStatus::ok: return WorkbookStatus::ok;
    case XlsStatus::damaged: return WorkbookStatus::xls_damaged;
    case XlsStatus::encrypted: return WorkbookStatus::encrypted;
    case XlsStatus::too_old: return WorkbookStatus::xls_too_old;
    case XlsStatus::no_workbook: return WorkbookStatus::xls_no_workbook;
    case XlsStatus::read_failed: break;
  }
  workbook.problem.error = workbook.xls.compound.error;
  return WorkbookStatus::read_failed;
}

// The sheet's merged areas and hidden columns, known once its records have all passed.
void note_sheet_end(SheetScan& scan) {
  const BiffSheetReader& reader = scan.xls_sheet;
  for (std::uint32_t column = 0; column < 6; ++column) {
    if ((reader.hidden_columns_a_to_f >> column & 1u) != 0) scan.hidden_columns.push_back(column);
  }
  if (!scan.merged.empty()) return;  // the second pass has them from the first
  for (const XlsMergedArea& area : reader.merged) {
    scan.merged.push_back({area.first_row, area.first_column, area.last_row, area.last_column});
  }
}

}  // namespace

WorkbookStatus open_xls(Workbook& workbook) {
  if (workbook.xls_bare_old) return WorkbookStatus::xls_too_old;
  XlsWorkbook& xls = workbook.xls;
  ByteSource source;
  if (const int error = file_byte_source(*workbook.file, source); error != 0) {
    workbook.problem.error = error;
    return WorkbookStatus::read_failed;
  }
  const XlsStatus status = open_xls_workbook(source, xls);
  if (status != XlsStatus::ok) return status_of(workbook, status);
  workbook.dates = xls.globals.dates;
  workbook.sheets.clear();
  for (const BiffSheet& sheet : xls.globals.sheets) {
    WorkbookSheet listed;
    listed.name = sheet.name;
    listed.hidden = !sheet.visible;
    workbook.sheets.push_back(std::move(listed));
  }
  return WorkbookStatus::ok;
}

WorkbookStatus start_xls_scan(SheetScan& scan) {
  XlsWorkbook& xls = scan.workbook->xls;
  const BiffSheet& sheet = xls.globals.sheets[scan.sheet];
  // A chart or a macro sheet holds no cells that a price list could be.
  if (!sheet.worksheet) {
    scan.finished = true;
    return WorkbookStatus::ok;
  }
  return status_of(*scan.workbook, xls_status_of(start_biff_sheet(
                                       scan.xls_sheet, xls.compound, xls.stream, xls.globals, sheet.offset)));
}

WorkbookStatus next_xls_row(SheetScan& scan, SheetRow& row, bool& finished) {
  finished = false;
  row.repeat = 1;
  row.cells.clear();
  if (scan.finished) {
    finished = true;
    return WorkbookStatus::ok;
  }
  bool ended = false;
  const XlsStatus status = xls_status_of(next_biff_row(scan.xls_sheet, ended));
  if (status != XlsStatus::ok) return status_of(*scan.workbook, status);
  if (ended) {
    scan.finished = finished = true;
    note_sheet_end(scan);
    return WorkbookStatus::ok;
  }
  row.row = scan.xls_sheet.row;
  for (const CellValue& cell : scan.xls_sheet.cells) {
    if (cell.column >= xls_max_columns) return WorkbookStatus::xls_damaged;
  }
  // The texts stay where the sheet's reader keeps them until its next row.
  row.cells = scan.xls_sheet.cells;
  return WorkbookStatus::ok;
}

}  // namespace pricetrack::workbook
