// The POSIX side of the character sets: the locale names the terminal's set, iconv converts.
#include "platform/charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <new>

namespace pricetrack::charset {
namespace {

// iconv wants its names terminated; a name that does not fit is no set's name.
struct TerminatedName {
  explicit TerminatedName(std::string_view name) : fits(name.size() <= Name::longest) {
    if (fits) std::memcpy(text, name.data(), name.size());
  }
  char text[Name::longest + 1] = {};
  bool fits;
};

iconv_t open_converter(std::string_view to, std::string_view from) {
  const TerminatedName to_name(to);
  const TerminatedName from_name(from);
  if (!to_name.fits || !from_name.fits) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
  }
  return iconv_open(to_name.text, from_name.text);
}

bool opened(iconv_t converter) { return converter != reinterpret_cast<iconv_t>(-1); }

bool is_ascii_codeset(std::string_view codeset) {
  return codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII" ||
         codeset == "646";
}

}  // namespace

bool is_known(std::string_view name) {
  const iconv_t converter = open_converter(name, "UTF-8");
  if (!opened(converter)) return errno != EINVAL;  // short of memory is not unknown
  iconv_close(converter);
  return true;
}

Name terminal_charset() {
  // The locale is taken only to learn its set, then put back: everything else the tool does
  // (the system's error texts among it) stays in the C locale's bytes.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const Name saved = name_of(current != nullptr ? current : "C");
  Name codeset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* locale_codeset = nl_langinfo(CODESET);
    if (locale_codeset != nullptr) codeset = name_of(locale_codeset);
  }
  std::setlocale(LC_CTYPE, saved.empty() ? "C" : saved.text);
  if (codeset.empty() || is_ascii_codeset(codeset.view())) return name_of("UTF-8");
  return codeset;
}

Cp866Encoder::~Cp866Encoder() {
  if (open) {
    iconv_close(static_cast<iconv_t>(handle));
    iconv_close(static_cast<iconv_t>(utf8_handle));
  }
}

int open_cp866_encoder(std::string_view target, Cp866Encoder& encoder) {
  const iconv_t converter = open_converter(target, "CP866");
  if (!opened(converter)) return errno == EINVAL ? EINVAL : ENOMEM;
  const iconv_t utf8_converter = open_converter(target, "UTF-8");
  if (!opened(utf8_converter)) {
    const int error = errno == EINVAL ? EINVAL : ENOMEM;
    iconv_close(converter);
    return error;
  }
  encoder.handle = converter;
  encoder.utf8_handle = utf8_converter;
  encoder.open = true;
  return 0;
}

namespace {

// The length of the character that `text` begins with, in the set the converter reads.
using CharacterLength = std::size_t (*)(const char* text, std::size_t left);

// CP866 is one byte a character, so the byte the target set lacks is skipped exactly.
std::size_t one_byte(const char*, std::size_t) { return 1; }

// A character the target set lacks, or a byte that starts none: skipped whole.
std::size_t utf8_character(const char* text, std::size_t left) {
  std::size_t length = 1;
  while (length < left && length < longest_character &&
         (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

// Converts as much of `text` as fits in `room`, a "?" for each character the target lacks.
std::size_t convert(iconv_t converter, CharacterLength skipped, std::string_view& text, char* out,
                    std::size_t room) {
  char* input = const_cast<char*>(text.data());
  std::size_t input_left = text.size();
  char* output = out;
  std::size_t output_left = room;
  while (input_left > 0 && output_left >= longest_character) {
    if (iconv(converter, &input, &input_left, &output, &output_left) != static_cast<std::size_t>(-1)) {
      break;
    }
    if (errno == E2BIG) break;
    *output++ = '?';
    --output_left;
    const std::size_t length = skipped(input, input_left);
    input += length;
    input_left -= length;
  }
  // A stateful target set (such as UTF-7) is brought back to its initial state.
  iconv(converter, nullptr, nullptr, &output, &output_left);
  text.remove_prefix(text.size() - input_left);
  return static_cast<std::size_t>(output - out);
}

}  // namespace

std::size_t encode_utf8(const Cp866Encoder& encoder, std::string_view& utf8, char* out, std::size_t room) {
  return convert(static_cast<iconv_t>(encoder.utf8_handle), utf8_character, utf8, out, room);
}

std::size_t encode_cp866(const Cp866Encoder& encoder, std::string_view& cp866, char* out,
                         std::size_t room) {
  return convert(static_cast<iconv_t>(encoder.handle), one_byte, cp866, out, room);
}

bool append_as_utf8(std::string_view from, std::string_view bytes, std::string& utf8) {
  const iconv_t converter = open_converter("UTF-8", from);
  if (!opened(converter)) {
    if (errno == EINVAL) return false;
    throw std::bad_alloc();
  }
  struct Closer {
    iconv_t converter;
    ~Closer() { iconv_close(converter); }
  } closer{converter};

  char* input = const_cast<char*>(bytes.data());
  std::size_t input_left = bytes.size();
  char block[1024];
  while (input_left > 0) {
    char* output = block;
    std::size_t output_left = sizeof block;
    const std::size_t result = iconv(converter, &input, &input_left, &output, &output_left);
    const int error = errno;
    utf8.append(block, static_cast<std::size_t>(output - block));
    if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    // EILSEQ, or EINVAL for a character cut off at the end: the byte is no character.
    utf8.append("\xEF\xBF\xBD");
    ++input;
    --input_left;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

}  // namespace pricetrack::charset
