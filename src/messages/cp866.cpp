/*
 * Appends CP866 bytes to a string as UTF-8, looking up the upper half in the table and keeping
 * what the string already holds.
 */
#include "messages/cp866.h"

namespace pricetrack {

void append_cp866_as_utf8(std::string_view bytes, std::string& utf8) {
  utf8.reserve(utf8.size() + bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8.push_back(c);
      continue;
    }
    const char32_t code_point = cp866_upper_half[byte - 0x80];
    // Byte 0x80 is U+0410 and becomes D0 90; box-drawing characters need three bytes.
    if (code_point < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    } else {
      utf8.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
      utf8.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    }
    utf8.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

}  // namespace pricetrack
