#include "workbook/xls_workbook.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pricetrack::workbook {
namespace {

// Enough rows at a time that the line reader rarely waits, few enough to stay small.
constexpr std::size_t text_batch_bytes = 64 * 1024;

long long read_memory(void* context, std::uint64_t offset, char* buffer, std::size_t size) {
  const std::string_view& bytes = *static_cast<const std::string_view*>(context);
  if (offset >= bytes.size()) return 0;
  const std::size_t count = std::min<std::size_t>(size, bytes.size() - offset);
  std::memcpy(buffer, bytes.data() + offset, count);
  return static_cast<long long>(count);
}

XlsStatus start_sheet(XlsWorkbook& workbook, std::size_t sheet, BiffSheetReader& reader) {
  if (sheet >= workbook.globals.sheets.size()) return XlsStatus::damaged;
  return xls_status_of(start_biff_sheet(reader, workbook.file, workbook.stream, workbook.globals,
                                        workbook.globals.sheets[sheet].offset));
}

void note_row(XlsSheetScan& scan, std::uint32_t row, const std::vector<CellValue>& cells,
              NamesCharset charset) {
  for (const CellValue& cell : cells) {
    note_cell_in_geometry(scan.geometry, row, cell);
    if (scan.unmappable || (cell.kind != CellKind::text && cell.kind != CellKind::error)) {
      continue;
    }
    if (!check_cell_text(cell.text, charset)) {
      scan.unmappable = true;
      scan.bad_row = row;
      scan.bad_column = cell.column;
    }
  }
}

XlsStatus scan_rows(XlsWorkbook& workbook, std::size_t sheet, NamesCharset charset,
                    XlsSheetScan& scan) {
  BiffSheetReader reader;
  XlsStatus status = start_sheet(workbook, sheet, reader);
  if (status != XlsStatus::ok) return status;
  for (;;) {
    bool ended = false;
    status = xls_status_of(next_biff_row(reader, ended));
    if (status != XlsStatus::ok) return status;
    if (ended) break;
    for (const CellValue& cell : reader.cells) {
      if (cell.column >= xls_max_columns) return XlsStatus::damaged;
    }
    note_row(scan, reader.row, reader.cells, charset);
  }
  for (std::uint32_t column = 0; column < 6; ++column) {
    if ((reader.hidden_columns_a_to_f >> column & 1) != 0) note_hidden_column(scan.geometry, column);
  }
  scan.merged = std::move(reader.merged);
  std::sort(scan.merged.begin(), scan.merged.end(),
            [](const XlsMergedArea& a, const XlsMergedArea& b) { return a.first_row < b.first_row; });
  return XlsStatus::ok;
}

// The row's cells without those a merged area covers (all but its first cell).
const std::vector<CellValue>& uncovered_cells(XlsSheetText& text) {
  const std::uint32_t row = text.reader.row;
  std::erase_if(text.active, [row](const XlsMergedArea& area) { return area.last_row < row; });
  while (text.next_merged < text.merged.size() && text.merged[text.next_merged].first_row <= row) {
    if (text.merged[text.next_merged].last_row >= row) text.active.push_back(text.merged[text.next_merged]);
    ++text.next_merged;
  }
  if (text.active.empty()) return text.reader.cells;
  text.kept.clear();
  for (const CellValue& cell : text.reader.cells) {
    const bool covered = std::any_of(text.active.begin(), text.active.end(), [&](const XlsMergedArea& a) {
      return cell.column >= a.first_column && cell.column <= a.last_column &&
             !(row == a.first_row && cell.column == a.first_column);
    });
    if (!covered) text.kept.push_back(cell);
  }
  return text.kept;
}

SheetTextStatus make_more_rows(void* context, std::string& out, bool& finished) {
  XlsSheetText& text = *static_cast<XlsSheetText*>(context);
  finished = false;
  try {
    while (out.size() < text_batch_bytes) {
      bool ended = false;
      text.failure = xls_status_of(next_biff_row(text.reader, ended));
      if (text.failure != XlsStatus::ok) return SheetTextStatus::no_memory;
      if (ended) {
        finished = true;
        return finish_sheet_text(text.writer, out);
      }
      const SheetTextStatus status =
          append_sheet_row(text.writer, text.reader.row, uncovered_cells(text), out);
      if (status != SheetTextStatus::ok) return status;
    }
    return SheetTextStatus::ok;
  } catch (const std::bad_alloc&) {
    text.failure = XlsStatus::no_memory;
    return SheetTextStatus::no_memory;
  }
}

}  // namespace

XlsStatus xls_status_of(BiffStatus status) {
  switch (status) {
    case BiffStatus::ok: return XlsStatus::ok;
    case BiffStatus::damaged: return XlsStatus::damaged;
    case BiffStatus::encrypted: return XlsStatus::encrypted;
    case BiffStatus::too_old: return XlsStatus::too_old;
    case BiffStatus::read_failed: return XlsStatus::read_failed;
    case BiffStatus::no_memory: return XlsStatus::no_memory;
  }
  return XlsStatus::damaged;
}

ByteSource memory_byte_source(const std::string_view& bytes) {
  ByteSource source;
  source.read_at = read_memory;
  source.context = const_cast<std::string_view*>(&bytes);
  source.size = bytes.size();
  return source;
}

XlsStatus open_xls_workbook(const ByteSource& source, XlsWorkbook& workbook) {
  CompoundStatus status = open_compound_file(source, workbook.file);
  bool is_book = false;
  if (status == CompoundStatus::ok) status = find_workbook_stream(workbook.file, workbook.stream, is_book);
  if (status == CompoundStatus::no_workbook) return XlsStatus::no_workbook;
  if (status != CompoundStatus::ok) return xls_status_of(biff_status_of(status));
  BiffRecordReader reader;
  start_biff_records(reader, workbook.file, workbook.stream, 0);
  return xls_status_of(read_workbook_globals(reader, workbook.globals));
}

XlsStatus scan_xls_sheet(XlsWorkbook& workbook, std::size_t sheet, NamesCharset charset,
                         XlsSheetScan& scan) {
  scan = XlsSheetScan{};
  try {
    return scan_rows(workbook, sheet, charset, scan);
  } catch (const std::bad_alloc&) {
    return XlsStatus::no_memory;
  }
}

XlsStatus start_xls_sheet_text(XlsWorkbook& workbook, std::size_t sheet,
                               const XlsSheetScan& scan, NamesCharset charset,
                               XlsSheetText& text, SheetTextSource& source) {
  try {
    const XlsStatus status = start_sheet(workbook, sheet, text.reader);
    if (status != XlsStatus::ok) return status;
    start_sheet_text(text.writer, scan.geometry, charset, workbook.globals.dates);
    text.merged = scan.merged;
    text.next_merged = 0;
    text.active.clear();
    text.failure = XlsStatus::ok;
    source = SheetTextSource{};
    source.make_more = make_more_rows;
    source.reader = &text;
    return XlsStatus::ok;
  } catch (const std::bad_alloc&) {
    return XlsStatus::no_memory;
  }
}

XlsStatus xls_sheet_text(XlsWorkbook& workbook, std::size_t sheet, NamesCharset charset,
                         std::string& out) {
  XlsSheetScan scan;
  XlsStatus status = scan_xls_sheet(workbook, sheet, charset, scan);
  if (status != XlsStatus::ok) return status;
  XlsSheetText text;
  SheetTextSource source;
  status = start_xls_sheet_text(workbook, sheet, scan, charset, text, source);
  if (status != XlsStatus::ok) return status;
  bool finished = false;
  while (!finished) {
    const SheetTextStatus made = make_more_rows(&text, out, finished);
    if (made != SheetTextStatus::ok) {
      return text.failure != XlsStatus::ok ? text.failure : XlsStatus::damaged;
    }
  }
  return XlsStatus::ok;
}

}  // namespace pricetrack::workbook
