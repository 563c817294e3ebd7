// The `--report` command: a result table drawn as the page N.html and the workbook N.xlsx
// beside it. Returns the exit code of the process.
#pragma once

#include <string_view>

#include "status/exit_code.h"

namespace pricetrack {

// Draws the result table `table_word` (a number, or a number and ".csv"; the newest table when
// empty) as the page N.html beside it.
ExitCode create_report(std::string_view table_word);

}  // namespace pricetrack
