// The console on POSIX systems: a terminal shows the set its locale names, PRICETRACK_CHARSET
// names one for every stream, and anything else receives the CP866 bytes.
#include "platform/console_platform.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pricetrack::console::platform {
namespace {

// How one stream shows the tool's own texts: converted by `encoder` when it is open, else as
// the CP866 bytes.
struct StreamForm {
  charset::Cp866Encoder encoder;
};

StreamForm out_form;
StreamForm err_form;
charset::Choice chosen;

StreamForm& form_of(Stream stream) { return stream == Stream::out ? out_form : err_form; }

std::size_t copy(std::string_view& text, char* out, std::size_t room) {
  const std::size_t part = std::min(text.size(), room);
  std::memcpy(out, text.data(), part);
  text.remove_prefix(part);
  return part;
}

// The set a stream is converted to, empty for the CP866 bytes.
charset::Name target_of(int descriptor) {
  if (chosen.known) return chosen.name;
  if (isatty(descriptor) == 1) return charset::terminal_charset();
  return {};
}

void choose_form(StreamForm& form, int descriptor) {
  const charset::Name target = target_of(descriptor);
  // Without memory for a converter the bytes go out as they are, unconverted but whole.
  if (!target.empty()) charset::open_cp866_encoder(target.view(), form.encoder);
}

}  // namespace

void choose_forms(const charset::Choice& choice) {
  chosen = choice;
  choose_form(out_form, STDOUT_FILENO);
  choose_form(err_form, STDERR_FILENO);
}

std::size_t put_own(Stream stream, std::string_view& text, char* out, std::size_t room) {
  const StreamForm& form = form_of(stream);
  if (!form.encoder.open) return copy(text, out, room);
  return charset::encode_cp866(form.encoder, text, out, room);
}

std::size_t put_raw(Stream, std::string_view& text, char* out, std::size_t room) {
  return copy(text, out, room);
}

std::size_t put_utf8(Stream stream, std::string_view& text, char* out, std::size_t room) {
  const StreamForm& form = form_of(stream);
  if (!form.encoder.open) return put_utf8_as_cp866(text, out, room);
  return charset::encode_utf8(form.encoder, text, out, room);
}

int write(Stream stream, const char* bytes, std::size_t size) {
  std::FILE* file = stream == Stream::out ? stdout : stderr;
  errno = 0;
  if (std::fwrite(bytes, 1, size, file) == size && std::fflush(file) == 0) return 0;
  return errno != 0 ? errno : EIO;
}

// A reply typed at a terminal is in the terminal's set; one from a pipe or a file may be in any
// set a user's text comes in, and is read in each of them.
bool read_reply(std::vector<std::string>& readings, std::size_t limit) {
  std::string reply;
  if (!read_input_line(reply, limit)) return false;
  if (isatty(STDIN_FILENO) == 1) {
    add_reading(readings, chosen.known ? chosen.name.view() : charset::terminal_charset().view(), reply);
    return true;
  }
  add_reading(readings, "CP866", reply);
  add_reading(readings, "UTF-8", reply);
  add_reading(readings, charset::terminal_charset().view(), reply);
  if (chosen.known) add_reading(readings, chosen.name.view(), reply);
  return true;
}

}  // namespace pricetrack::console::platform
