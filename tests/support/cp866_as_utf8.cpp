/*
 * Turns CP866 bytes into UTF-8: values below 0x80 pass unchanged, the others go through the
 * upper-half table and take two or three bytes.
 */
#include "support/cp866_as_utf8.h"

#include "messages/cp866.h"

namespace testing_support {

using pricetrack::cp866_upper_half;

std::size_t cp866_byte_as_utf8(char byte, char* utf8) {
  const auto value = static_cast<unsigned char>(byte);
  if (value < 0x80) {
    utf8[0] = byte;
    return 1;
  }
  // Byte 0x80 is entry 0, U+0410, which becomes 0xD0 0x90.
  const char32_t code_point = cp866_upper_half[value - 0x80];
  if (code_point < 0x800) {
    utf8[0] = static_cast<char>(0xC0 | (code_point >> 6));
    utf8[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  utf8[0] = static_cast<char>(0xE0 | (code_point >> 12));
  utf8[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
  utf8[2] = static_cast<char>(0x80 | (code_point & 0x3F));
  return 3;
}

void append_cp866_as_utf8(std::string_view bytes, std::string& utf8) {
  // Only an estimate: three-byte characters can make the string grow again.
  utf8.reserve(utf8.size() + bytes.size() * 2);
  char encoded[cp866_utf8_longest];
  for (const char c : bytes) utf8.append(encoded, cp866_byte_as_utf8(c, encoded));
}

}  // namespace testing_support
