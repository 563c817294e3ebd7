// What each platform's console file (console_posix.cpp, console_windows.cpp) gives the printing
// and reading that all platforms share (console.cpp): the form a stream shows the tool's texts
// in, the writing itself, and the reading of a reply.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charset.h"
#include "platform/console.h"

namespace pricetrack::console::platform {

// Chooses, once and before anything is printed, the form each stream shows the tool's texts in;
// `choice` is what PRICETRACK_CHARSET asks for, with an unknown name already reported.
void choose_forms(const charset::Choice& choice);

// The converter `stream` shows the tool's own CP866 texts through; when it is not open, the
// stream shows the CP866 bytes.
const charset::Cp866Encoder& encoder_of(Stream stream);

// Each moves from the front of `text` as much as fits in `room` bytes of `out` (at least
// `charset::longest_character`) in the form `stream` shows, only whole characters, and returns
// the bytes written: raw text (names, the system's error texts), and text in UTF-8 that is no
// longer bytes of a file but characters (console::FileText read). The tool's own texts go
// through `put_own` below.
std::size_t put_raw(Stream stream, std::string_view& text, char* out, std::size_t room);
std::size_t put_utf8(Stream stream, std::string_view& text, char* out, std::size_t room);

// Writes what the `put_` functions gave; 0, or the error number of a failed write.
int write(Stream stream, const char* bytes, std::size_t size);

// Where a question goes besides standard output, so that it shows where its reply is typed:
// nowhere (false) when standard input is no terminal or standard output is that terminal;
// standard error when that is the terminal; else the terminal itself (Stream::terminal), opened
// for it on the first question.
bool question_echo(Stream& echo);

// Reads the reply and gives it in every reading `read_reply` of console.h promises.
bool read_reply(std::vector<std::string>& readings, std::size_t limit);

// Shared by both platforms.

// The tool's own CP866 texts, as `put_raw` moves raw text, through `encoder_of(stream)`.
std::size_t put_own(Stream stream, std::string_view& text, char* out, std::size_t room);

// The front of `text` as it is, as much as fits in `room`.
std::size_t put_bytes(std::string_view& text, char* out, std::size_t room);

// UTF-8 characters in the set of `encoder`, or as CP866 bytes when it is not open: a character
// the set lacks, or a byte that starts no character, becomes "?".
std::size_t put_utf8_through(const charset::Cp866Encoder& encoder, std::string_view& utf8, char* out,
                             std::size_t room);

// Writes to standard output or error through its C stream, flushed at once so that a failed
// write is known when it happens; 0, or the error number of a failed write.
int write_standard(Stream stream, const char* bytes, std::size_t size);

// One line of standard input read to its end as bytes, the first `limit` of them kept, line end
// included; false when nothing could be read.
bool read_input_line(std::string& line, std::size_t limit);

// Adds `bytes` read in `charset_name` to `readings` as UTF-8, a byte order mark left out; a set
// the platform does not know, or a reading already there, adds nothing.
void add_reading(std::vector<std::string>& readings, std::string_view charset_name,
                 std::string_view bytes);

}  // namespace pricetrack::console::platform
