/*
 * Writes bytes to a scratch file, reads them back through LineReader until it returns something
 * other than a line, and compares the texts and their endings. A folder in place of a file must
 * already fail at opening.
 */
#include "platform/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace pricetrack {
namespace {

using testing_support::ScratchDir;
using testing_support::write_file;

// The unit tests link blocks of three bytes, so every line below is cut by block ends.
std::vector<std::string> lines_of(const std::string& bytes) {
  write_file("input", bytes);
  fs::File file;
  EXPECT_EQ(fs::open_for_reading("input", file), 0);
  LineReader reader;
  start_line_reader(reader, file);
  std::vector<std::string> lines;
  Line line;
  while (read_line(reader, line) == ReadResult::line) {
    // The mark tells a finished line from a last one cut by the end of the file: "a\nb" gives "a|"
    // and "b<eof>".
    lines.push_back(std::string(line.text) + (line.has_line_end ? "|" : "<eof>"));
  }
  return lines;
}

TEST(LineReader, EndsLinesAtLfAndCrLf) {
  ScratchDir scratch;
  using Lines = std::vector<std::string>;
  EXPECT_EQ(lines_of(""), Lines{});
  EXPECT_EQ(lines_of("a\nbc\r\ndef"), (Lines{"a|", "bc|", "def<eof>"}));
  EXPECT_EQ(lines_of("\n\r\n\n"), (Lines{"|", "|", "|"}));
  EXPECT_EQ(lines_of("lone\rcr\r"), (Lines{"lone\rcr\r<eof>"}));
  // Only the CR right before the LF belongs to the line end; the earlier one is text.
  EXPECT_EQ(lines_of("x\r\r\n"), (Lines{"x\r|"}));
  const std::string long_line(10000, 'z');
  EXPECT_EQ(lines_of(long_line + "\r\n" + long_line), (Lines{long_line + "|", long_line + "<eof>"}));
}

TEST(LineReader, ReportsADirectoryAsNoFile) {
  ScratchDir scratch;
  std::filesystem::create_directory("folder");
  fs::File file;
  EXPECT_EQ(fs::open_for_reading("folder", file), EISDIR);
  EXPECT_FALSE(file.is_open());
}

}  // namespace
}  // namespace pricetrack
