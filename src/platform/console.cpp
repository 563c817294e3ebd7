#include "platform/console.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "messages/cp866.h"
#include "messages/messages.h"
#include "platform/file_system.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <langinfo.h>
#include <unistd.h>
#endif

namespace pricetrack::console {
namespace {

constexpr std::size_t outgoing_size = 1024;

std::FILE* file_of(Stream stream) { return stream == Stream::out ? stdout : stderr; }

#ifdef _WIN32

// A real console shows the tool's texts through its wide-character interface, whatever code
// page it is set to; a file or a pipe gets the bytes.
HANDLE console_handle(Stream stream) {
  HANDLE handle = GetStdHandle(stream == Stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode)) {
    return nullptr;
  }
  return handle;
}

bool shows_utf8(Stream stream) {
  static const bool out = console_handle(Stream::out) != nullptr;
  static const bool err = console_handle(Stream::err) != nullptr;
  return stream == Stream::out ? out : err;
}

void write_bytes(Stream stream, const char* bytes, std::size_t size) {
  if (HANDLE handle = console_handle(stream)) {
    // The bytes are whole UTF-8 characters; each gives at most one UTF-16 unit per byte.
    wchar_t wide[outgoing_size];
    const int wide_size =
        MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(size), wide, static_cast<int>(outgoing_size));
    DWORD written = 0;
    WriteConsoleW(handle, wide, static_cast<DWORD>(wide_size), &written, nullptr);
    return;
  }
  std::fwrite(bytes, 1, size, file_of(stream));
  std::fflush(file_of(stream));
}

#else

bool locale_shows_utf8() {
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

bool shows_utf8(Stream stream) {
  static const bool utf8_locale = locale_shows_utf8();
  static const bool out = utf8_locale && isatty(STDOUT_FILENO) == 1;
  static const bool err = utf8_locale && isatty(STDERR_FILENO) == 1;
  return stream == Stream::out ? out : err;
}

void write_bytes(Stream stream, const char* bytes, std::size_t size) {
  std::fwrite(bytes, 1, size, file_of(stream));
  std::fflush(file_of(stream));
}

#endif

// One message on its way out, gathered in a fixed buffer that is written whenever it fills
// and at the message's end: printing never asks the heap for memory, so that the memory
// messages themselves can always be printed.
struct Outgoing {
  explicit Outgoing(Stream to) : stream(to), utf8(shows_utf8(to)) {}
  Outgoing(const Outgoing&) = delete;
  Outgoing& operator=(const Outgoing&) = delete;
  ~Outgoing() { flush(); }

  void flush() {
    if (used > 0) write_bytes(stream, bytes, used);
    used = 0;
  }
  void make_room(std::size_t size) {
    if (outgoing_size - used < size) flush();
  }
  void append_bytes(std::string_view text) {
    while (!text.empty()) {
      make_room(1);
      const std::size_t part = std::min(text.size(), outgoing_size - used);
      std::memcpy(bytes + used, text.data(), part);
      used += part;
      text.remove_prefix(part);
    }
  }
  // The tool's own text, CP866.
  void append_own(std::string_view cp866_bytes) {
    if (!utf8) return append_bytes(cp866_bytes);
    for (const char c : cp866_bytes) {
      make_room(cp866_utf8_longest);
      used += cp866_byte_as_utf8(c, bytes + used);
    }
  }
  void append_raw(std::string_view text);

  Stream stream;
  bool utf8;
  char bytes[outgoing_size];
  std::size_t used = 0;
};

#ifdef _WIN32

char cp866_byte_of(char32_t code_point) {
  if (code_point < 0x80) return static_cast<char>(code_point);
  for (std::size_t i = 0; i < cp866_upper_half.size(); ++i) {
    if (cp866_upper_half[i] == code_point) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// The character that starts at `text[at]`, and `at` moved past it; a byte that starts no
// character is taken alone and stands for no letter.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  const std::size_t length = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t code_point = lead & (0x3F >> length);
  for (std::size_t k = 0; k < length; ++k) {
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return 0xFFFD;
    code_point = (code_point << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  return length == 0 ? 0xFFFD : code_point;
}

// Names are UTF-8 here (the start-up and the file calls hold them so), and the system's
// error texts ASCII. A real console shows them as they are; a file or a pipe gets them in
// CP866, as the text around them, so that the whole log reads in one code page.
void Outgoing::append_raw(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    const char32_t code_point = next_code_point(text, at);
    if (utf8) {
      // A character is never cut in two between the parts written to the console.
      make_room(at - start);
      append_bytes(text.substr(start, at - start));
    } else {
      make_room(1);
      bytes[used++] = cp866_byte_of(code_point);
    }
  }
}

// Standard input when it is a real console, else null.
HANDLE console_input() {
  HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode)) {
    return nullptr;
  }
  return handle;
}

// A reply typed at a real console is read through the console's wide-character interface, so
// that it means the same whatever input code page the console is set to, and handed on in
// CP866, the code page of the tool's own texts: "н" typed there is the byte of "н" in the
// prompt's question. The console ends a line with CR LF; the reply ends it with LF, as a
// text-mode stream would. What stands after `limit` units stays unread.
bool read_console_reply(HANDLE input, std::string& reply, std::size_t limit) {
  while (reply.size() < limit) {
    wchar_t unit = 0;
    DWORD count = 0;
    if (!ReadConsoleW(input, &unit, 1, &count, nullptr) || count == 0) break;
    if (unit == L'\x1a') break;  // Ctrl+Z: the console's end of input
    if (unit == L'\r') continue;
    reply.push_back(cp866_byte_of(unit));
    if (unit == L'\n') break;
  }
  return !reply.empty();
}

#else

void Outgoing::append_raw(std::string_view text) { append_bytes(text); }

#endif

void fill(Outgoing& out, std::string_view format, std::initializer_list<Arg> args) {
  const Arg* next_arg = args.begin();
  std::size_t literal_start = 0;
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%' || (format[i + 1] != 's' && format[i + 1] != 'd')) continue;
    out.append_own(format.substr(literal_start, i - literal_start));
    if (next_arg != args.end()) {
      if (next_arg->is_number) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, next_arg->number).ptr;
        out.append_bytes(std::string_view(digits, static_cast<std::size_t>(end - digits)));
      } else {
        out.append_raw(next_arg->text);
      }
      ++next_arg;
    }
    ++i;
    literal_start = i + 1;
  }
  out.append_own(format.substr(literal_start));
}

}  // namespace

void print(Stream stream, std::string_view format, std::initializer_list<Arg> args) {
  Outgoing out(stream);
  fill(out, format, args);
}

void put_line(std::string_view text) {
  Outgoing out(Stream::out);
  fill(out, text, {});
  out.append_bytes("\n");
}

void report(std::string_view format, std::initializer_list<Arg> args, int error_number) {
  Outgoing out(Stream::err);
  fill(out, format, args);
  out.append_bytes(": ");
  if (error_number == fs::device_name_error) {
    out.append_own(msg::device_name_reason);
  } else {
    out.append_raw(std::strerror(error_number));
  }
  out.append_bytes("\n");
}

void print_cp866(Stream stream, std::string_view bytes) {
  Outgoing out(stream);
  out.append_own(bytes);
}

bool read_reply(std::string& reply, std::size_t limit) {
  reply.clear();
#ifdef _WIN32
  if (HANDLE input = console_input()) return read_console_reply(input, reply, limit);
#endif
  while (reply.size() < limit) {
    const int c = std::fgetc(stdin);
    if (c == EOF) break;
    reply.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !reply.empty();
}

}  // namespace pricetrack::console
