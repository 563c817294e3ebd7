// What the readers of the two ZIP workbook formats share: a part of the archive read as XML,
// and the statuses of the ZIP and XML readers told as the workbook's.
#pragma once

#include <string_view>

#include "workbook/workbook.h"

namespace pricetrack::workbook {

// Starts reading the part `name` as XML; broken when the archive lacks it.
WorkbookStatus start_part(Workbook& workbook, std::string_view name, ZipEntryReader& entry, XmlReader& xml);

// The workbook's status after the XML reader stopped with `status` (the entry's own when the
// bytes could not be had), the part's name kept for the message.
WorkbookStatus xml_problem(Workbook& workbook, const ZipEntryReader& entry, XmlStatus status,
                           std::string_view part);

WorkbookStatus zip_problem(Workbook& workbook, ZipStatus status, std::string_view part);

// The next event of a part, its failure recorded as the workbook's problem.
inline WorkbookStatus next_part_event(Workbook& workbook, ZipEntryReader& entry, XmlReader& xml) {
  const XmlStatus status = next_xml_event(xml);
  if (status == XmlStatus::ok) return WorkbookStatus::ok;
  return xml_problem(workbook, entry, status, entry.entry != nullptr ? std::string_view(entry.entry->name) : "");
}

WorkbookStatus open_xlsx(Workbook& workbook);
WorkbookStatus start_xlsx_scan(SheetScan& scan);
WorkbookStatus next_xlsx_row(SheetScan& scan, SheetRow& row, bool& finished);

WorkbookStatus read_xlsx_sheet_head(SheetScan& scan, SheetHead& head);

WorkbookStatus open_xls(Workbook& workbook);
WorkbookStatus start_xls_scan(SheetScan& scan);
WorkbookStatus next_xls_row(SheetScan& scan, SheetRow& row, bool& finished);

WorkbookStatus open_ods(Workbook& workbook);
WorkbookStatus start_ods_scan(SheetScan& scan);
WorkbookStatus next_ods_row(SheetScan& scan, SheetRow& row, bool& finished);

// A text attribute as an unsigned number (decimal digits only); false otherwise. Defined here,
// since a sheet's every cell and row reads a few.
inline bool read_unsigned(std::string_view text, std::uint64_t& value) {
  if (text.empty() || text.size() > 18) return false;
  std::uint64_t result = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<std::uint64_t>(c - '0');
  }
  value = result;
  return true;
}

// Sets each cell's text view from its place in the row's texts.
void settle_row_texts(SheetRow& row);

}  // namespace pricetrack::workbook
