#include "create_tdat/line_classification.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace pricetrack {
namespace {

// The count a quantity field gives, without the notes on how a person would read it.
std::int32_t quantity_of(std::string_view field) { return read_quantity(field).value; }

TEST(UnitCode, DecidesWhichLinesAreItems) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"123", true},  {"0", false},  {"-5", true},  {"007", true},  {"00", true},  {"-0", true},
      {"-", true},    {"1-2", true}, {"-01", false}, {"12a", false}, {" 12", false}, {"+5", false},
      {"", false},    {"123\"", false},  // a code in double quotes: the closing quote stays in the field
      {"99999999999", true}, {"2147483647", true}, {"-2147483648", true}, {"-99999999999", false},
      {"--5", true},  {"5-", true},  {"-2147483649", false}, {"Артикул", false},
  };
  for (const auto& [field, is_item] : cases) EXPECT_EQ(is_unit_code(field), is_item) << field;
}

TEST(Quantity, KeepsOnlyTheDigitsAndTellsWhetherTheyCameInGroups) {
  struct QuantityCase {
    std::string field;
    std::int32_t quantity;
    bool runs_numbers_together;
  };
  const std::vector<QuantityCase> cases = {
      {"5", 5, false},       {"3 шт", 3, false},  {"12.5", 125, true}, {"1,5", 15, true},
      {">10", 10, false},    {"-5", 5, false},    {"1 000", 1000, true}, {"", 0, false},
      {"шт", 0, false},      {"0012", 12, false}, {"5-10", 510, true},  {"1,5 шт", 15, true},
      {"99999999999", std::numeric_limits<std::int32_t>::max(), false},
      {"9999999999,9", std::numeric_limits<std::int32_t>::max(), true},
      // ':' follows '9' in ASCII and is no digit.
      {"1:5", 15, true},     {":5", 5, false},    {"5:", 5, false},     {"12:30", 1230, true},
      // Nineteen and twenty digits pass what 64 bits hold.
      {"9999999999999999999", std::numeric_limits<std::int32_t>::max(), false},
      {"99999999999999999999", std::numeric_limits<std::int32_t>::max(), false},
      {"18446744073709551617", std::numeric_limits<std::int32_t>::max(), false},
      {"1 9999999999999999999", std::numeric_limits<std::int32_t>::max(), true},
  };
  for (const QuantityCase& c : cases) {
    const Quantity read = read_quantity(c.field);
    EXPECT_EQ(read.value, c.quantity) << c.field;
    EXPECT_EQ(read.runs_numbers_together, c.runs_numbers_together) << c.field;
    EXPECT_EQ(quantity_of(c.field), c.quantity) << c.field;
  }
}

// What a person reads otherwise than the count: a minus sign right before the digits, and words
// without a digit that say there is stock; words that say there is none read as 0 by both.
TEST(Quantity, TellsAMinusSignAndWordsThatAPersonReadsOtherwise) {
  struct Case {
    std::string field;
    std::int32_t quantity;
    bool negative;
    bool words_only;
  };
  const std::vector<Case> cases = {
      {"-4", 4, true, false},          {"-2 шт", 2, true, false},      {"- 4", 4, false, false},
      {"5-10", 510, false, false},     {"4-", 4, false, false},         {"много", 0, false, true},
      {"Есть", 0, false, true},        {"В наличии", 0, false, true},   {"many", 0, false, true},
      {"\xEC\xED\xEE\xE3\xEE", 0, false, true},  // "много" in Windows-1251
      {"нет", 0, false, false},        {"НЕТ в наличии", 0, false, false}, {"под заказ", 0, false, false},
      {"\xEF\xEE\xE4 \xE7\xE0\xEA\xE0\xE7", 0, false, false},  // "под заказ" in Windows-1251
      {" ожидается", 0, false, false}, {"нетто", 0, false, true},      {"", 0, false, false},
      {"-", 0, false, false},          {"—", 0, false, false},         {"\xA0", 0, false, false},
  };
  for (const Case& c : cases) {
    const Quantity read = read_quantity(c.field);
    EXPECT_EQ(read.value, c.quantity) << c.field;
    EXPECT_EQ(read.negative, c.negative) << c.field;
    EXPECT_EQ(read.words_only, c.words_only) << c.field;
    EXPECT_EQ(read.reads_otherwise(), c.negative || c.words_only || read.runs_numbers_together) << c.field;
  }
}

// The word-at-a-time readings of fields of up to eight bytes against the byte-by-byte ones, over
// every field of up to five bytes from bytes at the edges of the digits (including '0' with its
// high bit set), and longer ones; digits follow every field, where a reading that looked past its
// field would take them in.
TEST(ShortFields, ReadAWordAtATimeAsByteByByte) {
  const std::string alphabet = "059./:- \xB0\xFF";
  std::vector<std::string> fields = {"12345678", "1234567", "00000000", "1 000 00", "88.7 \xF8\xF2", ">1000000",
                                     "1.2.3.4", "9999999.", ".9999999", "12 34 5"};
  std::vector<std::string> shorter = {""};
  for (int size = 1; size <= 5; ++size) {
    std::vector<std::string> longer;
    for (const std::string& start : shorter) {
      for (const char c : alphabet) longer.push_back(start + c);
    }
    fields.insert(fields.end(), longer.begin(), longer.end());
    shorter = std::move(longer);
  }
  for (const std::string& field : fields) {
    const std::string padded = field + "99999999";
    const Quantity short_reading = read_short_quantity(padded.data(), field.size());
    const Quantity reading = read_quantity(field);
    EXPECT_EQ(short_reading.value, reading.value) << field;
    EXPECT_EQ(short_reading.runs_numbers_together, reading.runs_numbers_together) << field;
    EXPECT_EQ(short_reading.negative, reading.negative) << field;
    EXPECT_EQ(short_reading.words_only, reading.words_only) << field;
    if (field.empty()) continue;
    const bool digits_alone = field.find_first_not_of("0123456789") == std::string::npos;
    EXPECT_EQ(is_short_digit_unit_code(padded.data(), field.size()), digits_alone && is_unit_code(field)) << field;
  }
}

TEST(Separator, IsAnnouncedByFourEqualPunctuationBytesOrTabs) {
  const std::vector<std::pair<std::string, char>> cases = {
      {",,,,", ','},   {";;;;;;;;", ';'}, {"\t\t\t\t", '\t'}, {"----x", '-'}, {"****", '*'},
      {",,;;", 0},     {";;;", 0},        {"aaaa", 0},        {"    ", 0},    {"1111", 0},
      {"\xB0\xB0\xB0\xB0", 0}, {"", 0},   {";;;\t", 0},
      // A first cell cleared with the space bar: spaces, then the separators.
      {" ;;;;;;;;", ';'}, {"   ,,,,", ','}, {"  ;;;", 0}, {"  Прайс;;;;", 0}, {" x;;;;", 0},
      {"      ", 0},      {" \t\t\t\t", 0}, {"\t;;;;", 0},
  };
  for (const auto& [line, separator] : cases) EXPECT_EQ(find_separator(line), separator) << line;
}

TEST(ByteOrderMark, IsToldByTheFirstBytes) {
  const std::vector<std::pair<std::string, ByteOrderMark>> cases = {
      {"\xEF\xBB\xBF;;;;", ByteOrderMark::utf8},   {"\xEF\xBB\xBF", ByteOrderMark::utf8},
      {"\xFF\xFE;", ByteOrderMark::utf16},         {"\xFE\xFF", ByteOrderMark::utf16},
      {"\xEF\xBB;;;;", ByteOrderMark::none},       {"\xFF;;;;", ByteOrderMark::none},
      {";;;;\xEF\xBB\xBF", ByteOrderMark::none},   {"", ByteOrderMark::none},
  };
  for (const auto& [line, mark] : cases) EXPECT_EQ(byte_order_mark(line), mark) << line;
}

TEST(LineKinds, AreToldByTheLeadingBytes) {
  struct KindCase {
    std::string line;
    LineKind kind;
  };
  const std::vector<KindCase> cases = {
      {"01. Мебель;;", LineKind::category},
      {"\"01. Мебель, кресла\";;", LineKind::category},
      {"01.02 Диваны;;", LineKind::subcategory},
      {"\"01.02 Диваны\"", LineKind::subcategory},
      {"01.02 ;5;6;7;8;9", LineKind::subcategory},
      {"1. Мебель", LineKind::other},
      {"001. Мебель", LineKind::other},
      {"01.Мебель", LineKind::other},
      {"01.02.03 Диваны", LineKind::other},
      {"01.", LineKind::other},
      {"01.02", LineKind::other},
      {"", LineKind::other},
  };
  for (const KindCase& c : cases) {
    const std::size_t offset = !c.line.empty() && c.line[0] == '"' ? 1 : 0;
    EXPECT_EQ(classify_line(c.line, offset), c.kind) << c.line;
  }
}

TEST(FieldText, StopsAtTheClosingQuoteOrTheSeparator) {
  EXPECT_EQ(field_text("01. Мебель;x", 0, ';'), "01. Мебель");
  EXPECT_EQ(field_text("\"01. Стулья; табуреты\";x", 0, ';'), "01. Стулья; табуреты");
  EXPECT_EQ(field_text("\"01. Кресло \"\"Люкс\"\"\";x", 0, ';'), "01. Кресло ");
  EXPECT_EQ(field_text("\"01. no end", 0, ';'), "01. no end");
  EXPECT_EQ(field_text("01. no separator", 0, ';'), "01. no separator");
  EXPECT_EQ(field_text("a;b", 3, ';'), "");
}

TEST(SaturatingAdd, StopsAtTheLargestValue) {
  EXPECT_EQ(saturating_add(2147483600, 100), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturating_add(-1, 5), 4);
}

}  // namespace
}  // namespace pricetrack
