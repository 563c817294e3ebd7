/*
 * Takes the counter file through whole runs in scratch folders: open, ask for the next file name,
 * update. The tests share one helper that makes these calls in order and gathers the exit value,
 * the name and both output streams. They then compare files.dat byte for byte, and look at
 * files.dat.bak where a backup matters. Stopped runs must end with 3 and leave the files that were
 * there as they were.
 */
#include "system_file/system_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "support/test_support.h"

namespace pricetrack {
namespace {

using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

// Every counter at 0, with each line ended. The rename test starts from this text and expects it
// back unchanged.
constexpr char fresh[] = "last_temp_file 0\nlast_average_file 0\nlast_result_file 0\n";

std::string result_line(int number) {
  return testing_support::filled(msg::count_file_written, {std::to_string(number)});
}

// `file_name` stays empty when a run stops before a name is given, which the largest-counter test
// checks.
struct RunOutcome {
  int status = 0;
  std::string file_name;
  std::string out;
  std::string err;
};

// One run's use of the system file: open, look up, and update when `between` lets it.
RunOutcome use_system_file(SystemFileCaller caller, std::string_view key, std::string_view extension,
                           void (*between)() = nullptr) {
  RunOutcome outcome;
  // Capturing starts before the open, because opening can already print, as it does for averaging
  // without a files.dat.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  SystemFile system_file;
  // Each later step runs only while the status is still ok, so the first failure decides the
  // outcome and nothing after it is tried.
  ExitCode status = open_system_file(system_file, caller);
  if (status == ExitCode::ok) status = next_file_name(system_file, key, extension, outcome.file_name);
  // At this point the name is given out but the counter is not yet written, so `between` can
  // change the folder in the middle of a run.
  if (status == ExitCode::ok && between != nullptr) between();
  if (status == ExitCode::ok) status = update_system_file(system_file, key);
  outcome.status = exit_value(status);
  outcome.out = testing::internal::GetCapturedStdout();
  outcome.err = testing::internal::GetCapturedStderr();
  return outcome;
}

struct CounterCase {
  const char* what;
  std::optional<std::string> before;  // absent: no files.dat
  std::string file_name;
  std::string after;
  int printed_number;  // the result line of a price-list run
};

// The number in the file name, the stored counter and the printed line must agree: a stored 41
// gives "42.tdat", "last_temp_file 42" and a result line with 42. Other lines keep their order and
// text, though CR LF ends come back as LF. A counter of -5 is counted up like any other, to -4.
TEST(SystemFile, PriceListRunTakesAndAdvancesItsCounter) {
  const std::string long_line(150, 'x');
  const std::vector<CounterCase> cases = {
      {"created when missing", std::nullopt, "1.tdat",
       "last_temp_file 1\nlast_average_file 0\nlast_result_file 0\n", 1},
      {"counter 41", "last_temp_file 41\nlast_average_file 3\nlast_result_file 2\n", "42.tdat",
       "last_temp_file 42\nlast_average_file 3\nlast_result_file 2\n", 42},
      {"other order, foreign and blank lines",
       "# counters\n\nlast_result_file 2\nlast_temp_file 7\n\nlast_average_file 3\nfoo bar\n", "8.tdat",
       "# counters\n\nlast_result_file 2\nlast_temp_file 8\n\nlast_average_file 3\nfoo bar\n", 8},
      {"empty file gets the key line", "", "1.tdat", "last_temp_file 1\n", 1},
      {"missing key is added after a last line without its end", "last_average_file 3", "1.tdat",
       "last_average_file 3\nlast_temp_file 1\n", 1},
      {"key without a space is no counter and stays", "last_temp_file41\n", "1.tdat",
       "last_temp_file41\nlast_temp_file 1\n", 1},
      {"only the first of two key lines counts and changes", "last_temp_file 5\nlast_temp_file 9\n",
       "6.tdat", "last_temp_file 6\nlast_temp_file 9\n", 6},
      {"a key line with more after the key", "last_temp_fileX 5\n", "6.tdat", "last_temp_file 6\n", 6},
      {"counter without digits reads as 0", "last_temp_file x\n", "1.tdat", "last_temp_file 1\n", 1},
      {"negative counter is used as read", "last_temp_file -5\n", "-4.tdat", "last_temp_file -4\n", -4},
      {"last line without its end is copied without one", "last_temp_file 2\nnote", "3.tdat",
       "last_temp_file 3\nnote", 3},
      {"key line as last line gets a line end", "x\nlast_temp_file 2", "3.tdat", "x\nlast_temp_file 3\n", 3},
      {"long lines are copied whole", long_line + "\nlast_temp_file 1\n" + long_line + "\n", "2.tdat",
       long_line + "\nlast_temp_file 2\n" + long_line + "\n", 2},
      {"CR LF lines are read as lines", "last_temp_file 3\r\nlast_average_file 1\r\n", "4.tdat",
       "last_temp_file 4\nlast_average_file 1\n", 4},
  };
  for (const CounterCase& c : cases) {
    // Made anew for each case, so that the case without a files.dat does not meet the one an
    // earlier case wrote.
    ScratchDir scratch;
    if (c.before) write_file("files.dat", *c.before);
    const RunOutcome outcome = use_system_file(SystemFileCaller::price_list_run, temp_file_key, ".tdat");
    EXPECT_EQ(outcome.status, 0) << c.what;
    EXPECT_EQ(outcome.file_name, c.file_name) << c.what;
    EXPECT_EQ(read_file("files.dat"), c.after) << c.what;
    EXPECT_EQ(outcome.out, result_line(c.printed_number)) << c.what;
    EXPECT_EQ(outcome.err, "") << c.what;
    EXPECT_FALSE(std::filesystem::exists("files.dat.bak")) << c.what;
  }
}

// The missing file is reported on the error stream, yet the run goes on with status 0 and starts
// from zero counters. The second use finds the file, so it reports nothing and moves only its own
// counter from 0 to 1.
TEST(SystemFile, AveragingReportsAMissingFileCreatesItAndPrintsNoResultLine) {
  ScratchDir scratch;
  RunOutcome outcome = use_system_file(SystemFileCaller::averaging, average_file_key, ".adat");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.file_name, "1.adat");
  EXPECT_EQ(outcome.out, "");
  // Only the part before the first ": " is compared, since the system's own wording of the error
  // follows it. The expected text is the message format up to its first "%s", with the name put
  // in.
  const std::string_view format = msg::open_failed;
  EXPECT_EQ(outcome.err.substr(0, outcome.err.find(": ")),
            std::string(format.substr(0, format.find("%s"))) + "files.dat\"\n files.dat");
  EXPECT_EQ(read_file("files.dat"), "last_temp_file 0\nlast_average_file 1\nlast_result_file 0\n");

  outcome = use_system_file(SystemFileCaller::averaging, result_file_key, ".csv");
  EXPECT_EQ(outcome.file_name, "1.csv");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(read_file("files.dat"), "last_temp_file 0\nlast_average_file 1\nlast_result_file 1\n");
}

// The backup stops the run whether or not files.dat is there. Its counter 4 differs from the 9 in
// files.dat, so a mix-up of the two files would show.
TEST(SystemFile, LeftoverBackupStopsTheRunBeforeAnythingIsWritten) {
  for (const bool with_system_file : {true, false}) {
    ScratchDir scratch;
    write_file("files.dat.bak", "last_temp_file 4\n");
    if (with_system_file) write_file("files.dat", "last_temp_file 9\n");
    const RunOutcome outcome = use_system_file(SystemFileCaller::averaging, average_file_key, ".adat");
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.out, std::string(msg::backup_left_over) + "\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(read_file("files.dat.bak"), "last_temp_file 4\n");
    // When there was no files.dat at the start, the stopped run must not have created one.
    EXPECT_EQ(std::filesystem::exists("files.dat"), with_system_file);
  }
}

// The open finds no backup and succeeds; `between` then puts one there, so it is the update that
// fails. The other file's content must survive, and files.dat must still hold the old counters.
TEST(SystemFile, BackupThatAppearsDuringTheRunFailsTheRename) {
  ScratchDir scratch;
  write_file("files.dat", fresh);
  const RunOutcome outcome = use_system_file(SystemFileCaller::price_list_run, temp_file_key, ".tdat",
                                             [] { write_file("files.dat.bak", "other"); });
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(outcome.out,
            testing_support::filled(msg::working_folder_hint, {std::filesystem::current_path().string()}) + "\n");
  EXPECT_EQ(outcome.err.substr(0, outcome.err.find(": ")), std::string(msg::system_file_failed));
  EXPECT_EQ(read_file("files.dat"), fresh);
  EXPECT_EQ(read_file("files.dat.bak"), "other");
}

// 2147483647 is the largest 32-bit int, so there is no next number to give. The run fails while
// asking for the name, before anything is printed to standard output or written.
TEST(SystemFile, CounterAtTheLargestValueGivesNoRunNumber) {
  ScratchDir scratch;
  write_file("files.dat", "last_temp_file 2147483647\n");
  const RunOutcome outcome = use_system_file(SystemFileCaller::price_list_run, temp_file_key, ".tdat");
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(outcome.file_name, "");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err.substr(0, outcome.err.find(": ")), std::string(msg::system_file_failed));
  EXPECT_EQ(read_file("files.dat"), "last_temp_file 2147483647\n");
}

// A folder of that name can be neither read nor replaced as a file, so a price-list run stops too,
// where a file that is merely missing would be created.
TEST(SystemFile, DirectoryInPlaceOfTheFileCannotBeCreated) {
  ScratchDir scratch;
  std::filesystem::create_directory("files.dat");
  const RunOutcome outcome = use_system_file(SystemFileCaller::price_list_run, temp_file_key, ".tdat");
  EXPECT_EQ(outcome.status, 3);
  const std::string_view format = msg::open_failed;
  EXPECT_EQ(outcome.err.substr(0, outcome.err.find(": ")),
            std::string(format.substr(0, format.find("%s"))) + "files.dat\"\n files.dat");
}

}  // namespace
}  // namespace pricetrack
