// Runs the built tool as a user's shell would: its standard streams on a pseudo-terminal, on
// pipes, on a full device or on a pipe nobody reads, under a chosen locale of a chosen set.
// Also the locales the runs need, made with localedef, and texts put into a character set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pricetrack::testing_support {

// Where a standard stream of the tool goes when it is not on the terminal.
enum class Sink { pipe, full_device, closed_pipe };

struct ToolRun {
  std::vector<std::string> words;
  // KEY=VALUE set for the tool; the caller's LANG, LC_*, LANGUAGE, LOCPATH and
  // PRICETRACK_CHARSET are never passed on, and LOCPATH names the locales of `test_locales`.
  std::vector<std::string> environment;
  std::string input;      // typed at the terminal before the tool starts, or piped in
  bool terminal = false;  // standard input, output and error on one pseudo-terminal
  Sink out = Sink::pipe;
  Sink err = Sink::pipe;
  // With `terminal`: standard output or error on a pipe instead, as after "> log.txt" or
  // "2> errors.txt" typed at the terminal.
  bool out_off_terminal = false;
  bool err_off_terminal = false;
};

struct ToolResult {
  std::string out;  // on a terminal: everything it showed
  std::string err;
  std::string off_terminal_out;  // what went to the pipes of `out_off_terminal` and
  std::string off_terminal_err;  // `err_off_terminal`
  int exit_code = -1;  // -1 when the tool did not exit by itself
};

// Runs the tool in the working folder.
ToolResult run_tool(const ToolRun& run);

// The folder of the locales ru_RU.KOI8-R, ru_RU.CP1251, ru_RU.ISO-8859-5 and ru_RU.UTF-8, made on
// first use and kept in the build folder; empty when localedef cannot make them.
const std::string& test_locales();

// `utf8` in the character set `charset`, as the platform's converter gives it.
std::string in_charset(std::string_view utf8, const char* charset);

}  // namespace pricetrack::testing_support
