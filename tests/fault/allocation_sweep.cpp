// Every allocation of a command made to fail in turn: for each scenario the k-th allocation fails
// (once, and from there on for good) for k = 1, 2, 3, ... until a run goes through without
// meeting the failure. Every run must end by itself, either with the memory message printed once
// and exit code 2, the folder as before or as the unfaulted run leaves it (no half-written
// file, no leftover temporary file or backup, no output lost), or as if nothing had failed. Two
// results of a failure are no fault: a run that is complete but not recorded in the run log, which
// it says in its warning, and the system file with zero counters that a first run of a folder
// makes before its work and leaves when it stops.
//
// PRICETRACK_SWEEP_OUTCOMES=<folder> writes there, per scenario, the set of distinct outcomes
// (exit code, standard output and error read as UTF-8, the files that changed), to compare the
// sets of two builds: which allocation comes k-th changes with the code, the outcomes should not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "messages/messages.h"
#include "support/cp866_as_utf8.h"

extern char** environ;

namespace {

namespace stdfs = std::filesystem;

const std::string tool = PRICETRACK_BINARY;
const std::string fault_preload = PRICETRACK_FAULT_PRELOAD;
const stdfs::path source_root = PRICETRACK_SOURCE_DIR;

struct Scenario {
  const char* name;
  // Paths below the repository: a file is copied under its own name, a folder's contents into
  // the working folder.
  std::vector<const char*> fixtures;
  std::vector<std::string> words;
  const char* input = "";
  const char* program = "pricetrack";  // the program's name as the shell hands it over
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

const Scenario scenarios[] = {
    {"open_csv", {"examples/price_2026-11-02.csv"}, {"-o", "price_2026-11-02.csv"}},
    {"open_csv_with_warnings", {"tests/golden/cases/open_warns_of_five_kinds_at_most/before"}, {"-o", "p.csv"}},
    {"open_over_a_count_file_after_yes", {"tests/golden/cases/open_prompt_accepted_y/before"}, {"-o", "p.csv"}, "y\n"},
    {"open_xlsx", {"tests/golden/cases/open_workbook_xlsx/before"}, {"-o", "price.xlsx"}},
    {"open_ods", {"tests/golden/cases/open_workbook_ods/before"}, {"-o", "price.ods"}},
    {"open_xls", {"tests/golden/cases/open_xls_excel_97/before"}, {"-o", "price.xls"}},
    {"check_csv", {"tests/golden/cases/check_explains_every_kind_of_a_list/before"}, {"--check", "p.csv"}},
    {"check_xlsx", {"tests/golden/cases/check_workbook_lists_its_sheets/before"}, {"--check", "price.xlsx"}},
    {"average", {"tests/golden/cases/pipeline_5_average_first_pair/before"}, {"-a", "1-2"}},
    {"combine", {"tests/golden/cases/pipeline_7_combine_averages/before"}, {"-c", "1,2"}},
    {"report", {"tests/golden/cases/pipeline_8_report_of_the_table/before"}, {"--report"}},
    {"report_replacing_its_page",
     {"tests/golden/cases/report_by_number_replaces_the_old_page_and_shows_markup_as_text/before"},
     {"-r", "2.csv"}},
    {"help", {"tests/golden/cases/help_full_with_file/before"}, {"--help"}},
    // The help's title is the program's name: one too long to be kept inside a string's own
    // bytes is allocated.
    {"help_under_a_long_program_name", {"tests/golden/cases/help_full_with_file/before"}, {"--help"}, "",
     "/usr/local/bin/pricetrack"},
};

// Faults that the sweep finds in the tool as it is: a violation of a scenario that starts with
// one of these texts is printed but does not fail the test. Each is a class of violation, not an
// allocation index, as the indices move whenever the code allocates differently; empty the list
// as the faults are mended, and the sweep holds the tool to every rule.
struct KnownFailure {
  std::string_view scenario;
  std::string_view violation;
};
// None is known today: the one empty entry, which matches no scenario, keeps it an array.
constexpr KnownFailure known_failures[] = {
    {"", ""},
};

// Every allocation up to this index is failed in turn; past it, every `stride`-th only, so that
// a scenario grown to thousands of allocations still sweeps in seconds (none comes near today).
constexpr long every_index_up_to = 3000;
constexpr long stride = 20;
constexpr long last_index = 200000;
// A run that has not ended by then is stopped by the signal of its alarm.
constexpr unsigned seconds_for_a_run = 60;

// Every file below the folder with its bytes; the run log's times of the runs are masked, so that
// runs a second apart compare equal.
using FolderState = std::map<std::string, std::string>;

std::string read_file(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const stdfs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string with_run_times_masked(const std::string& log) {
  std::string masked;
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t line_end = log.find('\n', start);
    const std::size_t end = line_end == std::string::npos ? log.size() : line_end + 1;
    std::string line = log.substr(start, end - start);
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos && tab >= 19 && line[4] == '-' && line[10] == 'T') line.replace(0, tab, "%TIME%");
    masked += line;
    start = end;
  }
  return masked;
}

FolderState state_of(const stdfs::path& folder) {
  FolderState state;
  for (const auto& entry : stdfs::recursive_directory_iterator(folder)) {
    const std::string name = stdfs::relative(entry.path(), folder).string();
    if (entry.is_directory()) {
      state[name + "/"] = "";
    } else {
      const std::string bytes = read_file(entry.path());
      state[name] = entry.path().filename() == "files.log" ? with_run_times_masked(bytes) : bytes;
    }
  }
  return state;
}

// The fixtures in a fresh folder, each modified at one fixed moment: a price list's date in the
// run log may come from that time.
void prepare(const Scenario& scenario, const stdfs::path& folder) {
  stdfs::remove_all(folder);
  stdfs::create_directories(folder);
  for (const char* fixture : scenario.fixtures) {
    const stdfs::path source = source_root / fixture;
    if (stdfs::is_directory(source)) {
      stdfs::copy(source, folder, stdfs::copy_options::recursive);
    } else {
      stdfs::copy_file(source, folder / source.filename());
    }
  }
  using namespace std::chrono;
  const auto fixed_moment = file_clock::from_sys(time_point_cast<seconds>(sys_days{year{2026} / 11 / 2} + hours{9}));
  for (const auto& entry : stdfs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) stdfs::last_write_time(entry.path(), fixed_moment);
  }
}

struct RunResult {
  bool exited = false;
  int code = -1;  // the exit code, or the signal that ended the run
  std::string out;
  std::string err;
  FolderState files;
  std::string trace;  // one line per failure the fault library made
  stdfs::path folder;  // where it ran
};

bool same_result(const RunResult& a, const RunResult& b) {
  return a.exited == b.exited && a.code == b.code && a.out == b.out && a.err == b.err && a.files == b.files;
}

// The environment of every run: the C locale, no setting of the caller's that the tool or the
// fault library reads, the fault library loaded even for the unfaulted run, so that both count
// the same allocations.
std::vector<std::string> environment_for(const std::string& rule, const stdfs::path& trace) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (text.starts_with("LC_") || text.starts_with("LANG=") || text.starts_with("LANGUAGE=") ||
        text.starts_with("LD_PRELOAD=") || text.starts_with("PRICETRACK_")) {
      continue;
    }
    environment.emplace_back(text);
  }
  environment.push_back("LC_ALL=C");
  environment.push_back("LD_PRELOAD=" + fault_preload);
  if (!rule.empty()) {
    environment.push_back("PRICETRACK_FAULT=" + rule);
    environment.push_back("PRICETRACK_FAULT_TRACE=" + trace.string());
  }
  return environment;
}

// One run of the scenario in a fresh folder under `scratch`, with the fault `rule` (none when
// empty).
RunResult run_once(const Scenario& scenario, const stdfs::path& scratch, const std::string& rule) {
  const stdfs::path folder = scratch / "work";
  const stdfs::path in = scratch / "in";
  const stdfs::path out = scratch / "out";
  const stdfs::path err = scratch / "err";
  const stdfs::path trace = scratch / "trace";
  prepare(scenario, folder);
  write_file(in, scenario.input);
  stdfs::remove(trace);

  std::vector<std::string> environment = environment_for(rule, trace);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = {scenario.program};
  words.insert(words.end(), scenario.words.begin(), scenario.words.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    const int in_fd = open(in.c_str(), O_RDONLY);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
        dup2(err_fd, 2) < 0 || chdir(folder.c_str()) != 0) {
      _exit(127);
    }
    alarm(seconds_for_a_run);
    execve(tool.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  RunResult result;
  result.folder = folder;
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return result;
  result.exited = WIFEXITED(status);
  result.code = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  result.out = read_file(out);
  result.err = read_file(err);
  result.files = state_of(folder);
  if (stdfs::exists(trace)) result.trace = read_file(trace);
  return result;
}

std::string readable(std::string_view cp866) {
  std::string utf8;
  testing_support::append_cp866_as_utf8(cp866, utf8);
  return utf8;
}

// The tool's texts with the working folder, which differs from sweep to sweep, as "%CWD%".
std::string readable_in(std::string_view cp866, const stdfs::path& folder) {
  std::string text = readable(cp866);
  const std::string name = folder.string();
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
    text.replace(at, name.size(), "%CWD%");
  }
  return text;
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

std::optional<std::string> file_in(const FolderState& state, const std::string& name) {
  const auto found = state.find(name);
  if (found == state.end()) return std::nullopt;
  return found->second;
}

std::set<std::string> names_in(const FolderState& a, const FolderState& b, const FolderState& c) {
  std::set<std::string> names;
  for (const FolderState* state : {&a, &b, &c}) {
    for (const auto& [name, bytes] : *state) names.insert(name);
  }
  return names;
}

// The system file with three zero counters: made when the run opens the system file, before its
// work, and left by a run that stops after that, as by any failed first run of a folder.
constexpr std::string_view fresh_system_file = "last_temp_file 0\nlast_average_file 0\nlast_result_file 0\n";

bool is_fresh_system_file(const std::string& name, const std::optional<std::string>& bytes,
                          const FolderState& before) {
  return name == "files.dat" && bytes == fresh_system_file && !file_in(before, name);
}

bool is_leftover(const std::string& name) {
  const std::string file = stdfs::path(name).filename().string();
  return (file.starts_with("~pricetrack-") && file.ends_with(".tmp")) || file == "files.dat.bak";
}

// What a run did, in words that stay the same whichever allocation it met: how it ended, what it
// printed, and each file that it left otherwise than it was before the run.
std::string outcome_of(const RunResult& run, const FolderState& before, const RunResult& unfaulted,
                       const std::vector<std::string>& violations) {
  std::ostringstream text;
  if (run.exited) {
    text << "exit " << run.code << "\n";
  } else {
    text << "killed by signal " << run.code << " (" << strsignal(run.code) << ")\n";
  }
  text << "stdout:\n" << readable_in(run.out, run.folder) << (run.out.empty() || run.out.back() == '\n' ? "" : "\n");
  text << "stderr:\n" << readable_in(run.err, run.folder) << (run.err.empty() || run.err.back() == '\n' ? "" : "\n");
  text << "files:";
  bool any = false;
  for (const std::string& name : names_in(before, unfaulted.files, run.files)) {
    const auto was = file_in(before, name);
    const auto is = file_in(run.files, name);
    if (was == is) continue;
    any = true;
    text << " " << name << "=";
    if (is == file_in(unfaulted.files, name)) {
      text << (is ? "as the unfaulted run" : "removed as by the unfaulted run");
    } else if (is_fresh_system_file(name, is, before)) {
      text << "new with zero counters";
    } else {
      text << (!is ? "lost" : was ? "other" : "new, other");
    }
  }
  if (!any) text << " as before";
  text << "\n";
  for (const std::string& violation : violations) text << "VIOLATES: " << violation << "\n";
  return text.str();
}

// For a failure message: the files left otherwise than before and than by the unfaulted run, the
// run's bytes beside the unfaulted run's, where they are short enough to read.
std::string files_that_differ(const RunResult& run, const FolderState& before, const RunResult& unfaulted) {
  constexpr std::size_t shown = 600;
  std::ostringstream text;
  for (const std::string& name : names_in(before, unfaulted.files, run.files)) {
    const auto is = file_in(run.files, name);
    if (is == file_in(before, name) || is == file_in(unfaulted.files, name) || !is || is->size() > shown ||
        is_fresh_system_file(name, is, before)) {
      continue;
    }
    text << name << " as left:\n" << *is << "\n" << name << " as the unfaulted run leaves it:\n"
         << file_in(unfaulted.files, name).value_or("(none)").substr(0, shown) << "\n";
  }
  return text.str();
}

// The run log's warning that a run is not recorded: the one result that an absorbed failure may
// change, as the run itself is complete.
bool only_the_run_log_is_missing(const RunResult& run, const FolderState& before, const RunResult& unfaulted) {
  const std::string warning = std::string(pricetrack::msg::run_log_failed.view());
  const std::size_t cut = warning.find("%s");
  if (!run.exited || run.code != unfaulted.code || run.out != unfaulted.out) return false;
  if (run.err.find(warning.substr(0, cut)) == std::string::npos) return false;
  FolderState expected = unfaulted.files;
  if (const auto log = file_in(before, "files.log")) {
    expected["files.log"] = *log;
  } else {
    expected.erase("files.log");
  }
  return run.files == expected;
}

// The faults of one run met by the failure: empty when it holds every rule of the header comment.
std::vector<std::string> violations_of(const RunResult& run, const FolderState& before, const RunResult& unfaulted) {
  if (!run.exited) return {"killed by signal " + std::to_string(run.code)};
  if (run.trace.empty()) {
    if (same_result(run, unfaulted)) return {};
    return {"a run that met no failure differs from the unfaulted run"};
  }
  if (run.code == unfaulted.code && run.code != 2) {
    if (same_result(run, unfaulted) || only_the_run_log_is_missing(run, before, unfaulted)) return {};
    return {"exit " + std::to_string(run.code) + " as unfaulted, yet the result differs"};
  }
  if (run.code != 2) return {"exit " + std::to_string(run.code) + " instead of 2"};

  std::vector<std::string> found;
  const std::size_t messages = occurrences(run.out + run.err, pricetrack::msg::no_memory.view()) +
                               occurrences(run.out + run.err, pricetrack::msg::no_memory_for_price.view());
  if (messages != 1) found.push_back("the memory message printed " + std::to_string(messages) + " times");
  for (const std::string& name : names_in(before, unfaulted.files, run.files)) {
    const auto is = file_in(run.files, name);
    if (is && is_leftover(name) && !file_in(before, name)) {
      found.push_back("left " + name);
      continue;
    }
    if (is == file_in(before, name) || is == file_in(unfaulted.files, name)) continue;
    if (is_fresh_system_file(name, is, before)) continue;
    if (!is) {
      found.push_back("lost " + name);
    } else {
      found.push_back(name + " neither as before nor as the unfaulted run leaves it");
    }
  }
  return found;
}

const KnownFailure* known(const Scenario& scenario, const std::string& violation) {
  for (const KnownFailure& failure : known_failures) {
    if (failure.violation.empty()) continue;
    if (failure.scenario == scenario.name && violation.starts_with(failure.violation)) return &failure;
  }
  return nullptr;
}

struct Mode {
  const char* name;
  const char* count;  // of failures from the k-th allocation on: 0 for every one
};
constexpr Mode modes[] = {{"one failure", "1"}, {"for good", "0"}};

// What the runs of one scenario's sweep showed.
struct SweepRecord {
  std::map<std::string, std::set<std::string>> outcomes;  // by mode
  std::map<std::string, std::vector<std::string>> absorbed;
  std::set<std::string_view> known_seen;
};

// Checks one run that met the failure and records its outcome.
void record_run(const Scenario& scenario, const Mode& mode, long k, const RunResult& run, const FolderState& before,
                const RunResult& unfaulted, SweepRecord& record) {
  const std::vector<std::string> violations = violations_of(run, before, unfaulted);
  record.outcomes[mode.name].insert(outcome_of(run, before, unfaulted, violations));
  if (run.exited && run.code != 2 && violations.empty()) {
    const std::string first_failure = run.trace.substr(0, run.trace.find('\n'));
    const bool log_only = !same_result(run, unfaulted);
    record.absorbed[mode.name].push_back(std::to_string(k) + " (" + first_failure +
                                         (log_only ? ", run not logged" : "") + ")");
  }
  for (const std::string& violation : violations) {
    if (const KnownFailure* failure = known(scenario, violation)) {
      record.known_seen.insert(failure->violation);
      std::cout << "known fault: " << scenario.name << ", " << mode.name << " at allocation " << k << ": "
                << violation << "\n";
      continue;
    }
    ADD_FAILURE() << scenario.name << ", " << mode.name << " at allocation " << k << ": " << violation << "\n"
                  << outcome_of(run, before, unfaulted, violations) << "failures made:\n"
                  << run.trace << files_that_differ(run, before, unfaulted);
  }
}

void print_summary(const Scenario& scenario, long met, const SweepRecord& record) {
  std::cout << scenario.name << ": " << met << " allocations failed in turn\n";
  for (const auto& [mode, list] : record.absorbed) {
    std::cout << "  absorbed with " << mode << " at:";
    for (const std::string& at : list) std::cout << " " << at;
    std::cout << "\n";
  }
  for (const KnownFailure& failure : known_failures) {
    if (failure.scenario == scenario.name && !record.known_seen.contains(failure.violation)) {
      std::cout << "  known fault no longer met (remove it from the list): " << failure.violation << "\n";
    }
  }
}

void write_outcomes(const Scenario& scenario, const SweepRecord& record, const stdfs::path& folder) {
  stdfs::create_directories(folder);
  std::ofstream file(folder / (std::string(scenario.name) + ".txt"), std::ios::binary);
  file << "# " << scenario.name << ":";
  for (const std::string& word : scenario.words) file << " " << word;
  file << "\n";
  for (const Mode& mode : modes) {
    const auto found = record.outcomes.find(mode.name);
    const std::set<std::string> none;
    const std::set<std::string>& outcomes = found == record.outcomes.end() ? none : found->second;
    file << "\n## " << mode.name << ": " << outcomes.size() << " distinct outcomes\n";
    for (const std::string& outcome : outcomes) file << "\n" << outcome;
  }
}

class AllocationSweep : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pricetrack-sweep-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_ = pattern;
  }
  void TearDown() override {
    if (!HasFailure()) stdfs::remove_all(scratch_);
  }
  stdfs::path scratch_;
};

TEST_P(AllocationSweep, EveryAllocationFailsInTurn) {
  const Scenario& scenario = GetParam();
  prepare(scenario, scratch_ / "work");
  const FolderState before = state_of(scratch_ / "work");
  const RunResult unfaulted = run_once(scenario, scratch_, "");
  ASSERT_TRUE(unfaulted.exited && (unfaulted.code == 0 || unfaulted.code == 4))
      << "the unfaulted run ended with " << unfaulted.code << "\n"
      << readable(unfaulted.out) << readable(unfaulted.err);

  SweepRecord record;
  long met = 0;
  for (long k = 1; k <= last_index; k = k < every_index_up_to ? k + 1 : k + stride) {
    bool any_met = false;
    for (const Mode& mode : modes) {
      // The first allocation of a process is the C++ runtime's emergency reserve for exceptions:
      // with it and every later allocation refused, not even the first bad_alloc can be thrown,
      // and the runtime ends the process, whatever the tool does.
      if (k == 1 && std::string_view(mode.count) == "0") continue;
      const std::string rule = "call=alloc,nth=" + std::to_string(k) + ",count=" + mode.count;
      const RunResult run = run_once(scenario, scratch_, rule);
      if (run.trace.empty()) {
        EXPECT_TRUE(same_result(run, unfaulted))
            << mode.name << " at " << k << ": a run that met no failure differs";
        continue;
      }
      any_met = true;
      record_run(scenario, mode, k, run, before, unfaulted, record);
    }
    if (!any_met) break;
    ++met;
  }
  EXPECT_GT(met, 0) << "no run met a failure: the fault library is not in effect";
  print_summary(scenario, met, record);
  if (const char* folder = std::getenv("PRICETRACK_SWEEP_OUTCOMES")) write_outcomes(scenario, record, folder);
}

INSTANTIATE_TEST_SUITE_P(Commands, AllocationSweep, ::testing::ValuesIn(scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
