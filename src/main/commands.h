// The commands that the command line hands its work to. Each returns the exit code of the
// process.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "status/exit_code.h"

namespace pricetrack {

// `-o`: counts the price list `price_filename` (opened under exactly that name) into the
// next count file N.tdat.
ExitCode create_temp_file(const std::string& price_filename);

// `-a` and `-c`: merges the files named by the file-list arguments, elements 2 to
// `quantity` + 1 of `raw_files` (the whole argument vector), into the next average file
// (`extension` ".adat") or result table (".csv").
ExitCode create_result(std::span<const std::string> raw_files, int quantity,
                       std::string_view extension);

// `--check`: explains the price list `price_filename` as `-o` would read it, and writes no file.
ExitCode check_price_list(const std::string& price_filename);

// `--report`: draws the result table `table_word` (a number, or a number and ".csv"; the
// newest table when empty) as the page N.html beside it.
ExitCode create_report(std::string_view table_word);

}  // namespace pricetrack
