/*
 * Finds a calendar date in free text and converts dates to and from two fixed written forms. Text
 * that is not UTF-8 is first converted from Windows-1251, because the month names are compared as
 * UTF-8 bytes. The search stops at each run of digits and tries three readers on it: year first,
 * day first, and day with a month name. Each reader passes its numbers through one calendar check,
 * and a failure at any step is the empty date, so the search simply goes on. The two fixed-form
 * parsers reuse the same readers behind stricter checks of length and separator.
 */
#include "run_log/list_date.h"

#include <array>
#include <cstdio>

#include "messages/list_text.h"
#include "report/cp1251.h"

namespace pricetrack::run_log {
namespace {

// Compares directly because std::isdigit is undefined for the negative char values that Cyrillic
// bytes can have.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// `month` indexes the array, so it must already be 1 to 12. By the century rule 1900 has 28 days
// in February and 2000 has 29.
int days_in_month(int year, int month) {
  static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[static_cast<std::size_t>(month - 1)];
}

// Lists of a century before or after today are no price lists; the bounds only keep numbers
// such as article codes out.
ListDate checked(int year, int month, int day) {
  if (year < 1900 || year > 2199 || month < 1 || month > 12 || day < 1) return {};
  if (day > days_in_month(year, month)) return {};
  return {year, month, day};
}

// The run of digits at `at`: its value and length (at most `longest` digits are taken).
struct Digits {
  int value = 0;
  std::size_t length = 0;
};
Digits digits_at(std::string_view text, std::size_t at) {
  Digits digits;
  while (at + digits.length < text.size() && is_digit(text[at + digits.length])) {
    // Nine digits fit an int, so a long article code cannot overflow. The length still counts the
    // whole run, and the readers refuse by length before they use a value.
    if (digits.length < 9) digits.value = digits.value * 10 + (text[at + digits.length] - '0');
    ++digits.length;
  }
  return digits;
}

// 2026-11-02 (or 2026.11.02).
ListDate iso_form(std::string_view text, std::size_t at, const Digits& year) {
  // The length test also keeps the reads at offsets 4 and 7 inside the text.
  if (year.length != 4 || at + 10 > text.size()) return {};
  const char mark = text[at + 4];
  if ((mark != '-' && mark != '.') || text[at + 7] != mark) return {};
  const Digits month = digits_at(text, at + 5);
  const Digits day = digits_at(text, at + 8);
  // The lengths are those of whole runs, so 2026-11-021 is refused: its day run has three digits.
  if (month.length != 2 || day.length != 2) return {};
  return checked(year.value, month.value, day.value);
}

// 02.11.2026, 2.11.26, 02/11/2026: the day first, as in Russian.
ListDate day_first_form(std::string_view text, std::size_t at, const Digits& day) {
  if (day.length > 2) return {};
  std::size_t position = at + day.length;
  if (position >= text.size() || (text[position] != '.' && text[position] != '/')) return {};
  // Both separators must be the same: 02.11/2026 is no date.
  const char mark = text[position];
  const Digits month = digits_at(text, position + 1);
  if (month.length == 0 || month.length > 2) return {};
  position += 1 + month.length;
  if (position >= text.size() || text[position] != mark) return {};
  const Digits year = digits_at(text, position + 1);
  if (year.length == 4) return checked(year.value, month.value, day.value);
  // A two-digit year is always of this century: 26 becomes 2026 and 99 becomes 2099.
  if (year.length == 2) return checked(2000 + year.value, month.value, day.value);
  return {};
}

// The month names in lower case, in the genitive of "2 ноября" and the nominative of a heading.
constexpr std::array<std::string_view, 12> genitive = {
    "января", "февраля", "марта",    "апреля",  "мая",    "июня",
    "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
// Both arrays run from January to December, as month_name_form takes index + 1 for the month
// whichever of them matches.
constexpr std::array<std::string_view, 12> nominative = {
    "январь", "февраль", "март",     "апрель",  "май",    "июнь",
    "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};

// The Cyrillic letters of UTF-8 text from `at`, made lower case; the word ends at the first
// byte that is no Cyrillic letter.
std::string cyrillic_word(std::string_view text, std::size_t& at) {
  std::string word;
  while (at + 1 < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if (lead == 0xD0 && next >= 0x90 && next <= 0x9F) {          // А-П
      word += '\xD0';
      word += static_cast<char>(next + 0x20);
    } else if (lead == 0xD0 && next >= 0xA0 && next <= 0xAF) {   // Р-Я
      // The lower-case half of the alphabet from р on has another lead byte: Р is D0 A0 and р is
      // D1 80, hence the new lead and the subtraction.
      word += '\xD1';
      word += static_cast<char>(next - 0x20);
    } else if ((lead == 0xD0 && next >= 0xB0 && next <= 0xBF) ||
               (lead == 0xD1 && next >= 0x80 && next <= 0x8F)) {  // а-я
      word += text[at];
      word += text[at + 1];
    } else {
      break;
    }
    at += 2;
  }
  return word;
}

// `at` may equal the text's size, where substr gives an empty view; past it substr would throw.
std::size_t after_blanks(std::string_view text, std::size_t at) {
  for (;;) {
    if (at < text.size() && text[at] == ' ') {
      ++at;
    } else if (text.substr(at).starts_with("\xC2\xA0")) {  // a no-break space
      at += 2;
    } else {
      return at;
    }
  }
}

// 2 ноября 2026 (г.).
ListDate month_name_form(std::string_view text, std::size_t at, const Digits& day) {
  if (day.length > 2) return {};
  std::size_t position = after_blanks(text, at + day.length);
  // At least one blank must part the day from the month, and below the month from the year.
  if (position == at + day.length) return {};
  const std::string word = cyrillic_word(text, position);
  int month = 0;
  for (std::size_t i = 0; i < genitive.size(); ++i) {
    if (word == genitive[i] || word == nominative[i]) month = static_cast<int>(i) + 1;
  }
  if (month == 0) return {};
  const std::size_t year_at = after_blanks(text, position);
  if (year_at == position) return {};
  const Digits year = digits_at(text, year_at);
  if (year.length != 4) return {};
  return checked(year.value, month, day.value);
}

ListDate date_in_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!is_digit(text[at]) || (at > 0 && is_digit(text[at - 1]))) continue;
    const Digits number = digits_at(text, at);
    for (const auto form : {iso_form, day_first_form, month_name_form}) {
      if (const ListDate date = form(text, at, number); date.known()) return date;
    }
    // Only this run is skipped, so the numbers after it get their own try: in 31.02.11.2026 the
    // reading 31.02.11 fails as an impossible day, and 02.11.2026 is then found.
    at += number.length - 1;
  }
  return {};
}

}  // namespace

ListDate date_in_text(std::string_view text) {
  if (is_utf8_text(text)) return date_in_utf8(text);
  std::string utf8;
  report::append_cp1251_as_utf8(text, utf8);
  return date_in_utf8(utf8);
}

std::string iso_date(ListDate date) {
  if (!date.known()) return {};
  // Three ints of at most 11 characters, two separators and the final zero need 36 bytes, so even
  // an odd date is not cut.
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

ListDate parse_iso_date(std::string_view text) {
  if (text.size() != 10) return {};
  // iso_form would also take dots; the log's form has hyphens only.
  if (text[4] != '-') return {};
  return iso_form(text, 0, digits_at(text, 0));
}

std::string readable_date(ListDate date) {
  if (!date.known()) return {};
  char text[48];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", date.day, date.month, date.year);
  return text;
}

ListDate parse_readable_date(std::string_view text) {
  if (text.size() != 10 || text[2] != '.') return {};
  return day_first_form(text, 0, digits_at(text, 0));
}

}  // namespace pricetrack::run_log
