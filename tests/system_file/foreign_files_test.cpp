// The built tool in a folder whose files.dat or files.dat.lock another user owns, or that
// cannot be read or written: the run either works through them or stops with code 3 and
// leaves every file as it was. Run as root, the tool is started as "nobody" among root's files,
// because permissions bind root only through the tool's own checks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "support/test_support.h"

namespace pricetrack {
namespace {

namespace stdfs = std::filesystem;
using testing_support::filled;
using testing_support::read_file;
using testing_support::write_file;

constexpr uid_t nobody = 65534;
constexpr char counters[] = "last_temp_file 4\nlast_average_file 2\nlast_result_file 7\n";
constexpr char price_list[] = "Prices\n;;;;;;\n01. Chairs;;\n01.01 Wooden;;\n100;chair;a;b;1;12;\n";
constexpr char count_file[] = "01. Chairs,12\n01.01 Wooden,12\n";

bool running_as_root() { return geteuid() == 0; }

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the tool in `folder`, as "nobody" when the test runs as root.
Outcome run_tool(const stdfs::path& folder, const stdfs::path& io, const std::vector<std::string>& words) {
  std::vector<std::string> argv_text = {"pricetrack"};
  argv_text.insert(argv_text.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& word : argv_text) argv.push_back(word.data());
  argv.push_back(nullptr);
  const stdfs::path out = io / "out";
  const stdfs::path err = io / "err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int in_fd = open("/dev/null", O_RDONLY);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
        dup2(err_fd, 2) < 0 || chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    if (running_as_root() && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) {
      _exit(126);
    }
    setenv("LC_ALL", "C", 1);
    execv(PRICETRACK_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome outcome;
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = read_file(out);
  outcome.err = read_file(err);
  return outcome;
}

std::map<std::string, std::string> folder_files(const stdfs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : stdfs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = entry.is_directory() ? "(folder)" : read_file(entry.path());
  }
  return files;
}

std::string system_error(int error) { return std::string(": ") + std::strerror(error) + "\n"; }

// A file of the folder: its mode, or a folder in its place.
struct Entry {
  const char* name;
  mode_t mode;
  bool folder = false;
};

struct ForeignCase {
  const char* what;
  std::vector<Entry> entries;  // files.dat and files.dat.lock as they are made for the case
  bool needs_root;             // another user's file that its owner may write
  std::vector<std::string> words;
  int exit_code;
  std::string out;  // "" with an exit code of 0: the usual output of -o p.csv
  std::string err;
};

TEST(ForeignFiles, RunWorksThroughThemOrStopsChangingNothing) {
  const std::string opening = filled(msg::processing_file, {"p.csv"});
  // The hint names the folder of the run, which each case makes anew.
  const std::string hint = "\x01hint\n";
  const std::string lock_failed = filled(msg::lock_failed, {"files.dat.lock"});
  const std::string unreadable = filled(msg::open_failed, {"files.dat", "files.dat"});
  const std::string read_only = std::string(msg::system_file_read_only) + "\n";
  const std::vector<ForeignCase> cases = {
      {"lock file of another user, readable by all", {{"files.dat.lock", 0644}}, true, {"-o", "p.csv"}, 0, "", ""},
      {"lock file that nobody may write", {{"files.dat.lock", 0444}}, false, {"-o", "p.csv"}, 0, "", ""},
      {"lock file that nobody may open", {{"files.dat.lock", 0000}}, false, {"-o", "p.csv"}, 3,
       opening + hint, lock_failed + system_error(EACCES)},
      {"folder in place of the lock file", {{"files.dat.lock", 0755, true}}, false, {"-a", "1"}, 3, hint,
       lock_failed + system_error(EISDIR)},
      {"files.dat of another user, readable by all", {{"files.dat", 0644}}, true, {"-o", "p.csv"}, 3,
       opening + read_only, ""},
      {"files.dat that nobody may write", {{"files.dat", 0444}}, false, {"-a", "1"}, 3, read_only, ""},
      {"files.dat that may not be read", {{"files.dat", 0000}}, false, {"-o", "p.csv"}, 3, opening,
       unreadable + system_error(EACCES)},
      {"files.dat that may not be read, averaging", {{"files.dat", 0200}}, false, {"-a", "1"}, 3, "",
       unreadable + system_error(EACCES)},
  };
  for (const ForeignCase& test : cases) {
    SCOPED_TRACE(test.what);
    if (test.needs_root && !running_as_root()) continue;
    char pattern[] = "/tmp/pricetrack-foreign-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const stdfs::path scratch = pattern;
    const stdfs::path folder = scratch / "work";
    stdfs::create_directory(folder);
    chmod(folder.c_str(), 0777);
    write_file(folder / "p.csv", price_list);
    write_file(folder / "1.tdat", count_file);
    write_file(folder / "files.dat", counters);
    write_file(folder / "files.dat.lock", "");
    // Unless the case says otherwise, the runs of every user may write both.
    chmod((folder / "files.dat").c_str(), 0666);
    chmod((folder / "files.dat.lock").c_str(), 0666);
    for (const Entry& entry : test.entries) {
      if (entry.folder) {
        stdfs::remove(folder / entry.name);
        stdfs::create_directory(folder / entry.name);
      }
      chmod((folder / entry.name).c_str(), entry.mode);
    }
    const auto before = folder_files(folder);

    const Outcome outcome = run_tool(folder, scratch, test.words);
    if (outcome.exit_code == 126 || outcome.exit_code == 127) {
      stdfs::remove_all(scratch);
      GTEST_SKIP() << "the built tool cannot be started as another user here";
    }
    EXPECT_EQ(outcome.exit_code, test.exit_code) << outcome.out << outcome.err;
    std::string expected_out = test.out;
    if (const std::size_t at = expected_out.find(hint); at != std::string::npos) {
      expected_out.replace(at, hint.size(), filled(msg::working_folder_hint, {folder.string()}) + "\n");
    }
    EXPECT_EQ(outcome.err, test.err);
    auto after = folder_files(folder);
    if (test.exit_code == 0) {
      EXPECT_EQ(outcome.out, opening + filled(msg::price_summary, {"p.csv", "12"}) +
                                 filled(msg::count_file_written, {"5"}));
      EXPECT_EQ(after["5.tdat"], count_file);
      EXPECT_EQ(after["files.dat"], "last_temp_file 5\nlast_average_file 2\nlast_result_file 7\n");
      EXPECT_EQ(after.count("files.dat.bak"), 0u);
    } else {
      EXPECT_EQ(outcome.out, expected_out);
      EXPECT_TRUE(after == before) << "the run changed the folder";
    }
    stdfs::remove_all(scratch);
  }
}

}  // namespace
}  // namespace pricetrack
