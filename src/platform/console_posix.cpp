// The console on POSIX systems: a terminal shows the set its locale names, PRICETRACK_CHARSET
// names one for every stream, and anything else receives the CP866 bytes.
#include "platform/console_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pricetrack::console::platform {
namespace {

// How one stream shows the tool's own texts: converted by `encoder` when it is open, else as
// the CP866 bytes.
struct StreamForm {
  charset::Cp866Encoder encoder;
};

StreamForm out_form;
StreamForm err_form;
StreamForm terminal_form;
int terminal_descriptor = -1;  // the reply's terminal, once a question has needed it
charset::Choice chosen;

StreamForm& form_of(Stream stream) {
  return stream == Stream::out ? out_form : stream == Stream::err ? err_form : terminal_form;
}

// True when `descriptor` is the terminal that standard input is.
bool is_input_terminal(int descriptor) {
  struct stat input;
  struct stat other;
  return isatty(descriptor) == 1 && fstat(STDIN_FILENO, &input) == 0 && fstat(descriptor, &other) == 0 &&
         input.st_rdev == other.st_rdev;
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

const charset::Cp866Encoder& encoder_of(Stream stream) { return form_of(stream).encoder; }

// Names and the system's error texts are bytes here, shown as they are.
std::size_t put_raw(Stream, std::string_view& text, char* out, std::size_t room) {
  return put_bytes(text, out, room);
}

std::size_t put_utf8(Stream stream, std::string_view& text, char* out, std::size_t room) {
  return put_utf8_through(encoder_of(stream), text, out, room);
}

bool question_echo(Stream& echo) {
  if (isatty(STDIN_FILENO) != 1 || is_input_terminal(STDOUT_FILENO)) return false;
  if (is_input_terminal(STDERR_FILENO)) {
    echo = Stream::err;
    return true;
  }
  if (terminal_descriptor < 0) {
    // The terminal of standard input by its own name; /dev/tty, the process's terminal, where
    // the name is not to be had.
    const char* name = ttyname(STDIN_FILENO);
    terminal_descriptor = open(name != nullptr ? name : "/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal_descriptor < 0) return false;
    choose_form(terminal_form, terminal_descriptor);
  }
  echo = Stream::terminal;
  return true;
}

int write(Stream stream, const char* bytes, std::size_t size) {
  if (stream == Stream::terminal) {
    while (size > 0) {
      const ssize_t written = ::write(terminal_descriptor, bytes, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return written < 0 ? errno : EIO;
      bytes += written;
      size -= static_cast<std::size_t>(written);
    }
    return 0;
  }
  return write_standard(stream, bytes, size);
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
