// The text of a price list or a data file read as characters: UTF-8 when it is valid UTF-8,
// else Windows-1251, the set a Russian spreadsheet saves in. So names are shown and compared
// as a person reads them, whichever of the two sets they were saved in.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace pricetrack {

enum class TextCharset { utf8, cp1251 };

// Unicode code points of the Windows-1251 bytes 0x80 to 0xFF; the lower half is ASCII. The one
// byte the set leaves unassigned (0x98) is U+FFFD.
inline constexpr std::array<char16_t, 128> cp1251_upper_half = {
    0x0402, 0x0403, 0x201a, 0x0453, 0x201e, 0x2026, 0x2020, 0x2021,  //
    0x20ac, 0x2030, 0x0409, 0x2039, 0x040a, 0x040c, 0x040b, 0x040f,  //
    0x0452, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,  //
    0xfffd, 0x2122, 0x0459, 0x203a, 0x045a, 0x045c, 0x045b, 0x045f,  //
    0x00a0, 0x040e, 0x045e, 0x0408, 0x00a4, 0x0490, 0x00a6, 0x00a7,  //
    0x0401, 0x00a9, 0x0404, 0x00ab, 0x00ac, 0x00ad, 0x00ae, 0x0407,  //
    0x00b0, 0x00b1, 0x0406, 0x0456, 0x0491, 0x00b5, 0x00b6, 0x00b7,  //
    0x0451, 0x2116, 0x0454, 0x00bb, 0x0458, 0x0405, 0x0455, 0x0457,  //
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  //
    0x0418, 0x0419, 0x041a, 0x041b, 0x041c, 0x041d, 0x041e, 0x041f,  //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  //
    0x0428, 0x0429, 0x042a, 0x042b, 0x042c, 0x042d, 0x042e, 0x042f,  //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  //
    0x0438, 0x0439, 0x043a, 0x043b, 0x043c, 0x043d, 0x043e, 0x043f,  //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  //
    0x0448, 0x0449, 0x044a, 0x044b, 0x044c, 0x044d, 0x044e, 0x044f,  //
};

inline constexpr char32_t replacement_character = 0xFFFD;

// Whether `bytes` is valid UTF-8: whole characters, no overlong form, no surrogate, nothing
// past U+10FFFF.
bool is_utf8_text(std::string_view bytes);

// Whether `bytes` holds a byte outside ASCII.
inline bool has_non_ascii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

inline TextCharset charset_of_text(std::string_view bytes) {
  return is_utf8_text(bytes) ? TextCharset::utf8 : TextCharset::cp1251;
}

// The character that starts at `text[at]`, read in `charset`, and `at` moved past it; a byte
// that starts no UTF-8 character is taken alone as U+FFFD.
char32_t next_character(std::string_view text, std::size_t& at, TextCharset charset);

// The UTF-8 character that starts at `text[at]` in `character`, and `at` moved past it; false
// (nothing moved) when no valid character starts there.
bool next_utf8_character(std::string_view text, std::size_t& at, char32_t& character);

// The Windows-1251 byte of a character above ASCII; 0 when the set lacks it.
unsigned char cp1251_byte_of(char32_t character);

// The small letter of a Latin or Cyrillic capital, with Ё read as Е, so that a word is found
// however it was typed; every other character as it is.
char32_t folded_letter(char32_t character);

// A Latin or Cyrillic letter.
bool is_letter(char32_t character);

}  // namespace pricetrack
