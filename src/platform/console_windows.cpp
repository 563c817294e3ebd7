// The console on Windows: a real console shows the tool's texts through its wide-character
// interface whatever code page it is set to; a file or a pipe receives the CP866 bytes, or the
// set PRICETRACK_CHARSET names.
#include "platform/console_platform.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace pricetrack::console::platform {
namespace {

// How one stream shows the tool's texts. On a real console the buffer holds UTF-8, turned into
// UTF-16 as it is written; elsewhere it holds bytes in the chosen set, or the CP866 bytes when
// the encoder is not open.
struct StreamForm {
  HANDLE console = nullptr;
  charset::Cp866Encoder encoder;
};

StreamForm out_form;
StreamForm err_form;
StreamForm terminal_form;  // the console's screen, once a question has needed it
charset::Choice chosen;

StreamForm& form_of(Stream stream) {
  return stream == Stream::out ? out_form : stream == Stream::err ? err_form : terminal_form;
}

// The handle when it is a real console, else null.
HANDLE console_of(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode)) {
    return nullptr;
  }
  return handle;
}

void choose_form(StreamForm& form, DWORD which) {
  form.console = console_of(which);
  if (form.console != nullptr) {
    charset::open_cp866_encoder("UTF-8", form.encoder);
  } else if (chosen.known) {
    charset::open_cp866_encoder(chosen.name.view(), form.encoder);
  }
}

std::string utf8_of(const wchar_t* wide, int wide_size) {
  std::string utf8(static_cast<std::size_t>(wide_size) * 3, '\0');
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, wide_size, utf8.data(),
                                       static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  return utf8;
}

// A reply typed at a real console is read through the console's wide-character interface, so
// that it means the same whatever input code page the console is set to. The console ends a
// line with CR LF; the reply ends it with LF, as a text-mode stream would. The line is read to
// its end and only its first `limit` units kept: what stood unread would reach cmd.exe as its
// next command.
bool read_console_reply(HANDLE input, std::vector<std::string>& readings, std::size_t limit) {
  std::wstring reply;
  bool read_any = false;
  for (;;) {
    wchar_t unit = 0;
    DWORD count = 0;
    if (!ReadConsoleW(input, &unit, 1, &count, nullptr) || count == 0) break;
    if (unit == L'\x1a') break;  // Ctrl+Z: the console's end of input
    read_any = true;
    if (unit == L'\r') continue;
    if (reply.size() < limit) reply.push_back(unit);
    if (unit == L'\n') break;
  }
  if (!read_any) return false;
  readings.push_back(utf8_of(reply.data(), static_cast<int>(reply.size())));
  return true;
}

charset::Name page_name(unsigned page) {
  char text[16];
  std::snprintf(text, sizeof text, "CP%u", page);
  return charset::name_of(text);
}

}  // namespace

void choose_forms(const charset::Choice& choice) {
  chosen = choice;
  choose_form(out_form, STD_OUTPUT_HANDLE);
  choose_form(err_form, STD_ERROR_HANDLE);
}

const charset::Cp866Encoder& encoder_of(Stream stream) { return form_of(stream).encoder; }

// Names are UTF-8 here (the start-up and the file calls hold them so), and the system's error
// texts ASCII. A real console shows them as they are, never a character cut in two between the
// parts written; a file or a pipe gets them in the set of the text around them, so that the
// whole log reads in one set: the one PRICETRACK_CHARSET names, else CP866.
std::size_t put_raw(Stream stream, std::string_view& text, char* out, std::size_t room) {
  const StreamForm& form = form_of(stream);
  if (form.console == nullptr) return put_utf8_through(form.encoder, text, out, room);
  std::size_t whole = 0;
  for (std::size_t at = 0; at < text.size();) {
    next_character(text, at, TextCharset::utf8);
    if (at > room) break;
    whole = at;
  }
  return put_bytes(text, out, whole);
}

// Characters read from a file's text are UTF-8 here, as names are.
std::size_t put_utf8(Stream stream, std::string_view& text, char* out, std::size_t room) {
  return put_raw(stream, text, out, room);
}

bool question_echo(Stream& echo) {
  if (console_of(STD_INPUT_HANDLE) == nullptr || out_form.console != nullptr) return false;
  if (err_form.console != nullptr) {
    echo = Stream::err;
    return true;
  }
  if (terminal_form.console == nullptr) {
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE) return false;
    terminal_form.console = screen;
    charset::open_cp866_encoder("UTF-8", terminal_form.encoder);
  }
  echo = Stream::terminal;
  return true;
}

int write(Stream stream, const char* bytes, std::size_t size) {
  if (HANDLE console = form_of(stream).console) {
    // The bytes are whole UTF-8 characters; each gives at most one UTF-16 unit per byte.
    constexpr std::size_t most = 1024;
    wchar_t wide[most];
    const int wide_size = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(std::min(size, most)), wide,
                                              static_cast<int>(most));
    DWORD written = 0;
    if (!WriteConsoleW(console, wide, static_cast<DWORD>(wide_size), &written, nullptr)) return EIO;
    return 0;
  }
  return write_standard(stream, bytes, size);
}

// A reply from a pipe or a file comes in the console's code pages (what `echo` in a console
// window sends), in the ANSI code page (what an editor saves), in UTF-8 or in CP866.
bool read_reply(std::vector<std::string>& readings, std::size_t limit) {
  if (HANDLE input = console_of(STD_INPUT_HANDLE)) return read_console_reply(input, readings, limit);
  std::string reply;
  if (!read_input_line(reply, limit)) return false;
  add_reading(readings, "CP866", reply);
  add_reading(readings, "UTF-8", reply);
  add_reading(readings, page_name(GetACP()).view(), reply);
  if (const UINT input_page = GetConsoleCP(); input_page != 0) {
    add_reading(readings, page_name(input_page).view(), reply);
  }
  if (const UINT output_page = GetConsoleOutputCP(); output_page != 0) {
    add_reading(readings, page_name(output_page).view(), reply);
  }
  if (chosen.known) add_reading(readings, chosen.name.view(), reply);
  return true;
}

}  // namespace pricetrack::console::platform
