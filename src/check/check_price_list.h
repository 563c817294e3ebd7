// The `--check` command: a price list explained as `-o` would read it, without writing a file.
// Returns the exit code of the process.
#pragma once

#include <string>

#include "status/exit_code.h"

namespace pricetrack {

// Explains the price list `price_filename` as `-o` would read it, and writes no file.
ExitCode check_price_list(const std::string& price_filename);

}  // namespace pricetrack
