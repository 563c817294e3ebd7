// The question asked before an output replaces a file that already stands under its name: the
// line naming the file, the question, the reply read to its line end and judged. Only a clear
// yes replaces the file; a mistaken "no" costs a rerun, a mistaken "yes" costs the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "status/exit_code.h"

namespace pricetrack {

// The line before the question that says which file would be replaced and, when `origin` is not
// empty, where it came from.
void print_existing_file_line(std::string_view file_name, std::string_view origin = {});

// One reading of the reply, as UTF-8 with its line end if it had one: an empty line (the
// default of [Y/n]), or a first character after blanks of y, Y, д or Д.
bool reply_accepts(std::string_view reply_utf8);

// A reply read in several character sets replaces the file only when one reading says yes and
// none of them begins with a letter of the N key (n, N, н, Н, т, Т).
bool readings_accept(const std::vector<std::string>& readings);

// Names `file_name` (with its `origin`, when known) and asks whether to replace it. ok with
// `replace` telling the answer; a standard input at its end (nothing replaced) gives bad_input
// with `replace` false. Throws std::bad_alloc when no memory is left for the reply, the
// question's line ended first.
ExitCode confirm_overwrite(std::string_view file_name, bool& replace, std::string_view origin = {});

}  // namespace pricetrack
