// Printing and reading as every platform does them; the platform's part is behind
// console_platform.h.
#include "platform/console.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "messages/cp866.h"
#include "messages/messages.h"
#include "platform/charset.h"
#include "platform/console_platform.h"
#include "platform/file_system.h"
#include "platform/file_system_native.h"

namespace pricetrack::console {
namespace {

constexpr std::size_t outgoing_size = 1024;

// The first failed write of each stream, kept for `finish`. A stream that failed once is
// written no more: what it would show is lost anyway, and the run goes on to finish its files.
int failed_write[3] = {0, 0, 0};

int& failure_of(Stream stream) {
  return failed_write[stream == Stream::out ? 0 : stream == Stream::err ? 1 : 2];
}

void print_to(Stream stream, std::string_view format, std::initializer_list<Arg> args);

// The forms are chosen at the first print or read, which comes before any step of a run that
// can fail for want of memory.
void start() {
  static bool started = false;
  if (started) return;
  started = true;
  const charset::Choice choice = charset::from_environment();
  platform::choose_forms(choice);
  if (!choice.name.empty() && !choice.known) {
    print_to(Stream::err, msg::unknown_charset, {choice.name.view()});
  }
}

// One message on its way out, gathered in a fixed buffer that is written whenever it fills
// and at the message's end: printing never asks the heap for memory, so that the memory
// messages themselves can always be printed.
struct Outgoing {
  explicit Outgoing(Stream to) : stream(to) {}
  Outgoing(const Outgoing&) = delete;
  Outgoing& operator=(const Outgoing&) = delete;
  ~Outgoing() { flush(); }

  void flush() {
    if (used > 0 && failure_of(stream) == 0) failure_of(stream) = platform::write(stream, bytes, used);
    used = 0;
  }
  void make_room(std::size_t size) {
    if (outgoing_size - used < size) flush();
  }
  // Text whose bytes go out as they are (digits, line ends, separators).
  void append_bytes(std::string_view text) {
    while (!text.empty()) {
      make_room(1);
      const std::size_t part = std::min(text.size(), outgoing_size - used);
      std::memcpy(bytes + used, text.data(), part);
      used += part;
      text.remove_prefix(part);
    }
  }
  using Put = std::size_t (*)(Stream, std::string_view&, char*, std::size_t);
  void append_converted(std::string_view text, Put put) {
    while (!text.empty()) {
      make_room(charset::longest_character);
      const std::size_t before = text.size();
      used += put(stream, text, bytes + used, outgoing_size - used);
      if (text.size() == before) {  // the converter failed: the byte is shown as unknown
        bytes[used++] = '?';
        text.remove_prefix(1);
      }
    }
  }
  // The tool's own text, CP866.
  void append_own(std::string_view cp866_bytes) { append_converted(cp866_bytes, platform::put_own); }
  // Names and the system's texts.
  void append_raw(std::string_view text) { append_converted(text, platform::put_raw); }

  Stream stream;
  char bytes[outgoing_size];
  std::size_t used = 0;
};

// Characters a terminal would obey rather than show: C0 controls but the tab, DEL, C1 controls.
bool is_control(char32_t character) {
  return (character < 0x20 && character != U'\t') || (character >= 0x7F && character <= 0x9F);
}

std::size_t utf8_of(char32_t character, char* out) {
  if (character < 0x80) {
    out[0] = static_cast<char>(character);
    return 1;
  }
  if (character < 0x800) {
    out[0] = static_cast<char>(0xC0 | (character >> 6));
    out[1] = static_cast<char>(0x80 | (character & 0x3F));
    return 2;
  }
  if (character < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (character >> 12));
    out[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (character & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (character >> 18));
  out[1] = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (character & 0x3F));
  return 4;
}

// A file's text read as characters, handed on as UTF-8 in pieces of whole characters, without
// the heap; what no set shows (a control, a byte that is no character) becomes "?".
void append_file_text(Outgoing& out, std::string_view text, TextCharset charset) {
  char piece[256];
  std::size_t used = 0;
  const auto hand_on = [&] {
    out.append_converted(std::string_view(piece, used), platform::put_utf8);
    used = 0;
  };
  for (std::size_t at = 0; at < text.size();) {
    char32_t character = next_character(text, at, charset);
    if (is_control(character) || character == replacement_character) character = U'?';
    if (sizeof piece - used < 4) hand_on();
    used += utf8_of(character, piece + used);
  }
  hand_on();
}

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
      } else if (next_arg->is_file_text) {
        append_file_text(out, next_arg->text, next_arg->file_charset);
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

void print_to(Stream stream, std::string_view format, std::initializer_list<Arg> args) {
  Outgoing out(stream);
  fill(out, format, args);
}

void report_to_err(std::string_view format, std::initializer_list<Arg> args, int error_number) {
  Outgoing out(Stream::err);
  fill(out, format, args);
  out.append_bytes(": ");
  if (error_number == fs::device_name_error) {
    out.append_own(msg::device_name_reason);
  } else if (error_number == fs::no_match_error) {
    out.append_own(msg::no_matching_files);
  } else if (error_number == fs::file_in_use_error) {
    // The system's own words first, as for any denied access; then what the user can do.
    out.append_raw(std::strerror(EACCES));
    out.append_bytes("\n");
    out.append_own(msg::file_in_use);
  } else {
    out.append_raw(std::strerror(error_number));
  }
  out.append_bytes("\n");
}

}  // namespace

void print(Stream stream, std::string_view format, std::initializer_list<Arg> args) {
  start();
  print_to(stream, format, args);
}

void put_line(std::string_view text) {
  start();
  Outgoing out(Stream::out);
  fill(out, text, {});
  out.append_bytes("\n");
}

void report(std::string_view format, std::initializer_list<Arg> args, int error_number) {
  start();
  report_to_err(format, args, error_number);
}

void print_cp866(Stream stream, std::string_view bytes) {
  start();
  Outgoing out(stream);
  out.append_own(bytes);
}

void print_question(std::string_view format, std::initializer_list<Arg> args) {
  start();
  print_to(Stream::out, format, args);
  // Standard output in a log file would leave the user waiting in silence for a question nobody
  // sees, and the next command typed would be taken as the reply.
  Stream echo = Stream::out;
  if (platform::question_echo(echo)) print_to(echo, format, args);
}

bool read_reply(std::vector<std::string>& readings, std::size_t limit) {
  start();
  readings.clear();
  return platform::read_reply(readings, limit);
}

ExitCode finish(ExitCode code) {
  const int out_error = failure_of(Stream::out);
  const int err_error = failure_of(Stream::err);
  if (out_error == 0 && err_error == 0) return code;
  // With standard error itself broken there is nowhere left to say it; the code still does.
  if (out_error != 0 && err_error == 0) report_to_err(msg::standard_output_failed, {}, out_error);
  return code != ExitCode::ok ? code : ExitCode::bad_input;
}

namespace platform {
namespace {

char cp866_byte_of(char32_t character) {
  const int byte = cp866_byte_or_none(character);
  return byte < 0 ? '?' : static_cast<char>(byte);
}

}  // namespace

std::size_t put_bytes(std::string_view& text, char* out, std::size_t room) {
  const std::size_t part = std::min(text.size(), room);
  std::memcpy(out, text.data(), part);
  text.remove_prefix(part);
  return part;
}

std::size_t put_own(Stream stream, std::string_view& text, char* out, std::size_t room) {
  const charset::Cp866Encoder& encoder = encoder_of(stream);
  if (!encoder.open) return put_bytes(text, out, room);
  return charset::encode_cp866(encoder, text, out, room);
}

std::size_t put_utf8_through(const charset::Cp866Encoder& encoder, std::string_view& utf8, char* out,
                             std::size_t room) {
  if (encoder.open) return charset::encode_utf8(encoder, utf8, out, room);
  std::size_t size = 0;
  std::size_t at = 0;
  while (at < utf8.size() && size < room) out[size++] = cp866_byte_of(next_character(utf8, at, TextCharset::utf8));
  utf8.remove_prefix(at);
  return size;
}

int write_standard(Stream stream, const char* bytes, std::size_t size) {
  std::FILE* file = stream == Stream::out ? stdout : stderr;
  errno = 0;
  if (std::fwrite(bytes, 1, size, file) == size && std::fflush(file) == 0) return 0;
  return errno != 0 ? errno : EIO;
}

bool read_input_line(std::string& line, std::size_t limit) {
  line.clear();
  // One byte at a time, as a shell reads: what follows the line stays in the pipe for the next
  // program, and the rest of a long reply is read and dropped instead of being left for the shell.
  bool read_any = false;
  for (;;) {
    char c = 0;
    if (fs::native::read_some(0, &c, 1) != 1) break;
    read_any = true;
    if (line.size() < limit) line.push_back(c);
    if (c == '\n') break;
  }
  return read_any;
}

void add_reading(std::vector<std::string>& readings, std::string_view charset_name,
                 std::string_view bytes) {
  std::string reading;
  if (!charset::append_as_utf8(charset_name, bytes, reading)) return;
  constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  if (reading.starts_with(byte_order_mark)) reading.erase(0, byte_order_mark.size());
  if (std::find(readings.begin(), readings.end(), reading) == readings.end()) {
    readings.push_back(std::move(reading));
  }
}

}  // namespace platform
}  // namespace pricetrack::console
