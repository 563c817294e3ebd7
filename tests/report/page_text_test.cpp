/*
 * Checks how names and numbers become text for the report page: telling UTF-8 from other bytes,
 * converting a set of names to UTF-8, escaping markup, and writing numbers and percentages.
 * Expected results are spelled out as bytes, so a wrong conversion shows up exactly. The
 * conversion depends on the environment variable PRICETRACK_CHARSET, which is shared by the whole
 * process, so a guard object sets it for one case and restores it afterwards.
 */
#include "report/page_text.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "messages/list_text.h"

namespace pricetrack::report {
namespace {

using namespace std::string_literals;

// The Windows-1251 name fails because 0xCC announces a two-byte character and 0xE5 cannot continue
// one. The last row is the reverse, a continuation byte with nothing before it.
TEST(Utf8Check, TellsWellFormedTextFromOtherBytes) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"01. Furniture", true},
      {"01. \xD0\x9C\xD0\xB5\xD0\xB1\xD0\xB5\xD0\xBB\xD1\x8C", true},  // "Мебель"
      {"\xF0\x9F\x9B\x8B", true},                                      // U+1F6CB
      {"01. \xCC\xE5\xE1\xE5\xEB\xFC", false},                         // "Мебель" in Windows-1251
      {"\xC0\x80", false},                                             // overlong NUL
      {"\xE0\x80\xAF", false},                                         // overlong "/"
      {"\xED\xA0\x80", false},                                         // a surrogate
      {"\xF4\x90\x80\x80", false},                                     // past U+10FFFF
      {"\xD0", false},                                                 // cut short
      {"\xE2\x82", false},
      {"\x80", false},
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(is_utf8_text(bytes), valid) << bytes;
}

// Sets PRICETRACK_CHARSET for the life of the object and puts back what was there.
class CharsetVariable {
 public:
  explicit CharsetVariable(const char* value) {
    // The old value is copied into a string before the variable changes, since the pointer from
    // getenv may no longer be valid after setenv or unsetenv.
    if (const char* old = getenv("PRICETRACK_CHARSET")) old_ = old;
    if (value) {
      setenv("PRICETRACK_CHARSET", value, 1);
    } else {
      unsetenv("PRICETRACK_CHARSET");
    }
  }
  // A variable that was not set before is removed again, not left behind as an empty one.
  ~CharsetVariable() {
    if (old_) {
      setenv("PRICETRACK_CHARSET", old_->c_str(), 1);
    } else {
      unsetenv("PRICETRACK_CHARSET");
    }
  }
  // A copy would restore the variable a second time, at the end of its own life.
  CharsetVariable(const CharsetVariable&) = delete;
  CharsetVariable& operator=(const CharsetVariable&) = delete;

 private:
  // Empty means the variable was not set, which differs from being set to an empty string.
  std::optional<std::string> old_;
};

struct NamesCase {
  const char* variable;  // PRICETRACK_CHARSET; nullptr: unset
  std::vector<std::string> names;
  std::string charset;
  std::vector<std::string> utf8;
};

// The charset is chosen once for the whole list. If the names are valid UTF-8 the variable is not
// heeded; otherwise a usable charset in it wins, and Windows-1251 is the fallback. The byte 0x98,
// which has no character in that set, becomes U+FFFD and does not make the conversion fail.
TEST(NameCharset, Utf8WhenEveryNameIsElseWindows1251OrTheChosenSet) {
  const std::string mebel_utf8 = "\xD0\x9C\xD0\xB5\xD0\xB1\xD0\xB5\xD0\xBB\xD1\x8C";
  const std::vector<NamesCase> cases = {
      {nullptr, {"01. " + mebel_utf8, "plain"}, "UTF-8", {"01. " + mebel_utf8, "plain"}},
      {nullptr, {}, "UTF-8", {}},
      // One name in Windows-1251 makes all of them read so, ASCII unchanged.
      {nullptr, {"plain", "01. \xCC\xE5\xE1\xE5\xEB\xFC"}, "Windows-1251", {"plain", "01. " + mebel_utf8}},
      // Letters outside the Russian alphabet, and the one byte the set leaves unassigned.
      {nullptr, {"\xA8\xB8 \xB9 \x88 \x98"}, "Windows-1251",
       {"\xD0\x81\xD1\x91 \xE2\x84\x96 \xE2\x82\xAC \xEF\xBF\xBD"}},
      {"KOI8-R", {"\xED\xC5\xC2\xC5\xCC\xD8", ""}, "KOI8-R", {mebel_utf8, ""}},
      {"CP866", {"\x8C\xA5\xA1\xA5\xAB\xEC"}, "CP866", {mebel_utf8}},
      // Valid UTF-8 stays UTF-8 whatever the variable says.
      {"KOI8-R", {mebel_utf8}, "UTF-8", {mebel_utf8}},
      // UTF-8 cannot be what the names are in, and an unknown set is no choice.
      {"UTF-8", {"\xCC\xE5\xE1\xE5\xEB\xFC"}, "Windows-1251", {mebel_utf8}},
      {"no-such-set", {"\xCC\xE5\xE1\xE5\xEB\xFC"}, "Windows-1251", {mebel_utf8}},
  };
  for (const NamesCase& c : cases) {
    // Needs a name to live until the end of the loop body. An unnamed object would restore the
    // variable before convert_names runs.
    const CharsetVariable variable(c.variable);
    // These views point into the strings of the case, which outlive the call.
    const std::vector<std::string_view> raw(c.names.begin(), c.names.end());
    Utf8Names converted;
    convert_names(raw, converted);
    const std::string shown = std::string(c.variable ? c.variable : "(unset)") + " " +
                              ::testing::PrintToString(c.names);
    EXPECT_EQ(converted.charset, c.charset) << shown;
    EXPECT_EQ(std::vector<std::string>(converted.names.begin(), converted.names.end()), c.utf8) << shown;
  }
}

// An ampersand is escaped even where it already starts an entity, so the name "&amp;" appears on
// the page exactly as it was written. Control characters become U+FFFD, but a tab is kept.
TEST(Escaping, MarkupInANameIsShownAsText) {
  // The s suffix on the last name keeps its whole length; as a plain literal it would end at the
  // NUL byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"01. Plain", "01. Plain"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
      {"a & b 'c'", "a &amp; b &#39;c&#39;"},
      {"&amp;", "&amp;amp;"},
      {"tab\there", "tab\there"},
      {"bell\x07 nul\x00 del\x7F"s, "bell\xEF\xBF\xBD nul\xEF\xBF\xBD del\xEF\xBF\xBD"},
  };
  for (const auto& [name, html] : cases) {
    // The bracket already in the string shows that the text is appended and earlier content is
    // kept.
    std::string out = "[";
    append_escaped(out, name);
    EXPECT_EQ(out, "[" + html) << name;
  }
}

// Grouping starts at five digits, so 1234 stays whole and 12345 is split. The space between groups
// does not break, which keeps a number on one line. The last two numbers fit only if the parameter
// is wide enough for the difference of two 32-bit figures.
TEST(Numbers, GroupedFromFiveDigitsWithATrueMinus) {
  const std::string nbsp = "\xC2\xA0";
  const std::string minus = "\xE2\x88\x92";
  const std::vector<std::pair<std::int64_t, std::string>> numbers = {
      {0, "0"},
      {1234, "1234"},
      {12345, "12" + nbsp + "345"},
      {-5, minus + "5"},
      {-2147483648LL, minus + "2" + nbsp + "147" + nbsp + "483" + nbsp + "648"},
      {4294967295LL, "4" + nbsp + "294" + nbsp + "967" + nbsp + "295"},
  };
  for (const auto& [number, text] : numbers) {
    std::string out;
    append_number(out, number);
    EXPECT_EQ(out, text) << number;
  }
  // Percentages come in as tenths: 125 is 12,5 and 123456 is 12345,6 with its whole part grouped
  // like other numbers. A rise gets a plus sign, and zero gets no sign.
  const std::vector<std::pair<std::int64_t, std::string>> percents = {
      {0, "0,0" + nbsp + "%"},
      {125, "+12,5" + nbsp + "%"},
      {-30, minus + "3,0" + nbsp + "%"},
      {-1000, minus + "100,0" + nbsp + "%"},
      {123456, "+12" + nbsp + "345,6" + nbsp + "%"},
  };
  for (const auto& [tenths, text] : percents) {
    std::string out;
    append_percent(out, tenths);
    EXPECT_EQ(out, text) << tenths;
  }
}

}  // namespace
}  // namespace pricetrack::report
