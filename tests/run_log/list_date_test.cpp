/*
 * Checks how dates are found in free text and how they are written to and read from two fixed
 * forms. One table of header lines pairs each text with the date expected, and two tests run all
 * of it, as UTF-8 and again after in_cp1251 has re-encoded it, so a row added there is tried in
 * both encodings. File names have their own table, tried only as written. An empty ListDate stands
 * for a text in which nothing may be found.
 */
#include "run_log/list_date.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pricetrack::run_log {
namespace {

// The Russian letters of UTF-8 text in Windows-1251, as a Russian spreadsheet saves them.
std::string in_cp1251(std::string_view utf8) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (utf8.substr(i).starts_with("\xC2\xA0")) {  // the no-break space
      bytes.push_back('\xA0');
      ++i;
      continue;
    }
    // Other bytes pass unchanged, which suits ASCII alone, so a header row may hold only ASCII,
    // Russian letters and the no-break space.
    if (lead != 0xD0 && lead != 0xD1) {
      bytes.push_back(utf8[i]);
      continue;
    }
    // Joins the low five bits of the lead with the low six of the next byte, which must be there:
    // D0 9F gives 0x41F, written below as 0xC0 + 0xF = 0xCF.
    const unsigned code = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
    // Ё and ё lie outside the unbroken run from А to я that the last branch shifts; ё would come
    // out as 0x101, too large for a byte.
    if (code == 0x401) bytes.push_back('\xA8');
    else if (code == 0x451) bytes.push_back('\xB8');
    else bytes.push_back(static_cast<char>(0xC0 + (code - 0x410)));
  }
  return bytes;
}

struct DateCase {
  std::string text;
  ListDate date;  // none: no date in the text
};

// Some rows miss a date by one detail: 29.02 exists in 2028 but not in 2027, and 102.11.2026 and
// 02.11.20261 have a digit too many at one end.
const std::vector<DateCase> header_cases = {
    {"Прайс-лист на 02.11.2026;;;;;;;;", {2026, 11, 2}},
    {"Прайс-лист от 2 ноября 2026 г.;;;;;;;;", {2026, 11, 2}},
    {"ПРАЙС-ЛИСТ ОТ 2 НОЯБРЯ 2026 Г.", {2026, 11, 2}},
    {"Остатки на 2\xC2\xA0ноября\xC2\xA0" "2026", {2026, 11, 2}},
    {"Цены действительны с 1 Марта 2027", {2027, 3, 1}},
    {"Декабрь 2026: 31 декабрь 2026", {2026, 12, 31}},
    {"Выгрузка 2026-11-02 10:00", {2026, 11, 2}},
    {"Выгрузка 2026.11.02", {2026, 11, 2}},
    {"на 2.11.26", {2026, 11, 2}},
    {"на 02/11/2026", {2026, 11, 2}},
    {"Прайс на 29.02.2028", {2028, 2, 29}},
    // What looks like a date but is none: phone numbers, codes, prices, impossible days.
    {"\"Тел.: +7 (495) 123-45-67; e-mail: opt@uyut-dom.ru\";;;;;;;;", {}},
    {"ИНН 7701234567, КПП 770101001", {}},
    {"Цена 1.250.00 руб.", {}},
    {"на 29.02.2027", {}},
    {"на 31.11.2026", {}},
    {"на 02.13.2026", {}},
    {"арт. 102.11.2026", {}},
    {"на 02.11.20261", {}},
    {"2026-11-023", {}},
    {"2 ноябрище 2026", {}},
    {"2 ноября", {}},
    {"на 02.11.1850", {}},
    {"", {}},
    // The first date of the text is the list's.
    {"от 02.11.2026, заменяет прайс от 26.10.2026", {2026, 11, 2}},
    {"тел. 123-45-67, на 09.11.2026", {2026, 11, 9}},
};

TEST(ListDate, FoundInHeaderTextInUtf8) {
  for (const DateCase& entry : header_cases) {
    EXPECT_EQ(date_in_text(entry.text), entry.date) << entry.text;
  }
}

TEST(ListDate, FoundInHeaderTextInWindows1251) {
  for (const DateCase& entry : header_cases) {
    // A failure prints the UTF-8 text, which stays readable, not the converted bytes.
    EXPECT_EQ(date_in_text(in_cp1251(entry.text)), entry.date) << entry.text;
  }
}

TEST(ListDate, FoundInFileNames) {
  const std::vector<DateCase> cases = {
      {"price_2026-11-02.csv", {2026, 11, 2}},
      {"прайс 02.11.2026.csv", {2026, 11, 2}},
      {"uyut/2026-11-09/price.csv", {2026, 11, 9}},
      {"Прайс от 16 ноября 2026.csv", {2026, 11, 16}},
      {"price_20261102.csv", {}},
      {"price.csv", {}},
      {"price-2.csv", {}},
  };
  for (const DateCase& entry : cases) EXPECT_EQ(date_in_text(entry.text), entry.date) << entry.text;
}

TEST(ListDate, WrittenAndReadInTheLogsAndThePeoplesForms) {
  const ListDate date{2026, 11, 2};
  EXPECT_EQ(iso_date(date), "2026-11-02");
  EXPECT_EQ(readable_date(date), "02.11.2026");
  EXPECT_EQ(parse_iso_date("2026-11-02"), date);
  EXPECT_EQ(parse_readable_date("02.11.2026"), date);
  EXPECT_EQ(iso_date({}), "");
  for (const std::string_view bad : {"", "2026-11-2", "2026-11-31", "2026.11.02", "02.11.2026 ", "x026-11-02"}) {
    EXPECT_FALSE(parse_iso_date(bad).known()) << bad;
  }
  // The fixed form is stricter than the search in text: a one-digit day, a two-digit year and
  // slashes are refused here, though date_in_text accepts them in the header rows.
  for (const std::string_view bad : {"2.11.2026", "02.11.26", "31.04.2026", "02/11/2026", "2026-11-02"}) {
    EXPECT_FALSE(parse_readable_date(bad).known()) << bad;
  }
}

}  // namespace
}  // namespace pricetrack::run_log
