// Character sets by name: the one PRICETRACK_CHARSET asks for, the one the terminal shows, and
// conversions between sets done by the platform's own converter (iconv on POSIX systems, the
// code-page functions on Windows), so that any set the system knows can be named.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pricetrack::charset {

// The name of a character set, held without the heap so that it can be had at any moment.
struct Name {
  static constexpr std::size_t longest = 63;
  char text[longest + 1] = {};
  std::size_t size = 0;

  std::string_view view() const { return {text, size}; }
  bool empty() const { return size == 0; }
};

// `text` as a Name; empty when it is longer than any set's name.
Name name_of(std::string_view text);

// What PRICETRACK_CHARSET says. `name` is empty when the variable is unset or empty; `known` tells
// whether the platform converts to and from the set it names.
struct Choice {
  Name name;
  bool known = false;
};
Choice from_environment();

// The set the terminal shows: the locale's (LC_CTYPE) on POSIX systems, where an ASCII locale (C,
// POSIX) counts as UTF-8, which is what terminals show today; the console's output code page on
// Windows ("CP866").
Name terminal_charset();

// Whether the platform converts to and from the set of that name.
bool is_known(std::string_view name);

// Turns the tool's own CP866 texts into one chosen set. It is opened before anything is printed,
// and converting needs no heap, so that even the memory messages reach the user converted.
struct Cp866Encoder {
  Cp866Encoder() = default;
  Cp866Encoder(const Cp866Encoder&) = delete;
  Cp866Encoder& operator=(const Cp866Encoder&) = delete;
  ~Cp866Encoder();

  void* handle = nullptr;       // the POSIX converter
  void* utf8_handle = nullptr;  // the POSIX converter of UTF-8 text (`encode_utf8`)
  unsigned target_page = 0;    // the Windows code page
  bool open = false;
};

// 0, or the error: EINVAL when the platform knows no set of that name, ENOMEM. The converter's
// want of memory stays an error number here, not an exception: the console then writes its
// bytes unconverted, which is how the memory message itself still gets out.
int open_cp866_encoder(std::string_view target, Cp866Encoder& encoder);

// The longest form one CP866 byte takes in any set.
inline constexpr std::size_t longest_character = 4;

// Converts from the front of `cp866` as much as fits in `room` bytes of `out` (at least
// `longest_character`), removing it from `cp866`; returns the bytes written. A character the
// target set lacks becomes "?".
std::size_t encode_cp866(const Cp866Encoder& encoder, std::string_view& cp866, char* out,
                         std::size_t room);

// Converts whole characters from the front of `utf8` (names on Windows, where the tool holds
// them in UTF-8; a file's text read as characters everywhere) to the encoder's set as
// `encode_cp866` does; a character the set lacks, or a byte that starts no character, becomes "?".
std::size_t encode_utf8(const Cp866Encoder& encoder, std::string_view& utf8, char* out,
                        std::size_t room);

// Appends `bytes`, read in the set `from`, to `utf8` as UTF-8; every byte that does not read as a
// character of that set becomes U+FFFD. False, with nothing appended, when the platform knows no
// set of that name. Throws std::bad_alloc as the string does.
bool append_as_utf8(std::string_view from, std::string_view bytes, std::string& utf8);

}  // namespace pricetrack::charset
