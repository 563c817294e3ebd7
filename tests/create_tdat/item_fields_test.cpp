// The three ways the price-list reading passes an item's fields (the 128-byte window of the
// block's masks, the field finder taking field by field, the text of one field) held against the
// plain field rule of tests/support, over generated lines with every separator.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "create_tdat/field_scanner.h"
#include "create_tdat/line_classification.h"
#include "create_tdat/price_list_reading.h"
#include "platform/output_file.h"
#include "support/plain_price_rule.h"
#include "support/test_support.h"

namespace pricetrack {
namespace {

using testing_support::BlockSizeForTest;
using testing_support::ScratchDir;
using testing_support::write_file;

// Every byte a separator line can announce: the printable punctuation, and the tab.
std::vector<char> every_separator() {
  std::vector<char> separators = {'\t'};
  for (int c = 33; c < 127; ++c) {
    const bool letter_or_digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter_or_digit) separators.push_back(static_cast<char>(c));
  }
  return separators;
}

// Built by appending: GCC 12 warns wrongly of a string put in front of a temporary one.
std::string in_quotes(const std::string& inside) {
  std::string field = "\"";
  field += inside;
  field += '"';
  return field;
}

// Price-list lines that put the bytes a field rule looks at (the separator, the quote, line
// ends, CR, NUL) everywhere, the quotes often near byte 128 of a line.
struct LineMaker {
  std::mt19937 random;
  char separator;

  std::size_t below(std::size_t n) { return random() % n; }
  bool chance(unsigned percent) { return random() % 100 < percent; }

  std::string text(std::size_t length) {
    static constexpr std::string_view letters = "abcxyz  .\xE0\xE1\xF2\xCF";
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
      const unsigned kind = random() % 100;
      bytes += kind < 3   ? separator
               : kind < 6 ? '"'
               : kind < 8 ? '\0'
               : kind < 9 ? '\r'
               : kind < 12 ? static_cast<char>('0' + below(10))
                           : letters[below(letters.size())];
    }
    return bytes;
  }

  std::string quoted(std::size_t length) {
    std::string field = "\"";
    while (field.size() < length) {
      const unsigned kind = random() % 10;
      field += kind == 0   ? std::string("\"\"")
               : kind == 1 ? std::string(1, separator)
               : kind == 2 ? std::string(chance(50) ? "\n" : "\r\n")
                           : text(1 + below(8));
    }
    if (!chance(3)) field += '"';  // now and then left open, to run on over the lines below
    return field;
  }

  std::string unit_code() {
    switch (below(12)) {
      case 0: return std::to_string(100000000 + below(900000000)) + std::to_string(below(10));  // ten digits
      case 1: return in_quotes(std::to_string(1 + below(999)));
      case 2: return "-5";
      case 3: return "0";
      case 4: return "12a";
      default: return std::to_string(1 + below(99999999));
    }
  }

  std::string quantity() {
    switch (below(8)) {
      case 0: return in_quotes(std::to_string(below(1000)) + " \xF8\xF2");
      case 1: return std::to_string(below(100)) + " \xF8\xF2";
      case 2: return "";
      case 3: return "12.5";
      case 4: return "0000" + std::to_string(10000 + below(90000));  // longer than 8 bytes
      default: return std::to_string(below(1000));
    }
  }

  // Columns 2 to 5: plain, quoted or empty, the first of them long enough now and then to push
  // the next ones past byte 128.
  std::string middle_column(int column) {
    const std::size_t length = column == 2 && chance(40) ? 90 + below(60) : below(12);
    const unsigned kind = random() % 10;
    if (kind < 4) return quoted(length + 2);
    if (kind < 5) return "";
    return text(length);
  }

  std::string item_line() {
    std::string line = unit_code();
    for (int column = 2; column <= 5; ++column) {
      line += separator;
      line += middle_column(column);
    }
    line += separator;
    line += quantity();
    if (chance(50)) {
      line += separator;
      line += chance(50) ? quoted(2 + below(20)) : text(below(20));
    }
    return line;
  }

  std::string line_end() { return chance(80) ? "\n" : "\r\n"; }

  // A list after its separator line: a category first, then items among sections.
  std::string lines(std::size_t count) {
    std::string list = "01. k0" + line_end();
    for (std::size_t i = 1; i < count; ++i) {
      const unsigned kind = random() % 100;
      if (kind < 8) {
        list += "01. k" + std::to_string(i) + (chance(30) ? std::string(2, separator) : "");
      } else if (kind < 14) {
        list += "01.01 s" + std::to_string(i);
      } else if (kind < 18) {
        list += std::to_string(1 + below(999)) + text(below(150));  // anything after a code
      } else {
        list += item_line();
      }
      if (i + 1 < count || chance(50)) list += line_end();
    }
    return list;
  }
};

std::string shown(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127 && c != '\\') {
      text += c;
    } else {
      static constexpr char hex[] = "0123456789abcdef";
      text += std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
    }
  }
  return text;
}

// The masks of a line's first 128 bytes as the reader would give them.
LineWindow window_of_text(std::string_view line, char separator) {
  LineWindow window;
  for (std::size_t i = 0; i < std::min(line.size(), window_size); ++i) {
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    if (line[i] == separator) window.separators[i / 64] |= bit;
    if (line[i] == '"') window.quotes[i / 64] |= bit;
  }
  return window;
}

// Every field start of the line: the window path and the text of a field, against the rule.
void expect_fields_as_the_rule_says(std::string_view line, char separator) {
  const LineWindow window = window_of_text(line, separator);
  const std::string_view in_window = line.substr(0, std::min(line.size(), window_size));
  for (std::size_t start = 0; start <= line.size(); ++start) {
    if (start != 0 && line[start - 1] != separator) continue;
    const std::string where = "separator " + shown(std::string(1, separator)) + ", field at " +
                              std::to_string(start) + " of " + shown(line);
    EXPECT_EQ(field_text(line, start, separator), testing_support::plain_field_text(line, start, separator)) << where;
    if (start > in_window.size()) continue;
    bool open = false;
    bool rule_open = false;
    const std::size_t end = field_end_in_window(window, line, start, open);
    if (start == window_size) {  // a field that starts past the window is never ended in it
      EXPECT_EQ(end, window_size) << where;
      continue;
    }
    const std::size_t rule_end = testing_support::plain_field_end(in_window, start, separator, rule_open);
    if (rule_end < in_window.size()) {
      EXPECT_EQ(end, rule_end) << where;
      EXPECT_FALSE(open) << where;
    } else {
      EXPECT_EQ(end, window_size) << where;
      EXPECT_EQ(open, rule_open) << where;
    }
  }
}

TEST(ItemFields, WindowAndFieldTextFollowThePlainRule) {
  for (const char separator : every_separator()) {
    LineMaker maker{std::mt19937(static_cast<unsigned char>(separator)), separator};
    for (int i = 0; i < 300; ++i) {
      for (const std::string& line : testing_support::plain_physical_lines(maker.item_line())) {
        expect_fields_as_the_rule_says(line, separator);
      }
    }
  }
}

// The quote as the separator: a quoted field's closing quote is also the separator that ends it.
TEST(ItemFields, QuoteAsSeparatorEndsAQuotedFieldAtItsClosingQuote) {
  struct FieldCase {
    std::string line;
    std::size_t start;
    std::size_t end;  // `window_size`: not ended in the window
    bool open;
  };
  const std::string long_field(130, 'x');
  const std::vector<FieldCase> cases = {
      {"100\"\"a\"b", 4, 6, false},        // "a" closed by the separator quote
      {"100\"\"\"\"a", 4, 5, false},       // "" empty, closed at once
      {"100\"\"a", 4, window_size, true},  // "a still open at the line's end
      {"100\"b\"c", 4, 5, false},          // a plain field
      {"1\"\"" + long_field + "\"5", 2, window_size, true},  // closes past byte 128
  };
  for (const FieldCase& c : cases) {
    bool open = false;
    EXPECT_EQ(field_end_in_window(window_of_text(c.line, '"'), c.line, c.start, open), c.end) << shown(c.line);
    EXPECT_EQ(open, c.open) << shown(c.line);
  }
}

// The totals of the count file that `read_price_list` writes for `list`, in its order.
std::vector<std::int32_t> count_file_totals(const std::string& list) {
  write_file("p.csv", list);
  fs::File price_file;
  EXPECT_EQ(fs::open_for_reading("p.csv", price_file), 0);
  std::string count_lines;
  OutputFile count_file;
  open_output_in_memory(count_lines, count_file);
  PriceFindings findings;
  PriceListOutcome outcome;
  EXPECT_EQ(read_price_list("p.csv", price_file, count_file, findings, outcome), ExitCode::ok);
  EXPECT_EQ(close_output(count_file), 0);
  std::vector<std::int32_t> totals;
  for (std::size_t start = 0; start < count_lines.size();) {
    const std::size_t end = std::min(count_lines.find('\n', start), count_lines.size());
    const std::string line = count_lines.substr(start, end - start);
    totals.push_back(static_cast<std::int32_t>(std::stol(line.substr(line.rfind(',') + 1))));
    start = end + 1;
  }
  return totals;
}

// Whole lists through the reading of -o, in the tool's blocks (lines inside a block take the
// window, longer ones or long codes field by field over the block's masks), in blocks that cut
// lines at every 64-byte word, and in blocks of three bytes (field by field over the line's own
// bytes): every total as the plain rule gives it.
TEST(ItemFields, EveryReadingPathCountsWhatThePlainRuleCounts) {
  ScratchDir scratch;
  for (const char separator : every_separator()) {
    LineMaker maker{std::mt19937(static_cast<unsigned char>(separator) + 1000u), separator};
    for (int list_number = 0; list_number < 3; ++list_number) {
      const std::string lines = maker.lines(200);
      const std::string list = std::string(4, separator) + "\n" + lines;
      const std::vector<testing_support::PlainSection> expected = testing_support::plain_count_file(lines, separator);
      for (const std::size_t block_bytes : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{200},
                                            std::size_t{64}, std::size_t{3}}) {
        const BlockSizeForTest block_size(block_bytes);
        const std::vector<std::int32_t> totals = count_file_totals(list);
        ASSERT_EQ(totals.size(), expected.size()) << "separator " << shown(std::string(1, separator));
        for (std::size_t i = 0; i < totals.size(); ++i) {
          if (totals[i] == expected[i].total) continue;
          const std::size_t from = expected[i].text_start;
          const std::size_t to = i + 1 < expected.size() ? expected[i + 1].text_start : lines.size();
          ADD_FAILURE() << "separator " << shown(std::string(1, separator)) << ", blocks of " << block_bytes
                        << ": section " << i << " counts " << totals[i] << ", the rule " << expected[i].total
                        << ", in:\n" << shown(std::string_view(lines).substr(from, to - from));
          break;
        }
      }
    }
  }
}

}  // namespace
}  // namespace pricetrack
