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

// Each moves from the front of `text` as much as fits in `room` bytes of `out` (at least
// `charset::longest_character`) in the form `stream` shows, only whole characters, and returns
// the bytes written: the tool's own CP866 texts, and raw text (names, the system's error texts).
std::size_t put_own(Stream stream, std::string_view& text, char* out, std::size_t room);
std::size_t put_raw(Stream stream, std::string_view& text, char* out, std::size_t room);
// Text in UTF-8 that is no longer bytes of a file but characters (console::FileText read).
std::size_t put_utf8(Stream stream, std::string_view& text, char* out, std::size_t room);

// Writes what `put_own` and `put_raw` gave; 0, or the error number of a failed write.
int write(Stream stream, const char* bytes, std::size_t size);

// Reads the reply and gives it in every reading `read_reply` of console.h promises.
bool read_reply(std::vector<std::string>& readings, std::size_t limit);

// Shared by both platforms.

// The CP866 byte of a character, "?" for one that CP866 lacks.
char cp866_byte_of(char32_t character);

// UTF-8 as CP866 bytes, as much as fits in `room`, for a stream that shows the CP866 bytes.
std::size_t put_utf8_as_cp866(std::string_view& utf8, char* out, std::size_t room);

// One line of standard input read as bytes, at most `limit` of them, line end included; false
// when nothing could be read.
bool read_input_line(std::string& line, std::size_t limit);

// Adds `bytes` read in `charset_name` to `readings` as UTF-8, a byte order mark left out; a set
// the platform does not know, or a reading already there, adds nothing.
void add_reading(std::vector<std::string>& readings, std::string_view charset_name,
                 std::string_view bytes);

}  // namespace pricetrack::console::platform
