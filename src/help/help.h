// The usage lines, wrapped to the width of a console, and the help file "help.txt" of the
// working directory, printed after them on request.
#pragma once

#include <string_view>

#include "status/exit_code.h"

namespace pricetrack {

// Whether the help file follows the usage lines: `--help` asks for it, `-h` and a bare start
// do not.
enum class HelpFile { left_out, appended };

// Prints the usage lines for `program_title` (the program's name as it was started), and the
// help file after them when asked: ok, or no_memory (reported).
ExitCode print_help(std::string_view program_title, HelpFile help_file);

}  // namespace pricetrack
