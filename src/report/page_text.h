// Text that goes into the report page: names made UTF-8 from the price lists' charset and
// escaped so that nothing in a name is read as markup, and numbers written for people.
#pragma once

#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pricetrack::report {

// The charset the names are read in: "UTF-8" when every name is valid UTF-8; otherwise the
// set PRICETRACK_CHARSET names, where the platform knows it and it is not UTF-8 (which those
// names cannot be); otherwise Windows-1251, in which Russian spreadsheets save.
std::string names_charset(std::span<const std::string_view> names);

// The names as UTF-8, in the order given, read in the charset `names_charset` picks; where the
// platform's converter fails them, in Windows-1251 after all (`charset` tells which).
struct Utf8Names {
  std::string charset;
  std::string text;
  std::vector<std::string_view> names;  // into `text`
};
void convert_names(std::span<const std::string_view> names, Utf8Names& converted);

// Appends UTF-8 text with every character that could open or close markup written as a
// reference; control characters become U+FFFD, so that the page shows that something was there.
void append_escaped(std::string& html, std::string_view utf8);

// The number's plain decimal digits, as markup and drawing coordinates take them.
inline void append_int(std::string& text, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, static_cast<std::size_t>(end - digits));
}

// The number with its digits in groups of three parted by a no-break space once it has five
// digits or more, and a true minus sign.
void append_number(std::string& html, std::int64_t number);

// A change in tenths of a per cent, as "+12,5 %" or "−3,0 %".
void append_percent(std::string& html, std::int64_t tenths);

}  // namespace pricetrack::report
