/*
 * Checks how cell values become the semicolon-separated text of a price list, from single numbers
 * up to whole sheets. The number tests hold the fast paths for writing and reading to slower
 * rules, over fixed examples and large sets of generated values. The cell tests cover dates, other
 * kinds and the two charsets. The sheet tests follow the order the writer needs: geometry first,
 * then the start, rows in ascending order and the finish, at the end with the line reader pulling
 * the text.
 */
#include "workbook/sheet_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/line_reader.h"

namespace pricetrack::workbook {
namespace {

std::string number_text(double value) {
  std::string out;
  append_number_text(value, out);
  return out;
}

// What the spreadsheet's CSV export writes for each value (taken from its output).
TEST(SheetText, NumbersAsTheExportWritesThem) {
  // Values keep fifteen significant digits, so 9007199254740992 is written as 9007199254740990.
  // That is also the largest size written out in full here: 9.99999999999999e15 already gets an
  // exponent, as 1e-15 does at the small end, where 1e-14 does not. The largest double keeps
  // seventeen digits; rounded to fifteen it would read back as infinity.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1200, "1200"},
      {12.5, "12.5"},
      {-0.5, "-0.5"},
      {0.1 + 0.2, "0.3"},
      {1e20, "1E+020"},
      {1e-7, "0.0000001"},
      {2.5e-10, "0.00000000025"},
      {1e-14, "0.00000000000001"},
      {1e-15, "1E-015"},
      {123456789012345678.0, "1.23456789012346E+017"},
      {1e15, "1000000000000000"},
      {1.5e15, "1500000000000000"},
      {9007199254740992.0, "9007199254740990"},
      {4503599627370496.5, "4503599627370500"},
      {9.99999999999999e15, "9.99999999999999E+015"},
      {1e16, "1E+016"},
      {-1e16, "-1E+016"},
      {1e100, "1E+100"},
      {123456.789, "123456.789"},
      {123456789012345.6, "123456789012346"},
      {0.1234567890123456789, "0.123456789012346"},
      {0.000123456789012345678, "0.000123456789012346"},
      {1.7976931348623157e308, "1.7976931348623157E+308"},
      {5e-324, "5E-324"},
      {0.0, "0"},
      {999999999999999.0, "999999999999999"},
      {-42, "-42"},
      {1234.5, "1234.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.text;
}

// The plain rule beside the formatting: the text read back is the value rounded to fifteen
// significant digits.
TEST(SheetText, NumberTextReadsBackAsTheRoundedValue) {
  // A fixed seed, so that a failure comes back on the next run with the same C library.
  std::srand(7);
  for (int i = 0; i < 20000; ++i) {
    // Between 0.05 and 1.05, so the value is never zero. The powers run from -20 to 19, which
    // reaches past both edges where the exponent form begins.
    const double mantissa = static_cast<double>(std::rand()) / RAND_MAX + 0.05;
    const double value = mantissa * std::pow(10.0, std::rand() % 40 - 20) * (i % 2 ? 1 : -1);
    char rounded[40];
    // One digit before the point and fourteen after it make fifteen significant digits. Both texts
    // are compared as doubles, so their layout may differ.
    std::snprintf(rounded, sizeof rounded, "%.14e", value);
    EXPECT_EQ(std::strtod(number_text(value).c_str(), nullptr), std::strtod(rounded, nullptr)) << value;
  }
  // Whole numbers, which take a path of their own below 10^15, and values with few digits.
  for (int i = 0; i < 20000; ++i) {
    // Sizes up to 10^16, with a half added to every third value so that numbers just off the whole
    // ones are tried too.
    const double value = std::floor(std::pow(10.0, std::rand() % 17) * std::rand() / RAND_MAX) * (i % 2 ? 1 : -1) +
                         (i % 3 == 0 ? 0.5 : 0.0);
    char rounded[40];
    std::snprintf(rounded, sizeof rounded, "%.14e", value);
    const std::string text = number_text(value);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), std::strtod(rounded, nullptr)) << value;
    // The exponent must appear exactly above 2^53, which is 9007199254740992. This holds for the
    // values here because they are whole or end in a half; tiny fractions get an exponent as well.
    EXPECT_EQ(text.find('E') != std::string::npos, std::fabs(value) > 9007199254740992.0) << value;
  }
}

// Decimals of the shapes cells hold: digits before and after a point, leading zeros, signs,
// and the lengths around the fifteen-digit edge of the short paths.
std::string generated_decimal(std::mt19937_64& random) {
  // Up to 12 digits before the point and 9 after it, so lengths fall on both sides of fifteen.
  // Leading zeros and a negative zero can come out too.
  std::string text;
  if (random() % 3 == 0) text.push_back('-');
  const int whole = static_cast<int>(random() % 12);
  const int places = random() % 4 == 0 ? 0 : 1 + static_cast<int>(random() % 9);
  for (int i = 0; i < whole; ++i) text.push_back(static_cast<char>('0' + random() % 10));
  // Without whole digits this 0 stands before the point, and it keeps the text from being empty
  // when there are no decimals either. Otherwise it adds one more digit, one time in eight.
  if (whole == 0 || random() % 8 == 0) text.push_back('0');
  if (places > 0) text.push_back('.');
  for (int i = 0; i < places; ++i) text.push_back(static_cast<char>('0' + random() % 10));
  return text;
}

// The fast number paths against their plain rules: values that short decimals give, their
// neighbours an ulp away, sums that no short decimal gives, and random bit patterns.
TEST(NumberText, ShortDecimalsWriteAsThePlainRule) {
  // The standard fixes this generator's sequence for a given seed, so every run tests the same
  // values.
  std::mt19937_64 random(15);
  std::vector<double> values = {0.1 + 0.2, 1e-6, 9.99999e-7, 999999999.999999, 1e9 - 0.5, 1e9 + 0.5,
                                0.000001, 0.0000015, 123456789.123456, 5e-324, 1.5, -0.5, 2.675};
  for (int i = 0; i < 200000; ++i) {
    const std::string text = generated_decimal(random);
    const double value = std::strtod(text.c_str(), nullptr);
    values.push_back(value);
    // The nearest doubles on either side look almost like the short decimal but are not it, so a
    // fast path that takes a near match for an exact one is caught.
    values.push_back(std::nextafter(value, 1e300));
    values.push_back(std::nextafter(value, -1e300));
    values.push_back(value / 3);
    std::uint64_t bits = random();
    // Any bit pattern may come up, also infinities and NaN. The check compares texts, so a NaN,
    // which is unequal to itself, does no harm.
    double any = 0;
    std::memcpy(&any, &bits, sizeof any);
    values.push_back(any);
  }
  for (const double value : values) {
    std::string fast, plain;
    append_number_text(value, fast);
    append_number_text_plain(value, plain);
    ASSERT_EQ(fast, plain) << std::hexfloat << value;
  }
}

// The fast reading may decline a text, but what it accepts must be a text from_chars reads to its
// end, with the same bits. Accepting "+1" or " 1" would therefore fail, since from_chars takes
// neither.
TEST(NumberText, ShortDecimalsReadAsFromChars) {
  std::mt19937_64 random(16);
  std::vector<std::string> texts = {"0", "-0", "0.5", "-.5", ".5", "5.", "1.", "+1", " 1", "1 ", "", "-", ".", "1e5",
                                    "1.2.3", "--1", "123456789012345", "1234567890123456", "0.00000000000001",
                                    "000000000000001.5", "999999999999999", "9007199254740993", "1,5", "0x10"};
  for (int i = 0; i < 200000; ++i) texts.push_back(generated_decimal(random));
  for (const std::string& text : texts) {
    double plain = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), plain);
    // Without the check on `end`, "1,5" would count as read, because from_chars stops at the comma
    // with 1 and no error.
    const bool plain_read = error == std::errc() && end == text.data() + text.size();
    double fast = 0;
    if (!read_short_decimal(text, fast)) continue;  // the plain reading then holds
    ASSERT_TRUE(plain_read) << text;
    ASSERT_EQ(std::memcmp(&fast, &plain, sizeof fast), 0) << text;  // -0 and 0 told apart
  }
  double value = 0;
  // The loop above would also pass if the fast path declined everything. These calls make sure
  // that it takes fifteen digits, with a sign too, and turns sixteen away.
  EXPECT_TRUE(read_short_decimal("500.5", value));
  EXPECT_TRUE(read_short_decimal("-123456789012345", value));
  EXPECT_FALSE(read_short_decimal("1234567890123456", value));
}

// A failed conversion comes back as a marker text, so one comparison covers both the result and
// the failure.
std::string cell_text(CellValue cell, NamesCharset charset = NamesCharset::utf8,
                      DateSystem dates = DateSystem::from_1900) {
  std::string out;
  if (!append_cell_text(cell, charset, dates, out)) return "<unmappable>";
  return out;
}

// The values in braces are column, kind, text and number. Day 61 is 01.03.1900 because the 1900
// system counts a 29 February that year did not have. The 1904 system starts at day 0 and lies
// 1462 days behind, so 46357 and 46357 - 1462 give the same date. A number too large for a date is
// written as a number.
TEST(SheetText, OtherKindsOfCells) {
  EXPECT_EQ(cell_text({0, CellKind::boolean, {}, 1}), "TRUE");
  EXPECT_EQ(cell_text({0, CellKind::boolean, {}, 0}), "FALSE");
  EXPECT_EQ(cell_text({0, CellKind::error, "#DIV/0!", 0}), "#DIV/0!");
  EXPECT_EQ(cell_text({0, CellKind::date, {}, 46357}), "01.12.2026");
  EXPECT_EQ(cell_text({0, CellKind::date, {}, 61.5}), "01.03.1900 12:00:00");
  EXPECT_EQ(cell_text({0, CellKind::date, {}, 0}, NamesCharset::utf8, DateSystem::from_1904), "01.01.1904");
  EXPECT_EQ(cell_text({0, CellKind::date, {}, 46357 - 1462}, NamesCharset::utf8, DateSystem::from_1904),
            "01.12.2026");
  EXPECT_EQ(cell_text({0, CellKind::date, {}, 1e12}), "1000000000000");
  EXPECT_EQ(cell_text({0, CellKind::time, {}, 0.5625}), "13:30:00");
  EXPECT_EQ(cell_text({0, CellKind::percent, {}, 0.25}), "25%");
}

TEST(SheetText, TextInTheNamesCharset) {
  const std::string_view name = "01. Мебель «Уют» №1 — ёж";
  EXPECT_EQ(cell_text({0, CellKind::text, name, 0}), name);
  // The literal is split after \xB9 because the digit 1 would otherwise be read as part of the hex
  // escape.
  EXPECT_EQ(cell_text({0, CellKind::text, name, 0}, NamesCharset::cp1251),
            "01. \xCC\xE5\xE1\xE5\xEB\xFC \xAB\xD3\xFE\xF2\xBB \xB9" "1 \x97 \xB8\xE6");
  EXPECT_TRUE(check_cell_text(name, NamesCharset::cp1251));
  EXPECT_EQ(cell_text({0, CellKind::text, "€ ‰", 0}, NamesCharset::cp1251), "\x88 \x89");
  // The invalid ones are an overlong zero, a surrogate, a byte UTF-8 does not use, a sequence cut
  // short and a code point above U+10FFFF. Text that is valid but has no place in cp1251 fails
  // only there.
  const struct {
    std::string_view text;
    bool in_cp1251;
    bool valid_utf8;
  } cases[] = {
      {"check ✓", false, true},   {"日本", false, true},      {"\xC0\x80", false, false},
      {"\xED\xA0\x80", false, false}, {"\xFF", false, false}, {"abc\xD0", false, false},
      {"\xF4\x90\x80\x80", false, false},
      {"\xEF\xBF\xBD", false, true},  // U+FFFD: the byte 0x98 that the set leaves unassigned is not it
  };
  // The check and the conversion must agree for each text, so that a text that passed the check
  // does not fail while it is written.
  for (const auto& c : cases) {
    EXPECT_EQ(cell_text({0, CellKind::text, c.text, 0}, NamesCharset::cp1251) != "<unmappable>", c.in_cp1251) << c.text;
    EXPECT_EQ(cell_text({0, CellKind::text, c.text, 0}, NamesCharset::utf8) != "<unmappable>", c.valid_utf8) << c.text;
    EXPECT_EQ(check_cell_text(c.text, NamesCharset::cp1251), c.in_cp1251) << c.text;
    EXPECT_EQ(check_cell_text(c.text, NamesCharset::utf8), c.valid_utf8) << c.text;
  }
}

TEST(SheetText, RowsAsWideAsTheUsedRange) {
  SheetGeometry geometry;
  const std::vector<std::vector<CellValue>> rows = {
      {{0, CellKind::text, "Прайс", 0}},
      {},
      {{0, CellKind::number, {}, 101}, {1, CellKind::text, "Диван \"Орион\"; угловой", 0},
       {4, CellKind::number, {}, 24500}, {5, CellKind::text, "3 шт", 0}},
      {{2, CellKind::text, "под заказ\nпосле 15.01", 0}, {8, CellKind::text, "", 0}},
  };
  for (std::uint32_t row = 0; row < rows.size(); ++row) {
    for (const CellValue& cell : rows[row]) note_cell_in_geometry(geometry, row, cell);
  }
  // The last filled cell is in column 5, which makes six columns. The empty text in column 8 does
  // not widen the range.
  EXPECT_EQ(geometry.columns, 6u);
  EXPECT_EQ(geometry.rows, 4u);
  SheetTextWriter writer;
  start_sheet_text(writer, geometry, NamesCharset::utf8, DateSystem::from_1900);
  std::string out;
  EXPECT_EQ(append_sheet_row(writer, 0, rows[0], out), SheetTextStatus::ok);
  // Row 1 is never handed over: it comes out empty.
  EXPECT_EQ(append_sheet_row(writer, 2, rows[2], out), SheetTextStatus::ok);
  EXPECT_EQ(append_sheet_row(writer, 3, rows[3], out), SheetTextStatus::ok);
  EXPECT_EQ(finish_sheet_text(writer, out), SheetTextStatus::ok);
  // Six columns give five separators in every row, also in the empty one. A field holding a
  // separator, a quote or a line break is quoted, and quotes inside it are doubled.
  EXPECT_EQ(out,
            "Прайс;;;;;\n"
            ";;;;;\n"
            "101;\"Диван \"\"Орион\"\"; угловой\";;;24500;3 шт\n"
            ";;\"под заказ\nпосле 15.01\";;;\n");
}

TEST(SheetText, TheCellThatStopsTheRun) {
  SheetGeometry geometry{3, 20, 0};
  SheetTextWriter writer;
  start_sheet_text(writer, geometry, NamesCharset::cp1251, DateSystem::from_1900);
  const CellValue row[] = {{0, CellKind::number, {}, 1}, {1, CellKind::text, "日本", 0}};
  std::string out;
  EXPECT_EQ(append_sheet_row(writer, 16, row, out), SheetTextStatus::unmappable);
  // Rows and columns count from 0, so row 16 and column 1 are B17. Column letters have no zero
  // digit: 25 is Z and 26 is AA.
  EXPECT_EQ(cell_reference(writer.bad_row, writer.bad_column), "B17");
  EXPECT_EQ(cell_reference(0, 25), "Z1");
  EXPECT_EQ(cell_reference(0, 26), "AA1");
  EXPECT_EQ(cell_reference(1048575, 16383), "XFD1048576");
}

// A sheet of many rows read through the line reader as a producer's blocks (three bytes each
// in the unit tests).
struct CountingSheet {
  std::uint32_t rows = 0;
  // Both the number of rows done and the index of the next one, so making goes on where the last
  // call stopped.
  std::uint32_t made = 0;
  SheetTextWriter writer;
};

SheetTextStatus make_counting_rows(void* reader, std::string& out, bool& finished) {
  auto& sheet = *static_cast<CountingSheet*>(reader);
  // At most seven rows a call, so the text arrives in many parts and the reader has to ask again.
  for (int i = 0; i < 7 && sheet.made < sheet.rows; ++i, ++sheet.made) {
    const CellValue cells[] = {{0, CellKind::number, {}, static_cast<double>(sheet.made)},
                               {2, CellKind::text, "x;y", 0}};
    // Every third row is left out, and the writer has to put an empty one in its place.
    if (sheet.made % 3 != 0) append_sheet_row(sheet.writer, sheet.made, cells, out);
  }
  // Row 99 is among those left out and no row follows it, so only the finish can write it.
  // `finished` is set after that, with the last text already in `out`.
  if (sheet.made == sheet.rows) {
    finish_sheet_text(sheet.writer, out);
    finished = true;
  }
  return SheetTextStatus::ok;
}

TEST(SheetText, StreamsThroughTheLineReader) {
  CountingSheet sheet;
  sheet.rows = 100;
  // Four columns while the cells reach only column 2, so each line must end with a separator for
  // the empty last one.
  start_sheet_text(sheet.writer, SheetGeometry{4, 100, 0}, NamesCharset::utf8, DateSystem::from_1900);
  SheetTextSource source;
  source.make_more = make_counting_rows;
  source.reader = &sheet;
  BlockProducer producer{fill_from_sheet_text, &source};
  LineReader reader;
  start_line_reader(reader, producer);
  Line line;
  std::uint32_t row = 0;
  while (read_line(reader, line) == ReadResult::line) {
    const std::string expected = row % 3 == 0 ? ";;;" : std::to_string(row) + ";;\"x;y\";";
    EXPECT_EQ(line.text, expected) << row;
    ++row;
  }
  // The loop also ends on a read error, so the count is what shows that all rows came through.
  EXPECT_EQ(row, 100u);
}

}  // namespace
}  // namespace pricetrack::workbook
