// The two commands that the command line hands its work to. Each returns the exit code of
// the process: 0 success, 1 bad input, 2 no memory, 3 an output or system-file failure.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pricetrack {

// `-o`: counts the price list `price_filename` (opened under exactly that name) into the
// next count file N.tdat.
int create_temp_file(const std::string& price_filename);

// `-a` and `-c`: merges the files named by the file-list arguments, elements 2 to
// `quantity` + 1 of `raw_files` (the whole argument vector), into the next average file
// (`extension` ".adat") or result table (".csv").
int create_result(std::span<const std::string> raw_files, int quantity, std::string_view extension);

}  // namespace pricetrack
