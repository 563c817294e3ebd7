// The console: everything the tool prints and the one reply it reads. The tool's own texts
// are CP866; a file or a pipe receives the CP866 bytes, a terminal receives them in the set its
// locale names, a Windows console shows them through its wide-character interface whatever its
// code page, and PRICETRACK_CHARSET names a set for all but a Windows console. Names given on
// the command line and the system's error texts stay bytes, but on Windows, where names are
// UTF-8 and go out in the set of the text around them; text from a file goes out in that set
// everywhere. A failed write is kept until the run ends (`finish`).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "messages/list_text.h"
#include "status/exit_code.h"

namespace pricetrack::console {

// `terminal` is the terminal the reply to a question is typed at, written only by
// `print_question` when standard output is not that terminal.
enum class Stream { out, err, terminal };

// Bytes taken from a file that the tool reads (a line of a price list, a name in it), read in
// the set of that file. They are shown as a person reads them, in the set the stream shows the
// tool's texts in ("?" for a character it lacks), and a control byte, which could move the
// cursor or clear the screen, as "?".
struct FileText {
  std::string_view bytes;
  TextCharset charset;
};

// One value for a "%s" or "%d" of a message: a number, a text written as it is (a name given on
// the command line, on Windows in the set of the text around it), or a file's text (FileText).
struct Arg {
  Arg(std::string_view text_value) : text(text_value) {}
  Arg(const std::string& text_value) : text(text_value) {}
  Arg(const char* text_value) : text(text_value) {}
  Arg(int number_value) : is_number(true), number(number_value) {}
  Arg(long number_value) : is_number(true), number(number_value) {}
  Arg(long long number_value) : is_number(true), number(number_value) {}
  Arg(FileText file_text) : text(file_text.bytes), is_file_text(true), file_charset(file_text.charset) {}

  std::string_view text;
  bool is_file_text = false;
  TextCharset file_charset = TextCharset::utf8;
  bool is_number = false;
  long long number = 0;
};

// printf: the message `format`, its "%s" and "%d" filled from `args` in order.
void print(Stream stream, std::string_view format, std::initializer_list<Arg> args = {});

// puts: the message and a line end on standard output.
void put_line(std::string_view text);

// perror: the filled message, ": ", the system's text for `error_number` and a line end on
// standard error.
void report(std::string_view format, std::initializer_list<Arg> args, int error_number);
inline void report(std::string_view text, int error_number) { report(text, {}, error_number); }

// Text that is CP866 by contract but not the tool's own (the help file).
void print_cp866(Stream stream, std::string_view bytes);

// A question to the user: on standard output, for the log, and also on the terminal the reply is
// typed at when standard output is not that terminal.
void print_question(std::string_view format, std::initializer_list<Arg> args = {});

// Reads one line of standard input to its end, keeps at most `limit` bytes of it, line end
// included, and gives
// it as UTF-8 read in each character set it may be in: the one it was typed in on a terminal;
// from a pipe or a file, whose set nobody knows, every set a user's reply comes in. False when
// standard input is at its end and nothing could be read. Throws std::bad_alloc when memory runs
// out.
bool read_reply(std::vector<std::string>& readings, std::size_t limit);

// The end of a run that would end with `code`: when a write to standard output or error failed,
// the failure is reported once on standard error, and a run that would have succeeded ends with
// bad_input instead. Returns the code to end with.
ExitCode finish(ExitCode code);

}  // namespace pricetrack::console
