// The usage lines, wrapped to the width of a console, and the help file "help.txt" of the
// working directory, printed after them on request.
#pragma once

#include <string_view>

namespace pricetrack {

// Prints the usage lines for `program_title` (the program's name as it was started), and the
// help file after them when `help_size` is not 0.
void print_help(std::string_view program_title, int help_size);

}  // namespace pricetrack
