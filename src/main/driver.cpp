/*
 * Turns the argument vector into one command call and hands that command's exit code back. A help
 * request is looked for first, in each word from element 1 on, so "-h" inside a file list prints
 * help and runs nothing else. After that element 1 alone picks the command, by its beginning for
 * most options and as a whole word for "--average" and "--check". Commands that need a file test
 * for it here before their entry point is called; single-file ones then name the words they leave
 * out, list ones count theirs.
 */
#include "main/driver.h"

#include <algorithm>
#include <array>
#include <new>

#include "help/help.h"
#include "messages/messages.h"
#include "platform/console.h"
#include "platform/startup.h"
#include "status/reports.h"

namespace pricetrack {
namespace {

// The substr clips at the end of `word`, so a shorter word compares unequal: "-" does not begin
// with "-h".
bool begins_with(std::string_view word, std::string_view prefix) {
  return word.substr(0, prefix.size()) == prefix;
}

// Inside a file list only these exact words stop the list.
constexpr std::array<std::string_view, 6> command_words = {"-o", "--open",    "-a",
                                                           "--average", "-c", "--combine"};

bool is_command_word(std::string_view word) {
  for (const std::string_view command : command_words) {
    if (word == command) return true;
  }
  return false;
}

// The number of file-list arguments: the words after the command word up to the first
// command word among them.
int count_file_list(std::span<const std::string> argv) {
  // Elements 0 and 1 are the program and the command. {prog, -a, 1, 2, -c, 3} stops at i = 4 and
  // gives 2. The vector must hold at least two elements, or the subtraction at the end wraps.
  for (std::size_t i = 2; i < argv.size(); ++i) {
    if (is_command_word(argv[i])) {
      console::print(console::Stream::out, msg::command_ignored, {argv[i]});
      return static_cast<int>(i - 2);
    }
  }
  return static_cast<int>(argv.size() - 2);
}

// -o and --check take one file: the words after it are named, so that nobody takes them for
// counted. A pattern that gave several names says which of them is taken. An edge of its own:
// its memory running out is reported here, before the command starts.
ExitCode report_ignored_words(std::span<const std::string> argv) {
  try {
    std::size_t first_ignored = 3;
    // Element 2 must exist: both callers have already returned when the vector has just two
    // elements.
    const startup::WordOrigin& origin = startup::word_origin(2);
    if (origin.matches > 1) {
      console::print(console::Stream::err, msg::pattern_first_taken,
                     {origin.pattern, static_cast<long long>(origin.matches), argv[2]});
      // The matches of a pattern fill the elements from 2 on: four matches end at element 5, so
      // naming starts at 6.
      first_ignored = std::min(argv.size(), 2 + origin.matches);
    }
    if (first_ignored >= argv.size()) return ExitCode::ok;
    std::string words;
    for (std::size_t i = first_ignored; i < argv.size(); ++i) {
      if (!words.empty()) words += ' ';
      words += argv[i];
    }
    console::print(console::Stream::err, msg::ignored_words, {words});
  } catch (const std::bad_alloc&) {
    return report_no_memory();
  }
  return ExitCode::ok;
}

ExitCode run_file_list_command(std::span<const std::string> argv, const CommandEntryPoints& commands,
                               std::string_view extension) {
  if (argv.size() == 2) {
    console::put_line(msg::no_list_files);
    return ExitCode::bad_input;
  }
  const int quantity = count_file_list(argv);
  return commands.create_result(argv, quantity, extension);
}

}  // namespace

ExitCode run_command_line(std::span<const std::string> argv, const CommandEntryPoints& commands) {
  if (argv.empty()) return ExitCode::ok;
  const std::string_view program_title = argv[0];
  if (argv.size() == 1) {
    // Running without arguments is bad input even when the help was printed; a failure of the help
    // itself takes precedence.
    if (const ExitCode status = print_help(program_title, HelpFile::left_out); status != ExitCode::ok) {
      return status;
    }
    return ExitCode::bad_input;
  }

  for (std::size_t i = 1; i < argv.size(); ++i) {
    if (begins_with(argv[i], "-h")) return print_help(program_title, HelpFile::left_out);
    if (begins_with(argv[i], "--help")) return print_help(program_title, HelpFile::appended);
  }

  const std::string_view command = argv[1];
  if (begins_with(command, "-o") || begins_with(command, "--open")) {
    if (argv.size() == 2) {
      console::put_line(msg::no_price_file);
      return ExitCode::bad_input;
    }
    if (const ExitCode status = report_ignored_words(argv); status != ExitCode::ok) return status;
    return commands.count_price_list(argv[2]);
  }
  // The second character keeps the short and long forms apart: "--average" does not begin with
  // "-a", nor "--check" with "-c".
  if (begins_with(command, "-a") || command == "--average") {
    return run_file_list_command(argv, commands, ".adat");
  }
  if (begins_with(command, "-c") || begins_with(command, "--combine")) {
    return run_file_list_command(argv, commands, ".csv");
  }
  if (command == "--check") {
    if (argv.size() == 2) {
      console::put_line(msg::no_price_file);
      return ExitCode::bad_input;
    }
    if (const ExitCode status = report_ignored_words(argv); status != ExitCode::ok) return status;
    return commands.check_price_list(argv[2]);
  }

  if (begins_with(command, "-r") || begins_with(command, "--report")) {
    return commands.create_report(argv.size() > 2 ? std::string_view(argv[2]) : std::string_view());
  }

  console::print(console::Stream::out, msg::unknown_parameter, {command});
  return print_help(program_title, HelpFile::left_out);
}

}  // namespace pricetrack
