// The `-o` command: one price list counted into the next count file N.tdat. Returns the exit
// code of the process.
#pragma once

#include <string>

#include "status/exit_code.h"

namespace pricetrack {

// Counts the price list `price_filename` (opened under exactly that name) into the next count
// file N.tdat.
ExitCode count_price_list(const std::string& price_filename);

}  // namespace pricetrack
