// The DOS Cyrillic code page (CP866): the table of its upper half, the search of a code point's
// byte, and the conversion of the tool's own UTF-8 literals to CP866 at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pricetrack {

// Unicode code points of the bytes 0x80 to 0xFF; the lower half is ASCII.
inline constexpr std::array<char32_t, 128> cp866_upper_half = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  //
    0x0418, 0x0419, 0x041a, 0x041b, 0x041c, 0x041d, 0x041e, 0x041f,  //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  //
    0x0428, 0x0429, 0x042a, 0x042b, 0x042c, 0x042d, 0x042e, 0x042f,  //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  //
    0x0438, 0x0439, 0x043a, 0x043b, 0x043c, 0x043d, 0x043e, 0x043f,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510,  //
    0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f,  //
    0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b,  //
    0x256a, 0x2518, 0x250c, 0x2588, 0x2584, 0x258c, 0x2590, 0x2580,  //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  //
    0x0448, 0x0449, 0x044a, 0x044b, 0x044c, 0x044d, 0x044e, 0x044f,  //
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040e, 0x045e,  //
    0x00b0, 0x2219, 0x00b7, 0x221a, 0x2116, 0x00a4, 0x25a0, 0x00a0,  //
};

// The CP866 byte of a character, -1 for one that CP866 lacks: the one search of the table, for
// the texts converted while compiling and for the console's output.
constexpr int cp866_byte_or_none(char32_t character) {
  if (character < 0x80) return static_cast<int>(character);
  for (std::size_t i = 0; i < cp866_upper_half.size(); ++i) {
    if (cp866_upper_half[i] == character) return static_cast<int>(0x80 + i);
  }
  return -1;
}

// A text stored as CP866 bytes. N is the size of the UTF-8 literal it was made from,
// an upper bound of its CP866 length.
template <std::size_t N>
struct Cp866Text {
  char bytes[N] = {};
  std::size_t size = 0;

  constexpr std::string_view view() const { return {bytes, size}; }
  constexpr operator std::string_view() const { return view(); }
};

namespace cp866_detail {

// Not a constant expression: a literal that holds a character without a CP866 byte, or
// broken UTF-8, stops the build where it is converted.
inline void character_has_no_cp866_byte() {}

consteval unsigned char byte_of(char32_t code_point) {
  const int byte = cp866_byte_or_none(code_point);
  if (byte < 0) {
    character_has_no_cp866_byte();
    return 0;
  }
  return static_cast<unsigned char>(byte);
}

}  // namespace cp866_detail

// Converts a UTF-8 literal to CP866 while the program is compiled.
template <std::size_t N>
consteval Cp866Text<N> cp866(const char (&utf8)[N]) {
  Cp866Text<N> text;
  std::size_t i = 0;
  while (i + 1 < N) {  // the literal's terminating zero is not part of the text
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t code_point = 0;
    std::size_t length = 1;
    if (lead < 0x80) {
      code_point = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      code_point = lead & 0x1F;
      length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      code_point = lead & 0x0F;
      length = 3;
    } else {
      cp866_detail::character_has_no_cp866_byte();
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) cp866_detail::character_has_no_cp866_byte();
      code_point = (code_point << 6) | (next & 0x3F);
    }
    text.bytes[text.size++] = static_cast<char>(cp866_detail::byte_of(code_point));
    i += length;
  }
  return text;
}

}  // namespace pricetrack
