/*
 * Checks the usage and help text that print_help writes to standard output, byte for byte.
 * usage_for captures the output of one call, and expected_usage builds the text it must equal from
 * the title's length and the message constants. The layout test compares the two on both sides of
 * each length where a line break moves. The help.txt tests then take expected_usage as the known
 * first part and check what follows it.
 */
#include "help/help.h"

#include <gtest/gtest.h>

#include <string>

#include "messages/messages.h"
#include "support/test_support.h"

namespace pricetrack {
namespace {

using testing_support::ScratchDir;
using testing_support::write_file;

std::string usage_for(std::string_view title, HelpFile help_file) {
  testing::internal::CaptureStdout();
  print_help(title, help_file);
  return testing::internal::GetCapturedStdout();
}

std::string spaces(std::size_t count) { return std::string(count, ' '); }

// The layouts by title length, written out line by line.
std::string expected_usage(std::size_t length) {
  const std::string title(length, 't');
  const std::string i1(msg::usage_open), i2(msg::usage_average), i3(msg::usage_combine),
      help(msg::usage_help);
  std::string first;
  if (length <= 5) {
    first = title + " " + i1 + " " + i2 + " " + i3;
  } else if (length <= 31) {
    first = title + " " + i1 + " " + i2 + "\n" + spaces(length + 1) + i3;
  } else if (length <= 52) {
    // Both items stand under the end of the title here: at 52 the indent is 53, and a 26-byte item
    // ends at column 79. At 53 it would reach 80, and from there the indent is a fixed 10.
    first = title + " " + i1 + "\n" + spaces(length + 1) + i2 + "\n" + spaces(length + 1) + i3;
  } else if (length <= 57) {
    first = title + " " + i1 + "\n" + spaces(10) + i2 + " " + i3;
  } else {
    first = title + "\n" + spaces(10) + i1 + " " + i2 + "\n" + spaces(10) + i3;
  }
  // The help item has 11 bytes: 67 + 1 + 11 makes 79 columns, while a title of 68 would make 80
  // and sends the item to the next line.
  const std::string second = length >= 68 ? title + "\n" + spaces(10) + help : title + " " + help;
  // The later commands' lines: the report item (21 bytes) leaves the title's line from 58 on,
  // the check item (14 bytes) from 65 on, under the indent of the first usage line.
  const std::string report(msg::usage_report), check(msg::usage_check);
  const std::string indent = spaces(length >= 53 ? 10 : length + 1);
  const std::string third = length >= 58 ? title + "\n" + indent + report : title + " " + report;
  const std::string fourth = length >= 65 ? title + "\n" + indent + check : title + " " + check;
  return std::string(msg::usage_heading) + first + "\n\n" + second + "\n\n" + third + "\n\n" +
         fourth + "\n\n";
}

TEST(Usage, FollowsTheTitleLengthAcrossEveryBoundary) {
  ScratchDir scratch;
  for (const std::size_t length : {0, 1, 5, 6, 8, 31, 32, 52, 53, 57, 58, 64, 65, 67, 68, 90}) {
    EXPECT_EQ(usage_for(std::string(length, 't'), HelpFile::left_out), expected_usage(length))
        << "length " << length;
  }
}

// Spells out the heading and the indent instead of calling expected_usage, so that a mistake in
// that helper cannot hide. Eight bytes of title and one space give the indent of 9.
TEST(Usage, EightByteTitleMatchesTheWorkedExample) {
  ScratchDir scratch;
  const std::string expected = "\n  " + std::string(cp866("Использование:")) + " \n\n" +
                               "pricetra " + std::string(msg::usage_open) + " " +
                               std::string(msg::usage_average) + "\n" + spaces(9) +
                               std::string(msg::usage_combine) + "\n\npricetra " +
                               std::string(msg::usage_help) + "\n\npricetra " +
                               std::string(msg::usage_report) + "\n\npricetra " +
                               std::string(msg::usage_check) + "\n\n";
  EXPECT_EQ(usage_for("pricetra", HelpFile::left_out), expected);
}

// The CP866 bytes, the CRLF and the last line without an end must come out as stored. help.txt is
// still there for the second call, so only the HelpFile argument keeps it out.
TEST(HelpFile, IsPrintedByteForByteAfterTheUsage) {
  ScratchDir scratch;
  std::string text = "\x8F\xE0\xA8\xAC\xA5\xE0\r\n" + std::string(300, 'x') + "\nlast line";
  write_file("help.txt", text);
  EXPECT_EQ(usage_for("t", HelpFile::appended), expected_usage(1) + text);
  EXPECT_EQ(usage_for("t", HelpFile::left_out), expected_usage(1));
}

TEST(HelpFile, EmptyFileAddsNothing) {
  ScratchDir scratch;
  write_file("help.txt", "");
  EXPECT_EQ(usage_for("t", HelpFile::appended), expected_usage(1));
}

// A folder called help.txt has to give the same message as no file at all, unlike the empty file
// above, which gives none.
TEST(HelpFile, MissingFileOrFolderGivesTheMessage) {
  ScratchDir scratch;
  const std::string missing = expected_usage(1) + std::string(msg::help_file_missing) + "\n";
  EXPECT_EQ(usage_for("t", HelpFile::appended), missing);
  std::filesystem::create_directory("help.txt");
  EXPECT_EQ(usage_for("t", HelpFile::appended), missing);
}

}  // namespace
}  // namespace pricetrack
