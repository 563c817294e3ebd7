// The BIFF reader on workbook streams built record by record: the number forms of RK cells,
// strings that a CONTINUE record cuts and whose characters change width there, number formats
// that make a cell a date, a time or a percent, and records that run past the stream.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "workbook/biff_reader.h"
#include "workbook/xls_workbook.h"

namespace pricetrack::workbook {
namespace {

// Low byte first: 0x0809 becomes the bytes 09 08. Bits above the sixteenth are dropped.
std::string le16(unsigned value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)}; }
std::string le32(std::uint32_t value) { return le16(value & 0xFFFF) + le16(value >> 16); }

// A record is its type, the length of its data and the data. The length has two bytes, so `data`
// must stay below 65536 bytes.
std::string record(unsigned type, const std::string& data) { return le16(type) + le16(data.size()) + data; }

// 0x0600 is the version mark of BIFF8. `kind` is 0x0005 for the workbook globals and 0x0010 for a
// sheet.
std::string bof(unsigned kind) { return record(0x0809, le16(0x0600) + le16(kind) + std::string(12, '\0')); }

// The number format id is the second field. Cells name an XF record by its place in the list, so
// the first one written is index 0.
std::string xf(unsigned format) { return record(0x00E0, le16(0) + le16(format) + le16(1) + std::string(14, '\0')); }

// The six bytes that the single-cell records here begin with; the value follows them.
std::string cell_head(unsigned row, unsigned column, unsigned xf_index) {
  return le16(row) + le16(column) + le16(xf_index);
}

// A workbook of one sheet: `globals` between the BOF and the sheet list, `cells` in the sheet.
std::string workbook(const std::string& globals, const std::string& cells) {
  const std::string head = bof(0x0005) + globals;
  // Built with offset 0 only to learn its length, which does not depend on the offset. The real
  // entry must point at the sheet's BOF: without globals that is 20 bytes of BOF, 13 of sheet
  // entry and 4 of end record, so 37.
  const std::string sheet_list = record(0x0085, le32(0) + '\0' + '\0' + '\x01' + '\0' + 'S');
  const std::string tail = record(0x000A, "");
  const std::uint32_t offset = static_cast<std::uint32_t>(head.size() + sheet_list.size() + tail.size());
  std::string list = record(0x0085, le32(offset) + '\0' + '\0' + '\x01' + '\0' + 'S');
  return head + list + tail + bof(0x0010) + cells + record(0x000A, "");
}

// Texts and cells are added in step, so texts[i] belongs to cells[i]. Use `texts` after read_all
// returns, because a cell's own text is a view that may not outlive the reader.
struct Read {
  BiffStatus status = BiffStatus::ok;
  WorkbookGlobals globals;
  std::vector<CellValue> cells;  // texts copied into `texts`
  std::vector<std::string> texts;
};

Read read_all(const std::string& bytes) {
  Read read;
  CompoundFile file;
  CompoundStream stream;
  // The stream carries its bytes itself, so the compound file beside it can stay empty.
  stream.in_memory = true;
  stream.bytes = bytes;
  stream.size = bytes.size();
  BiffRecordReader records;
  start_biff_records(records, file, stream, 0);
  read.status = read_workbook_globals(records, read.globals);
  if (read.status != BiffStatus::ok) return read;
  BiffSheetReader sheet;
  // at(0) throws if the globals listed no sheet, where plain indexing would read outside the
  // vector.
  read.status = start_biff_sheet(sheet, file, stream, read.globals, read.globals.sheets.at(0).offset);
  // Leaves on a bad status or when the sheet has ended. `ended` is checked before the cells are
  // copied, so the last row is not added twice.
  for (bool ended = false; read.status == BiffStatus::ok;) {
    read.status = next_biff_row(sheet, ended);
    if (ended) break;
    for (const CellValue& cell : sheet.cells) {
      read.cells.push_back(cell);
      read.texts.emplace_back(cell.text);
    }
  }
  return read;
}

// The lowest bit of an RK value means "divide by 100", the next one "integer in the upper 30
// bits". So 12345 shifted by two with both bits set is 123.45. Without the integer bit the upper
// 30 bits are the top of a double: 0x40590000 is 100.0, and with the lowest bit set it gives 1.0.
TEST(BiffReader, RkCellsInEveryForm) {
  struct Case {
    std::uint32_t rk;
    double value;
  } const cases[] = {
      {5u << 2 | 2, 5},                                     // integer
      {static_cast<std::uint32_t>(-7) << 2 | 2, -7},        // negative integer
      {12345u << 2 | 3, 123.45},                            // integer / 100
      {0x3FF00000, 1.0},                                    // the high bits of a double
      {0x40590000 | 1, 1.0},                                // 100.0 / 100
      {0xC0240000, -10.0},
  };
  for (const Case& c : cases) {
    const Read read = read_all(workbook("", record(0x027E, cell_head(0, 0, 0) + le32(c.rk))));
    ASSERT_EQ(read.status, BiffStatus::ok);
    ASSERT_EQ(read.cells.size(), 1u);
    EXPECT_DOUBLE_EQ(read.cells[0].number, c.value) << std::hex << c.rk;
  }
}

TEST(BiffReader, MultipleRkCellsTakeTheirColumnsInOrder) {
  // Row 3, first column 2, two pairs of XF index and RK value, last column 3. The pairs carry no
  // column, so the reader has to count from the first one.
  const std::string mulrk = le16(3) + le16(2) + le16(0) + le32(1u << 2 | 2) + le16(0) + le32(2u << 2 | 2) + le16(3);
  const Read read = read_all(workbook("", record(0x00BD, mulrk)));
  ASSERT_EQ(read.cells.size(), 2u);
  EXPECT_EQ(read.cells[0].column, 2u);
  EXPECT_EQ(read.cells[1].column, 3u);
  EXPECT_EQ(read.cells[1].number, 2);
}

// A shared string cut by a CONTINUE record: the first part one byte a character, the rest,
// after the flag byte the continuation begins with, two bytes a character.
TEST(BiffReader, SharedStringCutWhereItsCharactersChangeWidth) {
  // Two counts of 2, then a string of five characters with flag 0, of which only "ab" fits in this
  // record.
  const std::string first = le32(2) + le32(2) + le16(5) + '\0' + "ab";
  // Flag 1 switches to two bytes a character for the remaining three, 0x0416 to 0x0418, low byte
  // first. The second string then begins with its own length and flag, back at one byte a
  // character.
  const std::string rest = std::string("\x01", 1) + "\x16\x04" + "\x17\x04" + std::string("\x18\x04", 2) +
                           le16(2) + '\0' + "ok";
  const std::string globals = record(0x00FC, first) + record(0x003C, rest);
  const Read read = read_all(workbook(globals, record(0x00FD, cell_head(0, 0, 0) + le32(0)) +
                                                   record(0x00FD, cell_head(0, 1, 0) + le32(1))));
  ASSERT_EQ(read.status, BiffStatus::ok);
  ASSERT_EQ(read.texts.size(), 2u);
  EXPECT_EQ(read.texts[0], "abЖЗИ");
  EXPECT_EQ(read.texts[1], "ok");
}

// Built-in formats are known by id alone. For the others the code decides, and quoted letters in
// it are plain text: "m" in quotes before a 0 does not make a month, so the cell stays a number.
TEST(BiffReader, NumberFormatsMakeDatesTimesAndPercents) {
  struct Case {
    unsigned format_id;
    std::string code;  // empty: the built-in format of that id, written nowhere
    CellKind kind;
  } const cases[] = {
      {14, "", CellKind::date},          {20, "", CellKind::time},
      {9, "", CellKind::percent},        {2, "", CellKind::number},
      {164, "DD.MM.YYYY", CellKind::date}, {165, "[h]:mm", CellKind::time},
      {166, "0.00%", CellKind::percent}, {167, "#,##0\"д.\"", CellKind::number},
      {168, "\"m\"0", CellKind::number},
  };
  for (const Case& c : cases) {
    std::string globals;
    if (!c.code.empty()) globals += record(0x041E, le16(c.format_id) + le16(c.code.size()) + '\0' + c.code);
    globals += xf(c.format_id);
    // The eight zero bytes are the double 0.0 in every case, so only the format can make the kinds
    // differ.
    const Read read = read_all(workbook(globals, record(0x0203, cell_head(0, 0, 0) + std::string(8, '\0'))));
    ASSERT_EQ(read.cells.size(), 1u);
    EXPECT_EQ(read.cells[0].kind, c.kind) << c.format_id << " " << c.code;
  }
}

TEST(BiffReader, DateSystemAndCodePageOfTheGlobals) {
  const Read plain = read_all(workbook("", ""));
  EXPECT_EQ(plain.globals.dates, DateSystem::from_1900);
  const Read read = read_all(workbook(record(0x0022, le16(1)) + record(0x0042, le16(1251)), ""));
  ASSERT_EQ(read.status, BiffStatus::ok);
  EXPECT_EQ(read.globals.dates, DateSystem::from_1904);
  EXPECT_EQ(read.globals.code_page, 1251);
}

// A result whose last two bytes are FF FF is not a number, and its first byte tells the kind: 0 is
// a string held by the record that follows, 1 a boolean and 2 an error, each with its value in the
// third byte. Error code 7 is #DIV/0!.
TEST(BiffReader, FormulaResultsOfEveryKind) {
  const std::string tail = le16(0) + le32(0) + le16(0);
  const std::string number_result("\x00\x00\x00\x00\x00\x00\x14\x40", 8);  // 5.0
  const std::string cells =
      record(0x0006, cell_head(0, 0, 0) + number_result + tail) +
      record(0x0006, cell_head(0, 1, 0) + std::string("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8) + tail) +
      record(0x0207, le16(3) + '\0' + "abc") +
      record(0x0006, cell_head(0, 2, 0) + std::string("\x01\x00\x01\x00\x00\x00\xFF\xFF", 8) + tail) +
      record(0x0006, cell_head(0, 3, 0) + std::string("\x02\x00\x07\x00\x00\x00\xFF\xFF", 8) + tail);
  const Read read = read_all(workbook("", cells));
  ASSERT_EQ(read.status, BiffStatus::ok);
  ASSERT_EQ(read.cells.size(), 4u);
  EXPECT_EQ(read.cells[0].number, 5.0);
  EXPECT_EQ(read.texts[1], "abc");
  EXPECT_EQ(read.cells[2].kind, CellKind::boolean);
  EXPECT_EQ(read.texts[3], "#DIV/0!");
}

TEST(BiffReader, RefusesPasswordsOldVersionsAndRecordsPastTheEnd) {
  EXPECT_EQ(read_all(workbook(record(0x002F, std::string(54, '\0')), "")).status, BiffStatus::encrypted);
  EXPECT_EQ(read_all(record(0x0409, std::string(6, '\0'))).status, BiffStatus::too_old);
  std::string cut = workbook("", record(0x0203, cell_head(0, 0, 0) + std::string(8, '\0')));
  // Takes off the end record's 4 bytes and 6 bytes of the cell before it, so that cell still
  // announces 14 bytes of data while only 8 are left.
  cut.resize(cut.size() - 10);
  EXPECT_EQ(read_all(cut).status, BiffStatus::damaged);
  // A shared-string index beyond the table.
  EXPECT_EQ(read_all(workbook(record(0x00FC, le32(0) + le32(0)), record(0x00FD, cell_head(0, 0, 0) + le32(3))))
                .status,
            BiffStatus::damaged);
}

// A file of `size` bytes whose every read gives `error`, or, with `error` 0, ends early.
struct FailingFile {
  int error = 0;
  int reads = 0;
};

// A count of 0 together with error 0 is how a source says it ended early, although the test
// promises 4096 bytes.
int read_failing(void* context, std::uint64_t, char*, std::size_t, std::size_t& count) {
  auto& file = *static_cast<FailingFile*>(context);
  ++file.reads;
  count = 0;
  return file.error;
}

TEST(CompoundFile, AFailedReadKeepsTheSystemsNumberAndAShortFileIsDamaged) {
  for (const int error : {EIO, 0}) {
    FailingFile failing{error};
    const ByteSource source{read_failing, &failing, 4096};
    XlsWorkbook xls;
    // Set to a value neither case expects, so the check below proves that opening wrote the field,
    // also when it has to be 0.
    xls.compound.error = -1;
    const XlsStatus status = open_xls_workbook(source, xls);
    // One read is enough to give up; a failed or empty read is not tried again.
    EXPECT_EQ(failing.reads, 1);
    EXPECT_EQ(status, error != 0 ? XlsStatus::read_failed : XlsStatus::damaged) << error;
    EXPECT_EQ(xls.compound.error, error);
  }
}

}  // namespace
}  // namespace pricetrack::workbook
