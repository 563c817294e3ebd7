#include "platform/console.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "messages/cp866.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <langinfo.h>
#include <unistd.h>
#endif

namespace pricetrack::console {
namespace {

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

void write_bytes(Stream stream, const std::string& bytes) {
  if (HANDLE handle = console_handle(stream)) {
    const int wide_size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(),
                                              static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                        wide_size);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  std::fwrite(bytes.data(), 1, bytes.size(), file_of(stream));
  std::fflush(file_of(stream));
}

// Raw text on a real console (names, the system's error texts) is in the ANSI code page.
void append_raw(Stream stream, std::string_view text, std::string& line) {
  if (!shows_utf8(stream) || text.empty()) {
    line.append(text);
    return;
  }
  const int wide_size =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                      wide_size);
  const int utf8_size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0,
                                            nullptr, nullptr);
  const std::size_t start = line.size();
  line.resize(start + static_cast<std::size_t>(utf8_size));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, line.data() + start, utf8_size,
                      nullptr, nullptr);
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

char cp866_byte_of(wchar_t unit) {
  if (unit < 0x80) return static_cast<char>(unit);
  for (std::size_t i = 0; i < cp866_upper_half.size(); ++i) {
    if (cp866_upper_half[i] == static_cast<char32_t>(unit)) return static_cast<char>(0x80 + i);
  }
  return '?';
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

void write_bytes(Stream stream, const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), file_of(stream));
  std::fflush(file_of(stream));
}

void append_raw(Stream, std::string_view text, std::string& line) { line.append(text); }

#endif

void append_own(Stream stream, std::string_view cp866_bytes, std::string& line) {
  if (shows_utf8(stream)) {
    append_cp866_as_utf8(cp866_bytes, line);
  } else {
    line.append(cp866_bytes);
  }
}

std::string fill(Stream stream, std::string_view format, std::initializer_list<Arg> args) {
  std::string line;
  const Arg* next_arg = args.begin();
  std::size_t literal_start = 0;
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%' || (format[i + 1] != 's' && format[i + 1] != 'd')) continue;
    append_own(stream, format.substr(literal_start, i - literal_start), line);
    if (next_arg != args.end()) {
      if (next_arg->is_number) {
        line.append(std::to_string(next_arg->number));
      } else {
        append_raw(stream, next_arg->text, line);
      }
      ++next_arg;
    }
    ++i;
    literal_start = i + 1;
  }
  append_own(stream, format.substr(literal_start), line);
  return line;
}

}  // namespace

void print(Stream stream, std::string_view format, std::initializer_list<Arg> args) {
  write_bytes(stream, fill(stream, format, args));
}

void put_line(std::string_view text) {
  std::string line = fill(Stream::out, text, {});
  line.push_back('\n');
  write_bytes(Stream::out, line);
}

void report(std::string_view format, std::initializer_list<Arg> args, int error_number) {
  std::string line = fill(Stream::err, format, args);
  line.append(": ");
  append_raw(Stream::err, std::strerror(error_number), line);
  line.push_back('\n');
  write_bytes(Stream::err, line);
}

void print_cp866(Stream stream, std::string_view bytes) {
  std::string text;
  append_own(stream, bytes, text);
  write_bytes(stream, text);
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
