/*
 * Works out the fields of price list lines and the totals of a count file one character at a time.
 * plain_count_file cuts the text into physical lines, sorts them into categories, subcategories
 * and others, and passes the others to plain_item, which may take several lines for one record. A
 * quantity found there is added to the latest category and, while one is open, to its latest
 * subcategory. Nothing is kept between calls.
 */
#include "support/plain_price_rule.h"

#include <algorithm>
#include <limits>

namespace pricetrack::testing_support {
namespace {

constexpr std::int64_t int32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t int32_min = std::numeric_limits<std::int32_t>::min();

bool digit(char c) { return c >= '0' && c <= '9'; }

// The addition is done in 64 bits, so it cannot overflow before the clamp: 2147483647 + 1 stays
// 2147483647.
std::int32_t saturated_sum(std::int32_t total, std::int32_t value) {
  return static_cast<std::int32_t>(std::clamp(std::int64_t{total} + value, int32_min, int32_max));
}

struct PhysicalLine {
  std::string text;
  std::size_t start;
};

std::vector<PhysicalLine> physical_lines_at(std::string_view text) {
  std::vector<PhysicalLine> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    if (newline == std::string_view::npos) {
      lines.push_back({std::string(text.substr(start)), start});
      break;
    }
    std::string line(text.substr(start, newline - start));
    // A single CR goes, and only in front of an LF; a CR at the end of an unterminated last line
    // stays in the text. The recorded start is an offset into the uncut text, so dropped bytes do
    // not shift it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back({line, start});
    start = newline + 1;
  }
  return lines;
}

enum class Kind { category, subcategory, other };

// One opening quote is skipped. "01. Name" is a category and "01.02 Name" a subcategory; reads
// past the end give a zero byte, so a short line falls through to other.
Kind kind_of(std::string_view line) {
  const std::size_t offset = !line.empty() && line[0] == '"' ? 1 : 0;
  const auto at = [&](std::size_t i) { return offset + i < line.size() ? line[offset + i] : '\0'; };
  if (!digit(at(0)) || !digit(at(1)) || at(2) != '.') return Kind::other;
  if (at(3) == ' ') return Kind::category;
  if (digit(at(3)) && digit(at(4)) && at(5) == ' ') return Kind::subcategory;
  return Kind::other;
}

}  // namespace

std::size_t plain_field_end(std::string_view line, std::size_t start, char separator, bool& open) {
  open = false;
  if (start >= line.size() || line[start] != '"') {
    for (std::size_t i = start; i < line.size(); ++i) {
      if (line[i] == separator) return i;
    }
    return line.size();
  }
  // The opening quote is counted too: in "a;b";c with separator ; the inner one is met after one
  // quote and passed over, the one at position 5 after two and ends the field. A doubled quote
  // adds two and leaves the parity alone.
  int quotes = 0;
  for (std::size_t i = start; i < line.size(); ++i) {
    if (line[i] == '"') ++quotes;
    if (line[i] == separator && quotes % 2 == 0) return i;
  }
  open = quotes % 2 != 0;
  return line.size();
}

std::string_view plain_field_text(std::string_view line, std::size_t start, char separator) {
  if (start >= line.size()) return {};
  const bool quoted = line[start] == '"';
  const char stop = quoted ? '"' : separator;
  std::size_t end = quoted ? start + 1 : start;
  while (end < line.size() && line[end] != stop) ++end;
  return quoted ? line.substr(start + 1, end - start - 1) : line.substr(start, end - start);
}

bool plain_unit_code(std::string_view first_field) {
  if (first_field.empty()) return false;
  std::size_t i = 0;
  while (i < first_field.size() && (first_field[i] == ' ' || (first_field[i] >= '\t' && first_field[i] <= '\r'))) {
    ++i;
  }
  bool negative = false;
  if (i < first_field.size() && (first_field[i] == '+' || first_field[i] == '-')) negative = first_field[i++] == '-';
  std::int64_t magnitude = 0;
  for (; i < first_field.size() && digit(first_field[i]); ++i) {
    // Held one above the largest 32-bit value, so that a minus sign can still reach the smallest
    // one exactly, while a long run of digits cannot overflow.
    magnitude = std::min<std::int64_t>(magnitude * 10 + (first_field[i] - '0'), int32_max + 1);
  }
  const std::int64_t number = std::clamp(negative ? -magnitude : magnitude, int32_min, int32_max);
  // Printing back catches leading zeros, blanks and a plus sign. "0" returns false here, but "00"
  // prints as "0", differs, and is accepted below as plain digits; "-5" is accepted here, while
  // "-05" is refused below as negative.
  if (std::to_string(number) == first_field) return number != 0;
  const bool digits_and_minus = std::all_of(first_field.begin(), first_field.end(),
                                            [](char c) { return digit(c) || c == '-'; });
  return digits_and_minus && number >= 0;
}

std::vector<std::string> plain_physical_lines(std::string_view text) {
  std::vector<std::string> lines;
  for (PhysicalLine& line : physical_lines_at(text)) lines.push_back(std::move(line.text));
  return lines;
}

PlainItem plain_item(const std::vector<std::string>& lines, std::size_t at, char separator) {
  PlainItem item;
  std::size_t current = at;
  std::string_view line = lines[current];
  const std::size_t offset = !line.empty() && line[0] == '"' ? 1 : 0;
  // The first field ends at the first separator even inside quotes, unlike the later columns. The
  // minimum turns "not found" into the line's size.
  const std::size_t first_end = std::min(line.find(separator, offset), line.size());
  item.is_item = plain_unit_code(line.substr(offset, first_end - offset));
  if (!item.is_item || first_end == line.size()) return item;
  // Position of the separator in front of the column being passed; after the loop it is the one in
  // front of column 6, possibly in a later physical line than the first.
  std::size_t before_separator = first_end;
  for (int column = 2; column <= 5; ++column) {
    std::size_t position = before_separator + 1;
    if (position >= line.size() || line[position] != '"') {
      before_separator = line.find(separator, position);
      if (before_separator == std::string_view::npos) return item;
      continue;
    }
    int quotes = 0;
    for (;;) {
      if (position == line.size()) {
        // A line end ends a closed quoted field and its record; an open one goes on.
        if (quotes % 2 == 0 || current + 1 == lines.size()) return item;
        // The quote count is kept while the position starts again at 0, so the field goes on with
        // the same parity.
        line = lines[++current];
        // Updated at once, so a record that later ends without a quantity still reports the lines
        // it took.
        item.physical_lines = current - at + 1;
        position = 0;
        continue;
      }
      if (line[position] == '"') ++quotes;
      if (line[position] == separator && quotes % 2 == 0) break;
      ++position;
    }
    before_separator = position;
  }
  // Set even when column 6 is empty, which is then a quantity of 0 and not an absent field.
  item.quantity_field = std::string(plain_field_text(line, before_separator + 1, separator));
  return item;
}

std::int32_t plain_quantity(std::string_view field) {
  std::int64_t quantity = 0;
  for (const char c : field) {
    // Other characters are skipped, so "1 200" gives 1200 and "-5" gives 5. The limit applied at
    // each digit keeps the next multiplication within 64 bits.
    if (digit(c)) quantity = std::min<std::int64_t>(quantity * 10 + (c - '0'), int32_max);
  }
  return static_cast<std::int32_t>(quantity);
}

std::vector<PlainSection> plain_count_file(std::string_view text, char separator) {
  const std::vector<PhysicalLine> at = physical_lines_at(text);
  std::vector<std::string> lines;
  for (const PhysicalLine& line : at) lines.push_back(line.text);
  struct Category {
    PlainSection section;
    std::vector<PlainSection> subcategories;
  };
  std::vector<Category> categories;
  bool in_subcategory = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    switch (kind_of(lines[i])) {
      case Kind::category:
        categories.push_back({{0, at[i].start}, {}});
        // Items between a category line and its first subcategory count for the category alone.
        in_subcategory = false;
        continue;
      case Kind::subcategory:
        categories.back().subcategories.push_back({0, at[i].start});
        in_subcategory = true;
        continue;
      case Kind::other:
        break;
    }
    const PlainItem item = plain_item(lines, i, separator);
    // The loop adds the last step itself: a record of three lines moves i by 2 here. Lines inside
    // a quoted field are thus never taken for category or subcategory lines.
    i += item.physical_lines - 1;
    if (!item.quantity_field) continue;
    const std::int32_t quantity = plain_quantity(*item.quantity_field);
    Category& category = categories.back();
    category.section.total = saturated_sum(category.section.total, quantity);
    if (in_subcategory) {
      category.subcategories.back().total = saturated_sum(category.subcategories.back().total, quantity);
    }
  }
  std::vector<PlainSection> sections;
  for (const Category& category : categories) {
    sections.push_back(category.section);
    sections.insert(sections.end(), category.subcategories.begin(), category.subcategories.end());
  }
  return sections;
}

}  // namespace pricetrack::testing_support
