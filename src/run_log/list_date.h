// The date of a price list as people write it in the list's header lines or in its file name
// ("Прайс-лист на 02.11.2026", "от 2 ноября 2026 г.", "2026-11-02", "02.11.26"), found in text in
// UTF-8 or in Windows-1251, the two sets the suppliers' spreadsheets export in.
#pragma once

#include <string>
#include <string_view>

namespace pricetrack::run_log {

struct ListDate {
  int year = 0;  // 0: no date
  int month = 0;
  int day = 0;

  bool known() const { return year != 0; }
  friend bool operator==(const ListDate&, const ListDate&) = default;
  friend auto operator<=>(const ListDate&, const ListDate&) = default;
};

// The first real calendar date in `text` (a header line or a file name); none when it holds
// none. A date is told from a phone number or a price by its bounds: no digit right before or
// after it, a month of 1 to 12 and a day that the month has. Throws std::bad_alloc (the text is
// read as characters).
ListDate date_in_text(std::string_view text);

// "2026-11-02", the form the run log keeps; none for text of another form or an impossible day.
std::string iso_date(ListDate date);
ListDate parse_iso_date(std::string_view text);

// "02.11.2026", the form the shop owner reads.
std::string readable_date(ListDate date);
ListDate parse_readable_date(std::string_view text);

}  // namespace pricetrack::run_log
