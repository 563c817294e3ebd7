// The console on Windows: a real console shows the tool's texts through its wide-character
// interface whatever code page it is set to; a file or a pipe receives the CP866 bytes, or the
// set PRICETRACK_CHARSET names.
#include "platform/console_platform.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "messages/cp866.h"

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
charset::Choice chosen;

StreamForm& form_of(Stream stream) { return stream == Stream::out ? out_form : err_form; }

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

std::size_t copy(std::string_view& text, char* out, std::size_t room) {
  const std::size_t part = std::min(text.size(), room);
  std::memcpy(out, text.data(), part);
  text.remove_prefix(part);
  return part;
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

std::string utf8_of(const wchar_t* wide, int wide_size) {
  std::string utf8(static_cast<std::size_t>(wide_size) * 3, '\0');
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, wide_size, utf8.data(),
                                       static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  return utf8;
}

// A reply typed at a real console is read through the console's wide-character interface, so
// that it means the same whatever input code page the console is set to. The console ends a
// line with CR LF; the reply ends it with LF, as a text-mode stream would. What stands after
// `limit` units stays unread.
bool read_console_reply(HANDLE input, std::vector<std::string>& readings, std::size_t limit) {
  std::wstring reply;
  while (reply.size() < limit) {
    wchar_t unit = 0;
    DWORD count = 0;
    if (!ReadConsoleW(input, &unit, 1, &count, nullptr) || count == 0) break;
    if (unit == L'\x1a') break;  // Ctrl+Z: the console's end of input
    if (unit == L'\r') continue;
    reply.push_back(unit);
    if (unit == L'\n') break;
  }
  if (reply.empty()) return false;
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

std::size_t put_own(Stream stream, std::string_view& text, char* out, std::size_t room) {
  const StreamForm& form = form_of(stream);
  if (!form.encoder.open) return copy(text, out, room);
  return charset::encode_cp866(form.encoder, text, out, room);
}

// Names are UTF-8 here (the start-up and the file calls hold them so), and the system's error
// texts ASCII. A real console shows them as they are, never a character cut in two between the
// parts written; a file or a pipe gets them in the set of the text around them, so that the
// whole log reads in one set: the one PRICETRACK_CHARSET names, else CP866.
std::size_t put_raw(Stream stream, std::string_view& text, char* out, std::size_t room) {
  const StreamForm& form = form_of(stream);
  if (form.console != nullptr) {
    std::size_t size = 0;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t start = at;
      next_code_point(text, at);
      if (at > room) break;
      std::memcpy(out + start, text.data() + start, at - start);
      size = at;
    }
    text.remove_prefix(size);
    return size;
  }
  if (form.encoder.open) return charset::encode_utf8(form.encoder, text, out, room);
  std::size_t size = 0;
  std::size_t at = 0;
  while (at < text.size() && size < room) {
    out[size++] = cp866_byte_of(next_code_point(text, at));
  }
  text.remove_prefix(at);
  return size;
}

// Characters read from a file's text are UTF-8 here, as names are.
std::size_t put_utf8(Stream stream, std::string_view& text, char* out, std::size_t room) {
  return put_raw(stream, text, out, room);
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
  std::FILE* file = stream == Stream::out ? stdout : stderr;
  errno = 0;
  if (std::fwrite(bytes, 1, size, file) == size && std::fflush(file) == 0) return 0;
  return errno != 0 ? errno : EIO;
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
