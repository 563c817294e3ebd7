/*
 * Converts byte by byte: ASCII passes unchanged, and a byte from 0x80 up is looked up in a table
 * and written as two or three UTF-8 bytes.
 */
#include "report/cp1251.h"

#include "messages/list_text.h"

namespace pricetrack::report {

void append_cp1251_as_utf8(std::string_view bytes, std::string& utf8) {
  // An estimate only: characters of three bytes can still make the string grow.
  utf8.reserve(utf8.size() + bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8.push_back(c);
      continue;
    }
    const char16_t code_point = cp1251_upper_half[byte - 0x80];
    if (code_point < 0x800) {
      // U+0410, for example, becomes the bytes D0 90.
      const char pair[2] = {static_cast<char>(0xC0 | (code_point >> 6)),
                            static_cast<char>(0x80 | (code_point & 0x3F))};
      utf8.append(pair, 2);
    } else {
      const char triple[3] = {static_cast<char>(0xE0 | (code_point >> 12)),
                              static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)),
                              static_cast<char>(0x80 | (code_point & 0x3F))};
      utf8.append(triple, 3);
    }
  }
}

}  // namespace pricetrack::report
