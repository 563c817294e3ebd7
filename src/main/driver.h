// The command line: help requests, the choice of one command, the count of its file-list
// arguments. The commands come in as parameters so that the choice can be tested alone.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "status/exit_code.h"

namespace pricetrack {

struct CommandEntryPoints {
  ExitCode (*count_price_list)(const std::string& price_filename);
  ExitCode (*create_result)(std::span<const std::string> raw_files, int quantity,
                            std::string_view extension);
  ExitCode (*check_price_list)(const std::string& price_filename);
  ExitCode (*create_report)(std::string_view table_word);
};

// Runs the command line `argv` (element 0 the program's name) and returns the exit code.
ExitCode run_command_line(std::span<const std::string> argv, const CommandEntryPoints& commands);

}  // namespace pricetrack
