/*
 * Checks how lines of a name and a number are written and read back, and how result table rows are
 * written. The two formats differ in one point: both put a name with a comma or quote in quotes,
 * but only a table row doubles the quotes inside it. The reading tests feed text straight to
 * split_keyed_line and leading_number, and digit_word prepares the input for eight_digits_value.
 * The writing tests open an output, write, close it and only then compare the file's bytes. The
 * last test joins both sides by splitting what write_keyed_line wrote.
 */
#include "keyed_files/keyed_files.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "messages/cp866.h"
#include "support/test_support.h"

namespace pricetrack {
namespace {

using testing_support::read_file;
using testing_support::ScratchDir;

// name_start is the byte offset of the name within the line: 1 when an opening quote was taken
// off, 0 when the line is read as it stands.
struct SplitCase {
  std::string line;
  std::string name;
  std::size_t name_start;
  std::int32_t value;
};

// With a closing quote and comma found, the name lies between the outer quotes and its inner
// quotes stay as they are. The last such pair counts: "x",y",8 gives x",y and 8, not x. In ",5 the
// only quote cannot both open and close, so it belongs to the name. Without a comma the whole line
// is the name and the value is 0.
TEST(SplitKeyedLine, TakesLinesApartIntoNameAndValue) {
  const std::vector<SplitCase> cases = {
      {"\"Стулья, табуреты\",4", "Стулья, табуреты", 1, 4},
      {"Стулья,4", "Стулья", 0, 4},
      {"\"a\"\"b\",5", "a\"\"b", 1, 5},
      {",9", "", 0, 9},
      {"abc,", "abc", 0, 0},
      {"abc, -4", "abc", 0, -4},
      {"abc", "abc", 0, 0},
      {"abc,12xyz", "abc", 0, 12},
      {"01.02 Диваны,-3", "01.02 Диваны", 0, -3},
      // Names the writer quotes read back whole: commas between inner quotes, odd quote counts.
      {"\"Кресло \"Люкс, белое\"\",2", "Кресло \"Люкс, белое\"", 1, 2},
      {"\"Труба 3\" стальная\",7", "Труба 3\" стальная", 1, 7},
      {"\"Кресло \"Люкс\"\",3", "Кресло \"Люкс\"", 1, 3},
      {"\"x\",y\",8", "x\",y", 1, 8},
      // A line that begins with a quote but has no closing `",` is read like any other.
      {"\"abc,5", "\"abc", 0, 5},
      {"\",5", "\"", 0, 5},
      {"\"no comma", "\"no comma", 0, 0},
      // A lone CR is text; values beyond 32 bits saturate.
      {"a\r,1", "a\r", 0, 1},
      {"big,99999999999", "big", 0, std::numeric_limits<std::int32_t>::max()},
      {"small,-99999999999", "small", 0, std::numeric_limits<std::int32_t>::min()},
  };
  for (const SplitCase& c : cases) {
    const KeyedLine keyed = split_keyed_line(c.line);
    EXPECT_EQ(std::string(c.line.substr(keyed.name_start, keyed.name_length)), c.name) << c.line;
    EXPECT_EQ(keyed.name_start, c.name_start) << c.line;
    EXPECT_EQ(keyed.value, c.value) << c.line;
  }
}

TEST(LeadingNumber, ReadsLikeAtoiAndSaturates) {
  // Blanks and one sign may come before the digits, but a blank after the sign ends the number, so
  // "- 5" is 0. The long runs of zeros show that size decides, not the count of digits.
  // 18446744073709551617 is 2^64 + 1: a 64-bit sum left to wrap would give 1 instead of the
  // maximum. The minimum is written as a subtraction because 2147483648 does not fit an int
  // literal.
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"42", 42},          {"  \t-17x", -17},         {"+8", 8},          {"", 0},
      {"abc", 0},          {"- 5", 0},                {"007", 7},         {"2147483647", 2147483647},
      {"2147483648", 2147483647}, {"-2147483648", -2147483647 - 1}, {"-2147483649", -2147483647 - 1},
      {"123456789012345678901234567890", 2147483647},
      {"0000000000000000000000000000042", 42}, {"-00000000000000000000000000000007", -7},
      // ':' follows '9' in ASCII and ends the digits like any other byte.
      {"4:2", 4},          {":5", 0},                 {"-:5", 0},         {"19:", 19},
      // Nineteen and twenty digits pass what 64 bits hold unchecked.
      {"9999999999999999999", 2147483647},  {"99999999999999999999", 2147483647},
      {"-9999999999999999999", -2147483647 - 1}, {"-99999999999999999999", -2147483647 - 1},
      {"18446744073709551617", 2147483647},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(leading_number(text), number) << text;
}

// The word the fast readers make of up to eight digits: the digit values right-aligned, the first
// in the lowest byte of those used.
std::uint64_t digit_word(const std::string& digits) {
  std::uint64_t word = 0;
  // Takes at most eight digits; with more, this subtraction would wrap. For "42" it gives 6, so 4
  // goes to byte 6 and 2 to byte 7, counted from the lowest, and the word is 0x0204000000000000.
  // The bytes below stay zero and count as leading zeros, as in 00000042.
  const std::size_t first_byte = 8 - digits.size();
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // The widening comes before the shift, which goes up to 56 bits and would overflow an int.
    word |= std::uint64_t(static_cast<unsigned char>(digits[i] - '0')) << (8 * (first_byte + i));
  }
  return word;
}

TEST(KeyedLines, EightDigitsMakeTheirDecimalNumber) {
  std::vector<std::string> cases = {"0", "7", "10", "01", "99", "100", "12345678", "99999999", "00000000",
                                    "00000001", "10000000", "90909090", "1234567", "8765432"};
  // Every length, each digit at each place.
  for (std::size_t length = 1; length <= 8; ++length) {
    for (char digit = '0'; digit <= '9'; ++digit) {
      for (std::size_t place = 0; place < length; ++place) {
        // The other places get nine minus the digit, which never equals the digit itself, so a
        // value taken from the wrong place changes the result. Digit 3 at place 1 of three gives
        // "636".
        std::string digits(length, '9' - (digit - '0'));
        digits[place] = digit;
        cases.push_back(digits);
      }
    }
  }
  for (const std::string& digits : cases) {
    std::uint64_t plain = 0;
    for (const char c : digits) plain = plain * 10 + static_cast<std::uint64_t>(c - '0');
    EXPECT_EQ(eight_digits_value(digit_word(digits)), plain) << digits;
  }
}

// Unlike a table row, a keyed line leaves inner quotes single, since split_keyed_line takes off
// only the outer pair. An empty name still gets its comma, as in ",7", and a table row with
// neither name nor values is a bare line end.
TEST(WriteKeyedLine, QuotesNamesWithCommasOrQuotesOnly) {
  ScratchDir scratch;
  OutputFile output;
  ASSERT_EQ(open_output("out", output), 0);
  write_keyed_line(output, "01.02 Диваны", 0);
  write_keyed_line(output, "01.02 Диваны", -3);
  write_keyed_line(output, "Стулья, табуреты", 4);
  write_keyed_line(output, "Кресло \"Люкс\"", 3);
  write_keyed_line(output, "", 7);
  const std::int32_t values[] = {5, 0, 7};
  write_table_row(output, "Столы", values);
  write_table_row(output, "a,b", values);
  write_table_row(output, "", {});
  ASSERT_EQ(close_output(output), 0);
  EXPECT_EQ(read_file("out"),
            "01.02 Диваны,0\n01.02 Диваны,-3\n\"Стулья, табуреты\",4\n\"Кресло \"Люкс\"\",3\n,7\n"
            "Столы,5,0,7\n\"a,b\",5,0,7\n\n");
}

// A result table is CSV: inner quotes doubled, so that a spreadsheet reads one row per name.
TEST(WriteTableRow, DoublesTheInnerQuotesOfAName) {
  // A quote at the end of a name makes three in a row: two for the doubled one and one that closes
  // the field. A name that is a single quote therefore becomes four.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Трубы 1/2\"", "\"Трубы 1/2\"\"\",1,2\n"},
      {"01.12 ожидается партия\"", "\"01.12 ожидается партия\"\"\",1,2\n"},
      {"Кресло \"Люкс, белое\"", "\"Кресло \"\"Люкс, белое\"\"\",1,2\n"},
      {"\"", "\"\"\"\",1,2\n"},
      {"\"\"a\"\"", "\"\"\"\"\"a\"\"\"\"\",1,2\n"},
      {"a,b", "\"a,b\",1,2\n"},
      {"plain", "plain,1,2\n"},
  };
  const std::int32_t values[] = {1, 2};
  for (const auto& [name, row] : cases) {
    ScratchDir scratch;
    OutputFile output;
    ASSERT_EQ(open_output("out", output), 0);
    write_table_row(output, name, values);
    ASSERT_EQ(close_output(output), 0);
    EXPECT_EQ(read_file("out"), row) << name;
  }
}

// Values below 10,000 come from a table of columns, others are formatted; both as std::to_chars.
TEST(WriteTableRow, WritesEachValueInDecimal) {
  // 9999 and 10000 stand on either side of the table's end. The negative values, -1 above all,
  // must not be taken as places in the table.
  const std::vector<std::int32_t> values = {0,     7,      10,         99,          100,    999,   1000,
                                            4242,  9999,   10000,      10001,       123456, -1,    -9999,
                                            -10000, 2147483647, -2147483647 - 1};
  std::string expected = "name";
  for (const std::int32_t value : values) {
    expected += ',';
    expected += std::to_string(value);
  }
  expected += "\n";
  ScratchDir scratch;
  OutputFile output;
  ASSERT_EQ(open_output("out", output), 0);
  write_table_row(output, "name", values);
  ASSERT_EQ(close_output(output), 0);
  EXPECT_EQ(read_file("out"), expected);
}

TEST(KeyedLines, EveryWrittenNameReadsBackUnchanged) {
  ScratchDir scratch;
  // The hard names hold a quote followed by a comma, which looks like the end of a quoted name.
  // The name ",5 is written as "",5",-12; the last quote and comma close it, so three bytes from
  // offset 1 come back.
  const std::vector<std::string> names = {
      "plain", "", "a,b", "\"", "\"\"", "a\"b", ",", ",,\",", "Кресло \"Люкс, белое\"",
      "end\"", "\"start", "x\",y", "x\",", "\",5", "Труба 3\" стальная"};
  for (const std::string& name : names) {
    OutputFile output;
    ASSERT_EQ(open_output("line", output), 0);
    write_keyed_line(output, name, -12);
    ASSERT_EQ(close_output(output), 0);
    std::string line = read_file("line");
    // split_keyed_line gets the line without its end, so the newline is checked and then removed.
    ASSERT_EQ(line.back(), '\n');
    line.pop_back();
    const KeyedLine keyed = split_keyed_line(line);
    EXPECT_EQ(line.substr(keyed.name_start, keyed.name_length), name) << line;
    EXPECT_EQ(keyed.value, -12) << line;
  }
}

}  // namespace
}  // namespace pricetrack
