// Runs of the built tool that share one folder: runs killed at random moments, after which the
// folder must still be consistent, and runs started all at once, which must each take a number
// of their own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "messages/messages.h"

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string tool = PRICETRACK_BINARY;
const std::string tiny_blocks_tool = PRICETRACK_TINY_BLOCKS_BINARY;
const std::string fault_preload = PRICETRACK_FAULT_PRELOAD;

std::optional<std::string> read_file(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const stdfs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

using pricetrack::testing_support::filled;

class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/pricetrack-stress-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchFolder() {
    if (!keep) stdfs::remove_all(path_);
  }
  const stdfs::path& path() const { return path_; }
  bool keep = false;  // left for a look when a test failed

 private:
  stdfs::path path_;
};

struct Run {
  pid_t pid = -1;
  stdfs::path out;
  stdfs::path err;
};

// Starts the tool in `folder` with `reply` on standard input; its output goes to files in
// `io`, named after `tag`.
Run start(const std::string& binary, const stdfs::path& folder, const stdfs::path& io,
          const std::string& tag, const std::vector<std::string>& words, const std::string& reply = "",
          const std::vector<std::string>& environment = {}) {
  Run run;
  const stdfs::path in = io / (tag + ".in");
  run.out = io / (tag + ".out");
  run.err = io / (tag + ".err");
  write_file(in, reply);
  std::vector<std::string> argv_text = {"pricetrack"};
  argv_text.insert(argv_text.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& word : argv_text) argv.push_back(word.data());
  argv.push_back(nullptr);
  run.pid = fork();
  if (run.pid == 0) {
    const int in_fd = open(in.c_str(), O_RDONLY);
    const int out_fd = open(run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
        dup2(err_fd, 2) < 0 || chdir(folder.c_str()) != 0) {
      _exit(127);
    }
    setenv("LC_ALL", "C", 1);
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  return run;
}

struct Outcome {
  int exit_code = -1;  // 128 + the signal for a run that was killed
  std::string out;
  std::string err;
};

Outcome finish(const Run& run) {
  int status = 0;
  waitpid(run.pid, &status, 0);
  Outcome outcome;
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = read_file(run.out).value_or("");
  outcome.err = read_file(run.err).value_or("");
  return outcome;
}

Outcome run_to_end(const std::string& binary, const stdfs::path& folder, const stdfs::path& io,
                   const std::vector<std::string>& words, const std::string& reply = "") {
  return finish(start(binary, folder, io, "run", words, reply));
}

// A price list whose count file tells which list it came from: its category and subcategory
// total `items` times `mark`.
std::string price_list(int mark, int items) {
  std::string text = "Price list " + std::to_string(mark) + "\n;;;;;;\n01. Category " +
                     std::to_string(mark) + ";;\n01.01 Subcategory;;\n";
  for (int i = 0; i < items; ++i) text += "100;item " + std::to_string(i) + ";a;b;1;" + std::to_string(mark) + ";\n";
  return text;
}

// Built by appending: "p" + std::to_string(mark) + ".csv" sets off a false -Wrestrict of GCC 12.
std::string price_list_name(int mark) {
  std::string name = "p";
  name.append(std::to_string(mark)).append(".csv");
  return name;
}

std::string count_file_of(int mark, int items) {
  const std::string total = std::to_string(mark * items);
  return "01. Category " + std::to_string(mark) + "," + total + "\n01.01 Subcategory," + total + "\n";
}

// The three counters of a complete system file as the tool writes it, or nothing when the
// file is missing, cut short or not of that form.
struct Counters {
  int temp = 0;
  int average = 0;
  int result = 0;
};

std::optional<Counters> read_counters(const stdfs::path& path) {
  const auto text = read_file(path);
  if (!text) return std::nullopt;
  Counters counters;
  std::istringstream lines(*text);
  const std::pair<const char*, int*> keys[] = {
      {"last_temp_file ", &counters.temp}, {"last_average_file ", &counters.average},
      {"last_result_file ", &counters.result}};
  std::string line;
  for (const auto& [key, counter] : keys) {
    if (!std::getline(lines, line) || !line.starts_with(key)) return std::nullopt;
    const std::string digits = line.substr(std::string_view(key).size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    *counter = std::stoi(digits);
  }
  if (text->empty() || text->back() != '\n' || std::getline(lines, line)) return std::nullopt;
  return counters;
}

// What tells that a file was written again: its bytes and its modification time.
struct FileState {
  std::string bytes;
  long long modified_ns = 0;
  ino_t inode = 0;
  bool operator==(const FileState&) const = default;
};

std::optional<FileState> state_of(const stdfs::path& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileState{read_file(path).value_or(""),
                   info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec, info.st_ino};
}

std::map<std::string, FileState> folder_state(const stdfs::path& folder) {
  std::map<std::string, FileState> files;
  for (const auto& entry : stdfs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = *state_of(entry.path());
  }
  return files;
}

std::string backup_message() { return std::string(pricetrack::msg::backup_left_over) + "\n"; }

// A folder in which -o, -a and -c runs are killed at random moments. Each output kind has
// one expected complete content per input; a counter must always name a complete file, and
// a file once named by a counter must never change again.
class KilledRuns {
 public:
  static constexpr int price_lists = 6;
  static constexpr int items = 40;

  explicit KilledRuns(std::mt19937& random) : random_(random) {
    io_ = scratch_.path() / "io";
    folder_ = scratch_.path() / "work";
    stdfs::create_directory(io_);
    stdfs::create_directory(folder_);
    for (int mark = 1; mark <= price_lists; ++mark) {
      write_file(folder_ / price_list_name(mark), price_list(mark, items));
      complete_count_files_.insert(count_file_of(mark, items));
    }
  }

  ~KilledRuns() { scratch_.keep = ::testing::Test::HasFailure(); }

  // Three count files, an average of them and a table of that average, none of them cut.
  void prepare() {
    for (int mark = 1; mark <= 3; ++mark) {
      ASSERT_EQ(run_to_end(tool, folder_, io_, {"-o", price_list_name(mark)}).exit_code, 0);
    }
    ASSERT_EQ(run_to_end(tool, folder_, io_, {"-a", "1-3"}).exit_code, 0);
    ASSERT_EQ(run_to_end(tool, folder_, io_, {"-c", "1"}).exit_code, 0);
    complete_average_ = read_file(folder_ / "1.adat").value();
    complete_table_ = read_file(folder_ / "1.csv").value();
    ASSERT_NO_FATAL_FAILURE(check_counters());
    for (const auto& command : commands()) durations_.push_back(time_of(command));
  }

  // Kills one run of a random command at a random moment of its usual length, then checks
  // the folder; a backup left behind must stop the next run, and is then cleared up as the
  // message asks a user to.
  void kill_one(int round) {
    const auto all = commands();
    const std::size_t which = std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(random_);
    const std::string& binary = round % 3 == 0 ? tiny_blocks_tool : tool;
    const double usual = durations_[which] * (binary == tool ? 1.0 : 3.0);
    // Half of the kills aim at the end of a run, where the system file is updated.
    const double earliest = round % 2 == 0 ? 0.0 : 0.6 * usual;
    const auto delay = std::chrono::microseconds(
        static_cast<long>(std::uniform_real_distribution<double>(earliest, 1.2 * usual)(random_)));
    const auto begin = Clock::now();
    const Run run = start(binary, folder_, io_, "killed", all[which], "y\n");
    int status = 0;
    while (waitpid(run.pid, &status, WNOHANG) == 0) {
      if (Clock::now() - begin < delay) continue;
      kill(run.pid, SIGKILL);
      waitpid(run.pid, &status, 0);
      break;
    }
    if (WIFSIGNALED(status)) {
      ++killed;
    } else if (binary == tool) {
      // The run ended first: aim closer to the length that runs really take here.
      const double took = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
      durations_[which] = 0.8 * durations_[which] + 0.2 * took;
    }

    if (stdfs::exists(folder_ / "files.dat.bak")) {
      ++backups_left;
      ASSERT_NO_FATAL_FAILURE(check_backup_stops_a_run());
      clear_backup();
    }
    ASSERT_NO_FATAL_FAILURE(check_counters());
  }

  // Runs each command once with the fault library killing it just before the call that
  // `rule` names ("{out}" stands for the output file of the run), then checks the folder.
  void kill_at(const std::string& rule) {
    for (const auto& command : commands()) {
      SCOPED_TRACE(command[0] + " " + command[1]);
      const auto counters = read_counters(folder_ / "files.dat").value();
      const std::string out = command[0] == "-o"   ? std::to_string(counters.temp + 1) + ".tdat"
                              : command[0] == "-a" ? std::to_string(counters.average + 1) + ".adat"
                                                   : std::to_string(counters.result + 1) + ".csv";
      std::string filled_rule = rule;
      if (const std::size_t at = filled_rule.find("{out}"); at != std::string::npos) {
        filled_rule.replace(at, 5, out);
      }
      const Outcome outcome = finish(start(tool, folder_, io_, "killed", command, "y\n",
                                           {"LD_PRELOAD=" + fault_preload,
                                            "PRICETRACK_FAULT=" + filled_rule + ",signal=KILL"}));
      EXPECT_EQ(outcome.exit_code, 128 + SIGKILL) << "the run never reached the step\n" << outcome.out << outcome.err;
      ++killed;
      if (stdfs::exists(folder_ / "files.dat.bak")) {
        ++backups_left;
        ASSERT_NO_FATAL_FAILURE(check_backup_stops_a_run());
        clear_backup();
      }
      ASSERT_NO_FATAL_FAILURE(check_counters());
    }
  }

  // One uncut run of each command after the killing: each takes the next number.
  void check_runs_go_on() {
    const Counters before = read_counters(folder_ / "files.dat").value();
    for (const auto& command : commands()) {
      const Outcome outcome = run_to_end(tool, folder_, io_, command, "y\n");
      ASSERT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
    }
    const Counters after = read_counters(folder_ / "files.dat").value();
    EXPECT_EQ(after.temp, before.temp + price_lists);
    EXPECT_EQ(after.average, before.average + 1);
    EXPECT_EQ(after.result, before.result + 1);
    check_counters();
  }

  int killed = 0;
  int backups_left = 0;
  int restored = 0;  // backups whose files.dat was cut short

 private:
  std::vector<std::vector<std::string>> commands() const {
    std::vector<std::vector<std::string>> all;
    for (int mark = 1; mark <= price_lists; ++mark) all.push_back({"-o", price_list_name(mark)});
    all.push_back({"-a", "1-3"});
    all.push_back({"-c", "1"});
    return all;
  }

  // Microseconds that one uncut run takes, in a folder of its own.
  double time_of(const std::vector<std::string>& command) {
    const stdfs::path folder = scratch_.path() / "timing";
    stdfs::remove_all(folder);
    stdfs::copy(folder_, folder);
    const auto begin = Clock::now();
    const Outcome outcome = run_to_end(tool, folder, io_, command, "y\n");
    const auto end = Clock::now();
    EXPECT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
    return std::chrono::duration<double, std::micro>(end - begin).count();
  }

  void check_backup_stops_a_run() {
    const auto before = folder_state(folder_);
    const auto all = commands();
    const auto& command = all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(random_)];
    const Outcome outcome = run_to_end(tool, folder_, io_, command, "y\n");
    EXPECT_EQ(outcome.exit_code, 3);
    const std::string opening =
        command[0] == "-o" ? filled(pricetrack::msg::processing_file, {command[1]}) : "";
    EXPECT_EQ(outcome.out, opening + backup_message());
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(folder_state(folder_) == before) << "a run changed the folder despite the backup";
  }

  // Keeps files.dat when it is complete, else takes the backup's counters back.
  void clear_backup() {
    if (read_counters(folder_ / "files.dat")) {
      stdfs::remove(folder_ / "files.dat.bak");
    } else {
      ++restored;
      stdfs::rename(folder_ / "files.dat.bak", folder_ / "files.dat");
    }
  }

  void check_counters() {
    const auto counters = read_counters(folder_ / "files.dat");
    ASSERT_TRUE(counters) << "no backup, yet files.dat is missing or cut short:\n"
                          << read_file(folder_ / "files.dat").value_or("(missing)");
    check_kind(counters->temp, ".tdat", [this](const std::string& bytes) {
      return complete_count_files_.count(bytes) == 1;
    });
    check_kind(counters->average, ".adat", [this](const std::string& bytes) { return bytes == complete_average_; });
    check_kind(counters->result, ".csv", [this](const std::string& bytes) { return bytes == complete_table_; });
    for (const auto& [name, state] : recorded_) {
      EXPECT_TRUE(state_of(folder_ / name) == state) << name << " was written again after its counter named it";
    }
  }

  template <typename IsComplete>
  void check_kind(int counter, const std::string& extension, IsComplete is_complete) {
    int& highest = highest_[extension];
    EXPECT_GE(counter, highest) << "the counter of " << extension << " went back";
    for (int number = highest + 1; number <= counter; ++number) {
      const std::string name = std::to_string(number) + extension;
      const auto state = state_of(folder_ / name);
      ASSERT_TRUE(state) << "the counter names " << name << ", which does not exist";
      EXPECT_TRUE(is_complete(state->bytes)) << name << " is named by its counter but not complete:\n"
                                             << state->bytes;
      recorded_[name] = *state;
    }
    if (counter > highest) highest = counter;
  }

  std::mt19937& random_;
  ScratchFolder scratch_;
  stdfs::path io_;
  stdfs::path folder_;
  std::set<std::string> complete_count_files_;
  std::string complete_average_;
  std::string complete_table_;
  std::vector<double> durations_;
  std::map<std::string, int> highest_;
  std::map<std::string, FileState> recorded_;
};

TEST(KilledRuns, FolderStaysConsistentAndNoRecordedOutputIsOverwritten) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  KilledRuns runs(random);
  ASSERT_NO_FATAL_FAILURE(runs.prepare());

  constexpr int rounds = 400;
  const auto deadline = Clock::now() + std::chrono::seconds(90);
  int round = 0;
  for (; round < rounds && Clock::now() < deadline; ++round) {
    ASSERT_NO_FATAL_FAILURE(runs.kill_one(round)) << "round " << round;
    if (HasFailure()) return;
  }
  runs.check_runs_go_on();
  std::cout << round << " runs, " << runs.killed << " killed before their end, " << runs.backups_left
            << " left files.dat.bak, " << runs.restored << " of them with files.dat cut short\n";
}

TEST(KilledRuns, AtEachStepOfTheUpdateTheFolderStaysConsistent) {
  std::mt19937 random(1);
  KilledRuns runs(random);
  ASSERT_NO_FATAL_FAILURE(runs.prepare());
  // The calls of a run from its output's last bytes to the removal of the backup, in order.
  const char* const steps[] = {
      "call=fsync,path={out}",                         // the output put on the disk
      "call=close,path={out},mode=w",                  // and closed
      "call=rename,path=files.dat,to=files.dat.bak",   // back up
      "call=open,path=files.dat.bak,mode=r",           // read the backup
      "call=open,path=files.dat,mode=w",               // write the new files.dat
      "call=fsync,path=files.dat,mode=w",              // flush it
      "call=close,path=files.dat,mode=w",
      "call=fsync,path=.",                             // flush the folder
      "call=unlink,path=files.dat.bak",                // commit
      "call=fsync,path=.,nth=2",                       // flush the removal
  };
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    ASSERT_NO_FATAL_FAILURE(runs.kill_at(step));
  }
  runs.check_runs_go_on();
  std::cout << runs.killed << " runs killed at a step, " << runs.backups_left << " left files.dat.bak, "
            << runs.restored << " of them with files.dat cut short\n";
}

// Starts every run at once and gives their outcomes in the same order.
std::vector<Outcome> run_together(const stdfs::path& folder, const stdfs::path& io,
                                  const std::vector<std::vector<std::string>>& commands) {
  std::vector<Run> started;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    started.push_back(start(tool, folder, io, "together" + std::to_string(i), commands[i]));
  }
  std::vector<Outcome> outcomes;
  for (const Run& run : started) outcomes.push_back(finish(run));
  return outcomes;
}

// The number in "... 12.tdat" at the end of a run's last line, or 0.
int number_in_last_line(const std::string& out, std::string_view extension) {
  const std::size_t end = out.rfind(std::string(extension) + "\n");
  if (end == std::string::npos) return 0;
  std::size_t start = end;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(out[start - 1]))) --start;
  return start == end ? 0 : std::stoi(out.substr(start, end - start));
}

TEST(RunsTogether, EachRunTakesANumberOfItsOwnAndWritesItsWholeFile) {
  constexpr int runs = 8;
  constexpr int items = 4000;  // long enough for the runs to overlap
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ScratchFolder scratch;
    const stdfs::path folder = scratch.path() / "work";
    stdfs::create_directory(folder);
    std::vector<std::vector<std::string>> commands;
    for (int mark = 1; mark <= runs; ++mark) {
      write_file(folder / price_list_name(mark), price_list(mark, items));
      commands.push_back({"-o", price_list_name(mark)});
    }

    // The count file that each price list gives, under the number its run was given.
    std::map<int, int> mark_of_count_file;
    const auto price_runs = run_together(folder, scratch.path(), commands);
    for (int mark = 1; mark <= runs; ++mark) {
      const Outcome& outcome = price_runs[mark - 1];
      const std::string name = price_list_name(mark);
      const int number = number_in_last_line(outcome.out, ".tdat");
      ASSERT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
      EXPECT_EQ(outcome.out, filled(pricetrack::msg::processing_file, {name}) +
                                 filled(pricetrack::msg::price_summary, {name, std::to_string(mark * items)}) +
                                 filled(pricetrack::msg::count_file_written, {std::to_string(number)}));
      EXPECT_TRUE(mark_of_count_file.emplace(number, mark).second) << "two runs took " << number;
      EXPECT_EQ(read_file(folder / (std::to_string(number) + ".tdat")), count_file_of(mark, items));
    }
    EXPECT_EQ(read_counters(folder / "files.dat").value().temp, runs);

    // Each average of one count file holds that file's lines.
    commands.clear();
    for (int input = 1; input <= runs; ++input) commands.push_back({"-a", std::to_string(input)});
    const auto average_runs = run_together(folder, scratch.path(), commands);
    std::set<int> numbers;
    std::multiset<std::string> expected_log;
    for (const auto& [number, mark] : mark_of_count_file) {
      expected_log.insert("-o " + std::to_string(number) + ".tdat " + price_list_name(mark));
    }
    for (int input = 1; input <= runs; ++input) {
      const Outcome& outcome = average_runs[input - 1];
      const int number = number_in_last_line(outcome.out, ".adat");
      const std::string name = std::to_string(number) + ".adat";
      ASSERT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
      EXPECT_EQ(outcome.out, filled(pricetrack::msg::result_written, {name}));
      EXPECT_TRUE(numbers.insert(number).second) << "two runs took " << number;
      EXPECT_EQ(read_file(folder / name), count_file_of(mark_of_count_file[input], items));
      expected_log.insert("-a " + name + " " + std::to_string(input) + ".tdat");
    }
    const Counters counters = read_counters(folder / "files.dat").value();
    EXPECT_EQ(counters.average, runs);
    EXPECT_EQ(counters.result, 0);
    EXPECT_FALSE(stdfs::exists(folder / "files.dat.bak"));

    // The run log holds one whole line per run, each naming what its run wrote from what.
    std::multiset<std::string> logged;
    std::istringstream log(read_file(folder / "files.log").value_or(""));
    for (std::string line; std::getline(log, line);) {
      std::vector<std::string> fields;
      std::istringstream parts(line);
      for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
      ASSERT_GE(fields.size(), 4u) << line;
      logged.insert(fields[1] + " " + fields[2] + " " + fields[3]);
    }
    EXPECT_EQ(logged, expected_log);
    scratch.keep = HasFailure();
  }
}

// The reproduction of `pricetrack ... | head -n1`: the test reads the first line of the run's
// standard output and closes the pipe, or closes it before the run writes anything. Each run
// must finish its files and the folder stay usable for the next.
TEST(ClosedOutput, EveryRunFinishesItsFilesAndTheNextRunGoesOn) {
  ScratchFolder scratch;
  const stdfs::path folder = scratch.path() / "work";
  stdfs::create_directory(folder);
  constexpr int items = 40;
  constexpr int rounds = 6;
  for (int mark = 1; mark <= rounds; ++mark) write_file(folder / price_list_name(mark), price_list(mark, items));
  const std::string output_failed =
      std::string(pricetrack::msg::standard_output_failed) + ": " + std::strerror(EPIPE) + "\n";

  Counters expected;
  for (int round = 0; round < 2 * rounds; ++round) {
    const bool at_once = round % 2 == 1;
    const int mark = round / 2 + 1;
    // A price list, an average of every count file so far, and a table of that average.
    const std::vector<std::vector<std::string>> commands = {
        {"-o", price_list_name(mark)}, {"-a", "1-" + std::to_string(mark)}, {"-c", std::to_string(expected.average + 1)}};
    for (const auto& command : commands) {
      SCOPED_TRACE(command[0] + (at_once ? ", closed at once" : ", closed after the first line") + ", round " +
                   std::to_string(round));
      int pipe_ends[2];
      ASSERT_EQ(pipe(pipe_ends), 0);
      std::vector<std::string> argv_text = {"pricetrack"};
      argv_text.insert(argv_text.end(), command.begin(), command.end());
      std::vector<char*> argv;
      for (std::string& word : argv_text) argv.push_back(word.data());
      argv.push_back(nullptr);
      const stdfs::path err = scratch.path() / "err";
      const pid_t pid = fork();
      if (pid == 0) {
        const int in_fd = open("/dev/null", O_RDONLY);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(pipe_ends[1], 1) < 0 || dup2(err_fd, 2) < 0 ||
            chdir(folder.c_str()) != 0) {
          _exit(127);
        }
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        setenv("LC_ALL", "C", 1);
        execv(tool.c_str(), argv.data());
        _exit(127);
      }
      close(pipe_ends[1]);
      if (!at_once) {
        char c = 0;
        while (read(pipe_ends[0], &c, 1) == 1 && c != '\n') {
        }
      }
      close(pipe_ends[0]);
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status)) << "the run died of signal " << WTERMSIG(status);
      const std::string err_text = read_file(err).value_or("");
      // After the first line the run may have written the rest before the pipe closed.
      if (at_once || WEXITSTATUS(status) != 0) {
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(err_text, output_failed);
      } else {
        EXPECT_EQ(err_text, "");
      }

      if (command[0] == "-o") {
        ++expected.temp;
        EXPECT_EQ(read_file(folder / (std::to_string(expected.temp) + ".tdat")), count_file_of(mark, items));
      } else if (command[0] == "-a") {
        ++expected.average;
        EXPECT_TRUE(stdfs::exists(folder / (std::to_string(expected.average) + ".adat")));
      } else {
        ++expected.result;
        EXPECT_TRUE(stdfs::exists(folder / (std::to_string(expected.result) + ".csv")));
      }
      EXPECT_FALSE(stdfs::exists(folder / "files.dat.bak"));
      const auto counters = read_counters(folder / "files.dat");
      ASSERT_TRUE(counters) << read_file(folder / "files.dat").value_or("(missing)");
      EXPECT_EQ(counters->temp, expected.temp);
      EXPECT_EQ(counters->average, expected.average);
      EXPECT_EQ(counters->result, expected.result);
    }
  }
  scratch.keep = HasFailure();
}

// A run that finds the lock held says so once after about a second, and goes on by itself
// when the other run, which sat at its overwrite question, lets it go.
TEST(LockWait, TheWaitingRunSaysSoAndGoesOnWhenTheLockFrees) {
  ScratchFolder scratch;
  const stdfs::path folder = scratch.path() / "work";
  stdfs::create_directory(folder);
  constexpr int items = 40;
  write_file(folder / price_list_name(1), price_list(1, items));
  write_file(folder / price_list_name(2), price_list(2, items));
  write_file(folder / "files.dat", "last_temp_file 0\nlast_average_file 0\nlast_result_file 0\n");
  write_file(folder / "1.tdat", "old\n");

  // The first run asks whether to overwrite 1.tdat, its answer held back on a pipe.
  int reply[2];
  ASSERT_EQ(pipe(reply), 0);
  const stdfs::path first_out = scratch.path() / "first.out";
  std::vector<std::string> first_words = {"pricetrack", "-o", price_list_name(1)};
  std::vector<char*> argv;
  for (std::string& word : first_words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t first = fork();
  if (first == 0) {
    const int out_fd = open(first_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd < 0 || dup2(reply[0], 0) < 0 || dup2(out_fd, 1) < 0 || chdir(folder.c_str()) != 0) _exit(127);
    close(reply[0]);
    close(reply[1]);
    setenv("LC_ALL", "C", 1);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  close(reply[0]);
  const std::string question = std::string(pricetrack::msg::overwrite_prompt);
  const auto asked_by = Clock::now() + std::chrono::seconds(20);
  while (read_file(first_out).value_or("").find(question) == std::string::npos && Clock::now() < asked_by) {
    usleep(10000);
  }
  ASSERT_NE(read_file(first_out).value_or("").find(question), std::string::npos) << "the first run never asked";

  const auto second_started = Clock::now();
  const ::Run second = start(tool, folder, scratch.path(), "second", {"-o", price_list_name(2)});
  // The notice comes after about a second, never at once; a loaded machine may take longer.
  const std::string waiting = std::string(pricetrack::msg::waiting_for_lock);
  const auto noticed_by = second_started + std::chrono::seconds(20);
  while (read_file(second.err).value_or("").empty() && Clock::now() < noticed_by) usleep(10000);
  EXPECT_GE(Clock::now() - second_started, std::chrono::seconds(1)) << "the notice came at once";
  usleep(100000);
  int status = 0;
  EXPECT_EQ(waitpid(second.pid, &status, WNOHANG), 0) << "the second run did not wait for the lock";
  EXPECT_EQ(read_file(second.err).value_or(""), waiting);

  ASSERT_EQ(write(reply[1], "y\n", 2), 2);
  close(reply[1]);
  waitpid(first, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const Outcome outcome = finish(second);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.err, waiting);
  EXPECT_EQ(outcome.out, filled(pricetrack::msg::processing_file, {price_list_name(2)}) +
                             filled(pricetrack::msg::price_summary, {price_list_name(2), std::to_string(2 * items)}) +
                             filled(pricetrack::msg::count_file_written, {"2"}));
  EXPECT_EQ(read_file(folder / "1.tdat"), count_file_of(1, items));
  EXPECT_EQ(read_file(folder / "2.tdat"), count_file_of(2, items));
  EXPECT_EQ(read_counters(folder / "files.dat").value().temp, 2);
  scratch.keep = HasFailure();
}

}  // namespace
