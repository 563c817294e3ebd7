/*
 * Checks which command run_command_line chooses for a list of words, what it prints and which exit
 * code comes back. Four fake commands stand in for the real ones; they do no work but add their
 * arguments to the shared calls.log and return calls.result. run resets that state, puts a program
 * name in front of the words and captures the output, giving an Outcome to compare with a row of
 * the table. The remaining tests check that a command's result passes through unchanged and that a
 * list without even a program name is accepted.
 */
#include "main/driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/help.h"
#include "messages/messages.h"
#include "support/test_support.h"

namespace pricetrack {
namespace {

// What the fake commands saw.
struct Calls {
  // Gathers one entry per call, such as "o(a.csv)", so an unexpected second command would show up
  // as well as a wrong one.
  std::string log;
  ExitCode result = ExitCode::ok;
};
Calls calls;

ExitCode fake_count_price_list(const std::string& price_filename) {
  calls.log += "o(" + price_filename + ")";
  return calls.result;
}

ExitCode fake_create_result(std::span<const std::string> raw_files, int quantity,
                            std::string_view extension) {
  calls.log += "r(" + std::to_string(quantity) + "," + std::string(extension);
  // The span still starts with the program name and the command word, so the file names begin at
  // index 2. For pt -a 1 2 the quantity is 2 and the entry reads r(2,.adat,1,2). A quantity above
  // the size less two would read past the end.
  for (int i = 0; i < quantity; ++i) calls.log += "," + raw_files[static_cast<std::size_t>(i) + 2];
  calls.log += ")";
  return calls.result;
}

ExitCode fake_check_price_list(const std::string& price_filename) {
  calls.log += "check(" + price_filename + ")";
  return calls.result;
}

ExitCode fake_create_report(std::string_view table_word) {
  calls.log += "p(" + std::string(table_word) + ")";
  return calls.result;
}

struct Outcome {
  std::string out;
  std::string log;
  int exit_code;
};

Outcome run(std::vector<std::string> words, ExitCode command_result = ExitCode::ok) {
  words.insert(words.begin(), "pt");
  // Must come before the call: the fakes append to the log and return this result, so entries of
  // an earlier run would otherwise remain.
  calls = {"", command_result};
  testing::internal::CaptureStdout();
  const int exit_code = exit_value(run_command_line(words, {fake_count_price_list, fake_create_result, fake_check_price_list, fake_create_report}));
  return {testing::internal::GetCapturedStdout(), calls.log, exit_code};
}

// Captures standard output itself, and GoogleTest allows one such capture at a time, so it must
// not be called while run is capturing. The table calls it while being built, before the first
// run.
std::string usage() {
  testing::internal::CaptureStdout();
  print_help("pt", HelpFile::left_out);
  return testing::internal::GetCapturedStdout();
}

std::string full_help() { return usage() + std::string(msg::help_file_missing) + "\n"; }

// Only the message, without the usage text: the command before the ignored word still runs. An
// unknown first word, in contrast, prints the usage and runs nothing.
std::string ignored(const std::string& word) { return testing_support::filled(msg::command_ignored, {word}); }

std::string unknown(const std::string& word) {
  return testing_support::filled(msg::unknown_parameter, {word}) + usage();
}

struct DriverCase {
  std::vector<std::string> words;
  std::string out;
  std::string log;
  int exit_code;
};

TEST(CommandLine, ChoosesTheCommandByItsMatchingRules) {
  testing_support::ScratchDir scratch;  // no help.txt here
  const std::string no_file = std::string(msg::no_price_file) + "\n";
  const std::string no_files = std::string(msg::no_list_files) + "\n";
  // A help word wins wherever it stands. As first word, some commands accept any ending (-ofoo,
  // --combined, --reports), while --average and --check must match exactly. After -a or -c, an
  // exact command word such as -c or -o ends the file list, so "-a 1 2 -c 3" passes two files and
  // drops 3; -ox, --check or -r there count as file names. A lone -a is an error with code 1, yet
  // "-a -o x" runs with no files.
  const std::vector<DriverCase> cases = {
      {{}, usage(), "", 1},
      {{"-h"}, usage(), "", 0},
      {{"--help"}, full_help(), "", 0},
      {{"--helpme"}, full_help(), "", 0},
      {{"-hx"}, usage(), "", 0},
      {{"--h"}, unknown("--h"), "", 0},
      {{"-o", "price.csv", "-h"}, usage(), "", 0},
      {{"-a", "1", "2", "-hx"}, usage(), "", 0},
      {{"-a", "-help"}, usage(), "", 0},
      {{"-a", "1", "--help", "-h"}, full_help(), "", 0},
      {{"-o"}, no_file, "", 1},
      {{"-o", "a.csv", "b.csv"}, "", "o(a.csv)", 0},
      {{"-o", "1-3"}, "", "o(1-3)", 0},
      {{"-ofoo", "bar.csv"}, "", "o(bar.csv)", 0},
      {{"--openx", "bar.csv"}, "", "o(bar.csv)", 0},
      {{"--average", "1", "2"}, "", "r(2,.adat,1,2)", 0},
      {{"--average2", "1", "2"}, unknown("--average2"), "", 0},
      {{"--averages", "1", "2"}, unknown("--averages"), "", 0},
      {{"--combined", "1", "2"}, "", "r(2,.csv,1,2)", 0},
      {{"-c", "x"}, "", "r(1,.csv,x)", 0},
      {{"-abc", "x"}, "", "r(1,.adat,x)", 0},
      {{"-a"}, no_files, "", 1},
      {{"-c"}, no_files, "", 1},
      {{"-a", "1", "2", "-c", "3"}, ignored("-c"), "r(2,.adat,1,2)", 0},
      {{"-a", "-o", "x"}, ignored("-o"), "r(0,.adat)", 0},
      {{"-c", "1", "--combine"}, ignored("--combine"), "r(1,.csv,1)", 0},
      {{"-a", "1", "-ox", "2"}, "", "r(3,.adat,1,-ox,2)", 0},
      {{"-a", "1", "--avera", "2"}, "", "r(3,.adat,1,--avera,2)", 0},
      {{"-x"}, unknown("-x"), "", 0},
      {{"price.csv"}, unknown("price.csv"), "", 0},
      {{"--check", "p.csv", "q.csv"}, "", "check(p.csv)", 0},
      {{"--check"}, no_file, "", 1},
      {{"--check", "-hx"}, usage(), "", 0},
      {{"--check", "--help"}, full_help(), "", 0},
      {{"--checks", "p.csv"}, unknown("--checks"), "", 0},
      {{"--chec", "p.csv"}, unknown("--chec"), "", 0},
      {{"-a", "1", "--check", "2"}, "", "r(3,.adat,1,--check,2)", 0},
      {{"--report"}, "", "p()", 0},
      {{"--report", "3", "4"}, "", "p(3)", 0},
      {{"-r", "3"}, "", "p(3)", 0},
      {{"-rx", "3"}, "", "p(3)", 0},
      {{"--reports", "2.csv"}, "", "p(2.csv)", 0},
      {{"--repor", "3"}, unknown("--repor"), "", 0},
      {{"--report", "-h"}, usage(), "", 0},
      {{"-a", "1", "-r", "2"}, "", "r(3,.adat,1,-r,2)", 0},
  };
  for (const DriverCase& c : cases) {
    const Outcome outcome = run(c.words);
    std::string shown;
    for (const std::string& word : c.words) shown += word + " ";
    EXPECT_EQ(outcome.out, c.out) << shown;
    EXPECT_EQ(outcome.log, c.log) << shown;
    EXPECT_EQ(outcome.exit_code, c.exit_code) << shown;
  }
}

TEST(CommandLine, ReturnsTheCommandResultUnchanged) {
  // The names need not exist, as the fakes open nothing. Warnings and failures alike must reach
  // the caller with their own codes.
  for (const ExitCode result : {ExitCode::ok, ExitCode::bad_input, ExitCode::no_memory,
                                ExitCode::output_failed, ExitCode::warnings}) {
    EXPECT_EQ(run({"-o", "p"}, result).exit_code, exit_value(result));
    EXPECT_EQ(run({"-a", "1"}, result).exit_code, exit_value(result));
    EXPECT_EQ(run({"-c", "1"}, result).exit_code, exit_value(result));
    EXPECT_EQ(run({"--check", "p"}, result).exit_code, exit_value(result));
    EXPECT_EQ(run({"--report"}, result).exit_code, exit_value(result));
  }
}

TEST(CommandLine, EmptyArgumentVectorEndsQuietly) {
  // run cannot be used here because it adds the program name. With that name alone the usage
  // appears and the code is 1; with no words at all nothing is printed and the code is 0.
  calls = {};
  testing::internal::CaptureStdout();
  const int exit_code = exit_value(run_command_line({}, {fake_count_price_list, fake_create_result, fake_check_price_list, fake_create_report}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(exit_code, 0);
}

}  // namespace
}  // namespace pricetrack
