// The Windows side of the character sets: a set is a code page, and the code-page functions
// convert through UTF-16.
#include "platform/charset.h"

#include <windows.h>

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <new>

namespace pricetrack::charset {
namespace {

// The names people write for the sets Windows numbers, in the form `normal_form` gives them;
// "CP1251", "WINDOWS-1251", "IBM866" and a bare number name their code page directly.
struct NamedPage {
  std::string_view name;
  unsigned page;
};
constexpr NamedPage named_pages[] = {
    {"UTF8", CP_UTF8},      {"UTF7", CP_UTF7},      {"KOI8R", 20866},       {"KOI8U", 21866},
    {"ISO88595", 28595},    {"ISO88591", 28591},    {"LATIN1", 28591},      {"MACCYRILLIC", 10007},
    {"ASCII", 20127},       {"USASCII", 20127},     {"DOSCYRILLIC", 866},   {"CYRILLIC", 28595},
};

// Upper case, without the hyphens, underscores, blanks and dots that spellings of a name differ in.
Name normal_form(std::string_view name) {
  Name normal;
  for (const char c : name) {
    if (c == '-' || c == '_' || c == ' ' || c == '.') continue;
    if (normal.size == Name::longest) return Name{};
    normal.text[normal.size++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return normal;
}

// The code page a name stands for, 0 when none that this system has.
unsigned code_page_of(std::string_view name) {
  const Name normal = normal_form(name);
  std::string_view text = normal.view();
  unsigned page = 0;
  for (const NamedPage& named : named_pages) {
    if (named.name == text) page = named.page;
  }
  if (page == 0) {
    for (const std::string_view prefix : {"CP", "WINDOWS", "IBM", "MS"}) {
      if (text.starts_with(prefix)) {
        text.remove_prefix(prefix.size());
        break;
      }
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), page);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
  }
  return page != 0 && IsValidCodePage(page) ? page : 0;
}

// The pages for which WideCharToMultiByte takes neither flags nor a default character.
bool takes_no_default(unsigned page) {
  return page == CP_UTF8 || page == CP_UTF7 || page == 42 || page == 54936 ||
         (page >= 50220 && page <= 57011);
}

Name page_name(unsigned page) {
  Name name = name_of("CP");
  const auto end = std::to_chars(name.text + name.size, name.text + Name::longest, page).ptr;
  name.size = static_cast<std::size_t>(end - name.text);
  return name;
}

}  // namespace

bool is_known(std::string_view name) { return code_page_of(name) != 0; }

Name terminal_charset() {
  const unsigned page = GetConsoleOutputCP();
  return page_name(page != 0 ? page : GetOEMCP());
}

Cp866Encoder::~Cp866Encoder() = default;

int open_cp866_encoder(std::string_view target, Cp866Encoder& encoder) {
  const unsigned page = code_page_of(target);
  if (page == 0) return EINVAL;
  encoder.target_page = page;
  encoder.open = true;
  return 0;
}

std::size_t encode_cp866(const Cp866Encoder& encoder, std::string_view& cp866, char* out,
                         std::size_t room) {
  constexpr std::size_t part_size = 256;
  std::size_t written = 0;
  while (!cp866.empty() && room - written >= longest_character) {
    const std::size_t part = std::min({cp866.size(), part_size, (room - written) / longest_character});
    wchar_t wide[part_size];
    const int wide_size = MultiByteToWideChar(866, 0, cp866.data(), static_cast<int>(part), wide,
                                              static_cast<int>(part_size));
    const bool plain = takes_no_default(encoder.target_page);
    const int size = WideCharToMultiByte(encoder.target_page, plain ? 0 : WC_NO_BEST_FIT_CHARS, wide,
                                         wide_size, out + written, static_cast<int>(room - written),
                                         plain ? nullptr : "?", nullptr);
    if (size <= 0) break;
    written += static_cast<std::size_t>(size);
    cp866.remove_prefix(part);
  }
  return written;
}

std::size_t encode_utf8(const Cp866Encoder& encoder, std::string_view& utf8, char* out,
                        std::size_t room) {
  constexpr std::size_t part_size = 256;
  std::size_t part = std::min({utf8.size(), part_size, room / longest_character});
  // The part never ends inside a character: it stops before the character it would cut, or, when
  // that is the first one, takes it whole (one character never takes more than `room` bytes).
  if (part < utf8.size()) {
    std::size_t start = part;
    while (start > 0 && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) --start;
    if (start > 0) {
      part = start;
    } else {
      part = 1;
      while (part < utf8.size() && part < longest_character &&
             (static_cast<unsigned char>(utf8[part]) & 0xC0) == 0x80) {
        ++part;
      }
    }
  }
  wchar_t wide[part_size];
  const int wide_size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(part), wide,
                                            static_cast<int>(part_size));
  const bool plain = takes_no_default(encoder.target_page);
  const int size = WideCharToMultiByte(encoder.target_page, plain ? 0 : WC_NO_BEST_FIT_CHARS, wide,
                                       wide_size, out, static_cast<int>(room), plain ? nullptr : "?",
                                       nullptr);
  utf8.remove_prefix(part);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

bool append_as_utf8(std::string_view from, std::string_view bytes, std::string& utf8) {
  const unsigned page = code_page_of(from);
  if (page == 0) return false;
  // Parts that never end inside a double-byte character.
  constexpr std::size_t part_size = 4096;
  while (!bytes.empty()) {
    std::size_t part = std::min(bytes.size(), part_size);
    if (part < bytes.size() && part > 1 && IsDBCSLeadByteEx(page, static_cast<BYTE>(bytes[part - 1]))) {
      --part;
    }
    wchar_t wide[part_size];
    const int wide_size =
        MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(part), wide, static_cast<int>(part_size));
    char encoded[part_size * 3];
    const int encoded_size =
        WideCharToMultiByte(CP_UTF8, 0, wide, wide_size, encoded, sizeof encoded, nullptr, nullptr);
    if (encoded_size > 0) utf8.append(encoded, static_cast<std::size_t>(encoded_size));
    bytes.remove_prefix(part);
  }
  return true;
}

}  // namespace pricetrack::charset
