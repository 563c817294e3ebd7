// The `-a` and `-c` commands: the inputs of a file list merged into the next average file or
// result table. Returns the exit code of the process.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "status/exit_code.h"

namespace pricetrack {

// Merges the files named by the file-list arguments, elements 2 to `quantity` + 1 of
// `raw_files` (the whole argument vector), into the next average file (`extension` ".adat") or
// result table (".csv").
ExitCode create_result(std::span<const std::string> raw_files, int quantity,
                       std::string_view extension);

}  // namespace pricetrack
