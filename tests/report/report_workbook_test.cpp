/*
 * Checks the workbook output from its parts upwards: the letters of columns, the zip container,
 * and a whole workbook built twice. An archive takes its members one by one and is readable as a
 * zip file only once finish_zip has added the directory and the end record.
 */
#include "report/report_workbook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/zip_writer.h"

namespace pricetrack::report {
namespace {

// There is no letter for zero, so after Z at 25 comes AA at 26, and after ZZ at 701 comes AAA.
TEST(WorkbookColumns, AreLetteredAsSpreadsheetsDo) {
  const std::vector<std::pair<std::size_t, std::string>> cases = {
      {0, "A"}, {1, "B"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
  for (const auto& [column, letters] : cases) EXPECT_EQ(column_letters(column), letters) << column;
}

// Reads four bytes with the lowest first. The cast keeps a byte above 0x7F from being extended
// with sign bits.
std::uint32_t read32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

TEST(ZipWriter, EndRecordPointsAtADirectoryOfEveryMember) {
  ZipArchive archive;
  add_zip_member(archive, "a.xml", "<a/>");
  add_zip_member(archive, "empty", "");
  add_zip_member(archive, "big.xml", std::string(100000, 'x'));
  finish_zip(archive);
  const std::string& bytes = archive.bytes;
  ASSERT_GE(bytes.size(), 22u);
  // The end record is 22 bytes long when the archive carries no comment. The directory's offset
  // stands 16 bytes into it.
  const std::size_t end = bytes.size() - 22;
  EXPECT_EQ(read32(bytes, end), 0x06054B50u);
  EXPECT_EQ(bytes[end + 10], 3);  // members
  const std::uint32_t directory = read32(bytes, end + 16);
  EXPECT_EQ(read32(bytes, directory), 0x02014B50u);
  EXPECT_EQ(read32(bytes, 0), 0x04034B50u);
  // 100,000 equal bytes deflate to a few hundred.
  EXPECT_LT(bytes.size(), 2000u);
  EXPECT_EQ(archive.members[2].size, 100000u);
  EXPECT_EQ(archive.members[1].crc, 0u);
  EXPECT_EQ(archive.members[0].crc, 0x01D11CD4u) << std::hex << archive.members[0].crc;
}

TEST(ReportWorkbook, SameTableGivesTheSameBytes) {
  ReportTable table;
  table.name_bytes = "01. A01.01 B";
  // Names are stored end to end: the first takes bytes 0 to 4, the second 5 to 11.
  table.name_ends = {5, 12};
  table.values = {1, 0, 2, 3};
  table.periods = 2;
  const std::vector<Period> periods = {{"1", {}, {}}, {"2", {}, {}}};
  std::string first;
  std::string second;
  build_report_workbook(table, periods, first);
  build_report_workbook(table, periods, second);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.substr(0, 4), "PK\x03\x04");
}

}  // namespace
}  // namespace pricetrack::report
