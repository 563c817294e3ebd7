/*
 * Checks two readings of price list text against tables of cases: whether a quantity field holds a
 * second number, and what the cells of a header row are called. The first gives a plain yes or no.
 * The second fills a HeaderRow that the caller passes in and returns whether the line is such a
 * row at all.
 */
#include "create_tdat/price_findings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pricetrack {
namespace {

TEST(PriceFindings, TellsASecondNumberFromThousandsSetApart) {
  // A space joins thousands only where the group after it has exactly three digits: 12 000 is one
  // number, while 1 00 and 1 0000 are two, as is 1000 000 for its four leading digits. In 1 000,5
  // the comma starts the second number. The literals with \xA0 are split before 000, as the hex
  // escape would otherwise take in the zeros.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"12,5", true},          {"7,00", true},           {"5-10", true},
      {"1,5 шт", true},        {"1 000,5", true},        {"1000 000", true},
      {"1 00", true},          {"1  000", true},         {"1 0000", true},
      {"1 000", false},        {"12 000 шт", false},     {"1 000 000", false},
      {"1\xA0" "000", false},  {"1\xC2\xA0" "000", false}, {"1\xE2\x80\xAF" "000", false},
      {"3 шт", false},         {"", false},              {"шт", false},
  };
  for (const auto& [quantity, second] : cases) EXPECT_EQ(has_second_number(quantity), second) << quantity;
}

// A header row read by its cells: what column 6 is called, and the first other column that names
// a quantity, in either set and any case.
TEST(HeaderRow, NamesColumnSixAndTheColumnThatHoldsTheQuantity) {
  struct Case {
    std::string line;
    char separator;
    bool is_row;  // three text cells or more
    // Empty also where column 6 holds a number: 10234;Диван;ДВ-01;шт;24500;12 is a row by its
    // three text cells, but its column 6 is 12.
    std::string column6;
    bool names_quantity;
    bool names_price;
    // Counted from 1, with 0 for none: Кол. as the third cell gives 3. It is 0 too where column 6
    // itself names the quantity.
    int quantity_column;
    std::string quantity_header;
  };
  const std::string cp1251_header = "\xCA\xEE\xE4;\xD6\xE5\xED\xE0;\xC0;\xC1;\xC2;\xD6\xC5\xCD\xC0;\xCE\xD1\xD2\xC0\xD2\xCE\xCA";
  const std::vector<Case> cases = {
      {"Код;Наименование;Артикул;Ед.;Цена, руб.;Остаток;Склад", ';', true, "Остаток", true, false, 0, ""},
      {"Код;Наименование;Артикул;Ед.;Закупка;Цена, руб.;Остаток", ';', true, "Цена, руб.", false, true, 7, "Остаток"},
      // КОД;ЦЕНА;А;Б;В;ЦЕНА;ОСТАТОК in Windows-1251, capitals.
      {cp1251_header, ';', true, "\xD6\xC5\xCD\xC0", false, true, 7, "\xCE\xD1\xD2\xC0\xD2\xCE\xCA"},
      {"Код,Наименование,Артикул,Ед.,Склад,\"Цена, руб.\",\"Кол-во, шт\"", ',', true, "Цена, руб.", false, true, 7,
       "Кол-во, шт"},
      {"a\tb\tc\td\te\tСумма\tВ НАЛИЧИИ", '\t', true, "Сумма", false, true, 7, "В НАЛИЧИИ"},
      {"Код;Наименование;Кол.;Ед.;Опт;Склад", ';', true, "Склад", false, false, 3, "Кол."},
      {"Код;Наименование;Артикул;Ед.;Опт;Свободный остаток", ';', true, "Свободный остаток", true, false, 0, ""},
      // Words that only begin like a quantity word name none; a price word names a price by its start.
      {"Код;Наименование;Артикул;Ед.;Опт;Остатков нет;Количественный", ';', true, "Остатков нет", false, false, 0,
       ""},
      {"Код;Наименование;Артикул;Ед.;Опт;Рублей", ';', true, "Рублей", false, true, 0, ""},
      {"Прайс-лист на 02.11.2026;;;;;;", ';', false, "", false, false, 0, ""},
      {"10234;Диван;ДВ-01;шт;24500;12", ';', true, "", false, false, 0, ""},
      {"Код;Наименование;Остаток", ',', false, "", false, false, 0, ""},
  };
  for (const Case& c : cases) {
    HeaderRow row;
    // Ends the test at the first wrong answer, as the checks below need a row that was filled.
    ASSERT_EQ(read_header_row(c.line, c.separator, 7, row), c.is_row) << c.line;
    if (!c.is_row) continue;
    EXPECT_EQ(row.line_number, 7);
    EXPECT_EQ(row.quantity_header.view(), c.column6) << c.line;
    EXPECT_EQ(row.names_quantity, c.names_quantity) << c.line;
    EXPECT_EQ(row.names_price, c.names_price) << c.line;
    EXPECT_EQ(row.quantity_column, c.quantity_column) << c.line;
    EXPECT_EQ(row.quantity_column_header.view(), c.quantity_header) << c.line;
  }
}

}  // namespace
}  // namespace pricetrack
