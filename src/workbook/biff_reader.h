// The workbook stream of an .xls (BIFF8, and BIFF5 with its strings in the workbook's code
// page): its records read block by block, the workbook's globals (sheets, shared strings,
// number formats, date system) and the cells of one sheet, row after row, as sheet cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/compound_file.h"
#include "workbook/sheet_text.h"

namespace pricetrack::workbook {

// What is wrong with the stream; memory running out is std::bad_alloc.
enum class BiffStatus : std::uint8_t {
  ok,
  damaged,      // records that contradict themselves or run past the stream
  encrypted,    // the workbook is protected by a password
  too_old,      // a version before Excel 5
  read_failed,  // the file could not be read
};

BiffStatus biff_status_of(CompoundStatus status);

inline constexpr std::uint16_t biff_continue = 0x003C;
inline constexpr std::size_t biff_block_size = 256 * 1024;

struct BiffRecord {
  std::uint16_t type = 0;
  std::string_view data;   // valid until the next record is read
  std::uint64_t offset = 0;  // of the record's header in the stream
};

// The records of a stream, read in large blocks; a record is always whole in the block.
struct BiffRecordReader {
  CompoundFile* file = nullptr;
  const CompoundStream* stream = nullptr;
  std::string block;
  std::uint64_t block_start = 0;  // stream offset of block[0]
  std::uint64_t next = 0;         // stream offset of the next record's header
};

void start_biff_records(BiffRecordReader& reader, CompoundFile& file,
                        const CompoundStream& stream, std::uint64_t offset);

// The next record; `ended` at the end of the stream.
BiffStatus next_biff_record(BiffRecordReader& reader, BiffRecord& record, bool& ended);

// The type of the record that follows, without reading it; 0 at the end of the stream.
BiffStatus peek_biff_type(BiffRecordReader& reader, std::uint16_t& type);

enum class BiffVersion : std::uint8_t { biff5, biff8 };

// A sheet as the workbook lists it.
struct BiffSheet {
  std::string name;            // UTF-8
  std::uint32_t offset = 0;    // of its BOF record in the stream
  bool visible = true;
  bool worksheet = true;       // false for charts and macro sheets
};

struct WorkbookGlobals {
  BiffVersion version = BiffVersion::biff8;
  std::uint16_t code_page = 1252;  // of the byte strings of BIFF5
  DateSystem dates = DateSystem::from_1900;
  std::vector<BiffSheet> sheets;
  std::string shared_text;                   // the shared strings, UTF-8, one after another
  std::vector<std::uint32_t> shared_starts;  // where each begins, and one more entry at the end
  std::vector<CellKind> xf_kinds;            // what a number of each cell format is
};

// Reads the globals from the start of the workbook stream up to their EOF record.
BiffStatus read_workbook_globals(BiffRecordReader& reader, WorkbookGlobals& globals);

// Appends bytes of the workbook's code page as UTF-8.
void append_code_page_text(std::string_view bytes, std::uint16_t code_page, std::string& utf8);

struct XlsMergedArea {
  std::uint32_t first_row = 0, last_row = 0;
  std::uint32_t first_column = 0, last_column = 0;
};

// The cells of one sheet, handed out a row at a time in the order of the stream.
struct BiffSheetReader {
  BiffRecordReader records;
  const WorkbookGlobals* globals = nullptr;
  std::vector<CellValue> cells;  // the row handed out last
  std::string owned_text;        // texts of that row that are not shared strings
  struct OwnedText {
    std::size_t cell = 0, start = 0, size = 0;
  };
  std::vector<OwnedText> owned;  // where in `owned_text` each such cell's text is
  std::uint32_t row = 0;
  bool held = false;          // `held_record` belongs to the next row
  BiffRecord held_record;
  bool ended = false;
  int nested_depth = 0;       // of substreams (charts) inside the sheet, passed over
  // A formula whose text result is in the STRING record that follows it.
  bool string_pending = false;
  std::uint32_t pending_row = 0, pending_column = 0;
  // What the sheet says about itself, gathered as its records pass by.
  std::uint8_t hidden_columns_a_to_f = 0;
  std::vector<XlsMergedArea> merged;
};

// Starts reading the sheet whose BOF record is at `offset`.
BiffStatus start_biff_sheet(BiffSheetReader& reader, CompoundFile& file,
                            const CompoundStream& stream, const WorkbookGlobals& globals,
                            std::uint32_t offset);

// The next row that holds cells: `reader.row` and `reader.cells` (ascending columns as the
// stream gives them; texts valid until the next call). `ended` at the sheet's end.
BiffStatus next_biff_row(BiffSheetReader& reader, bool& ended);

}  // namespace pricetrack::workbook
