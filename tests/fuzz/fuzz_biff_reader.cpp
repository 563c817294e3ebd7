// A workbook stream read for its globals and the rows of each sheet. Whatever the records, the
// reading must end with a status, every sheet in as many steps as it has records at most, rows
// handed out with the columns their records give and texts of valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "workbook/biff_reader.h"

using namespace pricetrack::workbook;

namespace {

void read_sheet(CompoundFile& file, const CompoundStream& stream, const WorkbookGlobals& globals,
                std::uint32_t offset) {
  BiffSheetReader reader;
  if (start_biff_sheet(reader, file, stream, globals, offset) != BiffStatus::ok) return;
  // Each row takes one record at least, and a record four bytes.
  const std::uint64_t most_rows = stream.size / 4 + 1;
  for (std::uint64_t rows = 0;; ++rows) {
    if (rows > most_rows) std::abort();
    bool ended = false;
    if (next_biff_row(reader, ended) != BiffStatus::ok || ended) return;
    for (const CellValue& cell : reader.cells) {
      if ((cell.kind == CellKind::text || cell.kind == CellKind::error) &&
          !check_cell_text(cell.text, NamesCharset::utf8)) {
        std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CompoundFile file;
  CompoundStream stream;
  stream.in_memory = true;
  stream.bytes.assign(reinterpret_cast<const char*>(data), size);
  stream.size = size;
  BiffRecordReader records;
  start_biff_records(records, file, stream, 0);
  WorkbookGlobals globals;
  if (read_workbook_globals(records, globals) != BiffStatus::ok) return 0;
  for (const BiffSheet& sheet : globals.sheets) read_sheet(file, stream, globals, sheet.offset);
  return 0;
}
