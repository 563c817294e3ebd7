// The plain rules of a price list's lines, written byte by byte for the tests to hold every fast
// path of the tool against: how an item line is split into fields and where its quantity is,
// and what count file a whole list gives. Slow on purpose; nothing here is shared with the tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pricetrack::testing_support {

// Where the field of `line` that starts at `start` ends: the position of the separator that
// ends it, or the line's size when none does. A field that begins with a double quote ends at
// the first separator met while the quotes seen from its start (the one met included) are even
// in number; `open` tells whether they are odd at the line's end. Any other field ends at the
// first separator at or after `start`.
std::size_t plain_field_end(std::string_view line, std::size_t start, char separator, bool& open);

// The text of the field that starts at `start`: after an opening quote up to the next quote,
// otherwise up to the next separator; at most to the line's end.
std::string_view plain_field_text(std::string_view line, std::size_t start, char separator);

// Whether a first field makes its line an item line: read as a signed decimal the way strtol
// reads one (clamped to 32 bits) and printed back; the same text is a code unless it is 0; other
// text of digits and minus signs is a code unless its number is negative.
bool plain_unit_code(std::string_view first_field);

// The physical lines of a text: LF ends one, CR LF as well; text after the last LF is a line.
std::vector<std::string> plain_physical_lines(std::string_view text);

struct PlainItem {
  bool is_item = false;
  std::optional<std::string> quantity_field;  // absent: the record ends before column 6
  std::size_t physical_lines = 1;              // the line itself and the ones a quoted field took
};

// An item line from `lines[at]`: columns 2 to 5 passed field by field, a quoted field still open
// at a line's end going on in the next physical line; a closed one that ends its line ends the
// record.
PlainItem plain_item(const std::vector<std::string>& lines, std::size_t at, char separator);

// The quantity of a field: its digits as one decimal number, held at the largest 32-bit value.
std::int32_t plain_quantity(std::string_view field);

struct PlainSection {
  std::int32_t total = 0;
  std::size_t text_start = 0;  // where its line starts in the text, to show a difference
};

// The sections of the count file, in its order, that the lines after the separator line give:
// each category with its subcategories after it. The text must begin with a category line.
std::vector<PlainSection> plain_count_file(std::string_view text, char separator);

}  // namespace pricetrack::testing_support
