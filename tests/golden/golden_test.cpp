// Runs the built tool on every golden case: a folder of data that says how to start the tool
// and what it must print, return and leave on disk. Adding a case adds no code.
//
// A case folder may hold:
//   args        the command words, one per line (raw bytes); absent: no words
//   argv0       the program name handed to the tool; absent: "pricetrack"
//   stdin       the bytes on standard input; absent: an empty input
//   fixtures    paths relative to the repository root, one per line, copied in first: a
//               file under its own name, a folder's contents into the working folder
//   before/     files present in the working folder before the run (copied after fixtures)
//   stdout      expected standard output, exact bytes; absent: nothing
//   stderr      expected standard error; "%SYSERR%" stands for the system's error text
//               (in stdout and stderr alike, "%CWD%" stands for the full path of the case's working
//               folder as the tool sees it: /tmp/... natively, Z:\tmp\... under Wine)
//   exit        expected exit code; absent: 0
//   after/      every file present after the run, with its bytes; absent: as before the run.
//               Where a file holds the time of the run (the run log files.log), "%TIME%"
//               stands for a local date and time in ISO 8601 ("2026-11-02T09:15:04+03:00",
//               or with "Z") and "%DATE%" for a date ("2026-11-02"), such as a file's
//               modification day; every other byte is compared as it is
//   platforms   the platforms the case runs on ("linux", "windows"); absent: all
//   cmdline     windows: the command line after the program name and one blank, exactly as a
//               console's shell hands it over (quotes and wildcards as typed); it replaces the
//               line made from `args`, whose words are quoted only where they hold a blank or a
//               double quote, so that a "*" in `args` is expanded there by the tool
//   keep_lf     names of after/ files, one per line ("*" for all), that keep LF line ends on
//               windows (see below)
//   modes       "MODE PATH" per line: an octal mode for a path below the working folder ("."
//               the folder itself), set once the files are in place. The tool then runs as a user
//               whom the modes bind: the suite's own, or nobody (user and group 65534) when the
//               suite runs as root, who would pass over them; the files, the folder and the
//               tool's binaries (copied in) belong to that user
//   env         more environment of the tool, KEY=VALUE per line, replacing a variable of that
//               name; "%FAULT_SHIM%" stands for the preload list given with --fault-shim (the
//               fault-injection library of tests/fault, after the sanitizer's runtime if any)
//               windows: GOLDEN_HOLD_OPEN=NAME has the starter hold the file NAME open without
//               sharing it while the tool runs, as a spreadsheet holds the file it shows
// Any expected file X may have a variant X.<platform> that replaces it on that platform.
//
// On windows an after/ file that the run writes or changes (its bytes differ from those of the
// file of that name before the run) is expected with every LF that has no CR before it turned
// into CR LF, the line end that text files get there; keep_lf, or an after.windows/ folder,
// says otherwise. Standard output and error carry the same bytes on both platforms.
//
// With --wine LOADER --windows-launch STARTER the cases run against a Windows build of the tool
// (platform "windows") under Wine, in a fresh prefix in a temporary folder that a Russian
// locale is made for (ANSI code page 1251), so that file names reach the tool as on the
// users' systems. STARTER (golden_launch.exe) hands the tool its exact command line, with the
// case's program name in front as a shell would put it. A missing Windows build skips the
// run (exit code 77).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "messages/cp866.h"
#include "support/cp866_as_utf8.h"

extern char** environ;

namespace {

namespace stdfs = std::filesystem;

struct RunnerOptions {
  std::vector<std::string> launcher;  // words put before the binary, e.g. a Wine loader
  std::vector<std::string> binaries;
  stdfs::path cases;
  stdfs::path root;  // the repository, where fixtures are found
  std::string platform = "linux";
  std::string wine;            // the Wine loader; empty: the tool runs natively
  std::string windows_launch;  // golden_launch.exe, which starts the tool under Wine
  std::string fault_shim;      // what "%FAULT_SHIM%" in a case's env stands for
};

RunnerOptions options;

// The user whom a case with modes runs as when the suite runs as root.
constexpr uid_t unprivileged_user = 65534;
constexpr gid_t unprivileged_group = 65534;

bool runs_as_root() { return geteuid() == 0; }

// In a child about to start a program of a case with modes: gives up root, if it is held.
bool give_up_root() {
  if (!runs_as_root()) return true;
  return setgroups(0, nullptr) == 0 && setgid(unprivileged_group) == 0 &&
         setuid(unprivileged_user) == 0;
}

// Hands everything below `root` to the unprivileged user, when the suite runs as root.
void hand_over(const stdfs::path& root) {
  if (!runs_as_root()) return;
  (void)lchown(root.c_str(), unprivileged_user, unprivileged_group);
  for (const auto& entry : stdfs::recursive_directory_iterator(root)) {
    (void)lchown(entry.path().c_str(), unprivileged_user, unprivileged_group);
  }
}

std::optional<std::string> read_file(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The file system root is drive Z: in a Wine prefix.
std::string windows_path(const stdfs::path& path) {
  std::string text = "Z:" + stdfs::absolute(path).string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// One word of a Windows command line that the tool's start-up splits back into `word`.
std::string quote_for_windows(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) return word;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(2 * backslashes, '\\');
  quoted.push_back('"');
  return quoted;
}

// Every LF that has no CR before it becomes CR LF.
std::string with_crlf(const std::string& text) {
  std::string converted;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) converted.push_back('\r');
    converted.push_back(text[i]);
  }
  return converted;
}

// The environment of the tool: no locale or message charset of the caller's; under Wine a prefix
// of its own, one that the unprivileged user owns for a run as that user.
std::vector<std::string> child_environment(bool unprivileged = false);

// Runs a helper program to its end with its output thrown away; its exit code, -1 when it did
// not start or end normally.
int run_quietly(const std::vector<std::string>& command, bool unprivileged = false) {
  std::vector<std::string> environment_text = child_environment(unprivileged);
  std::vector<char*> environment;
  for (std::string& entry : environment_text) environment.push_back(entry.data());
  environment.push_back(nullptr);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
    if (unprivileged && !give_up_root()) _exit(127);
    execve(argv.front(), argv.data(), environment.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The prefix and locale that every Wine run of one suite shares, made when the suite starts
// and removed when it ends.
struct WineSetting {
  stdfs::path folder;
  stdfs::path prefix;
  stdfs::path locales;
  // Wine runs only in a prefix that its user owns; made for the first case with modes.
  stdfs::path unprivileged_prefix;
  bool unprivileged_ready = false;
};

WineSetting wine_setting;

std::string wineserver() {
  const stdfs::path folder = stdfs::path(options.wine).parent_path();
  for (const char* name : {"wineserver", "wineserver64"}) {
    if (stdfs::exists(folder / name)) return (folder / name).string();
  }
  return "wineserver";
}

class WineEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    char folder_template[] = "/tmp/pricetrack-wine-XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    wine_setting.folder = folder_template;
    wine_setting.prefix = wine_setting.folder / "prefix";
    wine_setting.locales = wine_setting.folder / "locales";
    stdfs::create_directory(wine_setting.locales);
    // The unprivileged user's Wine reads the locale here too.
    stdfs::permissions(wine_setting.folder, stdfs::perms::owner_all | stdfs::perms::group_read |
                                                stdfs::perms::group_exec | stdfs::perms::others_read |
                                                stdfs::perms::others_exec);
    wine_setting.unprivileged_prefix =
        runs_as_root() ? wine_setting.folder / "prefix-unprivileged" : wine_setting.prefix;
    // Wine takes the ANSI code page from the locale's name, and the charset of Linux file names
    // from the locale itself, which must therefore exist: ru_RU for a Russian system (1251), the
    // default, and en_US for a western one (1252), which a case's env may choose.
    for (const char* language : {"ru_RU", "en_US"}) {
      const std::string locale = std::string(language) + ".UTF-8";
      ASSERT_EQ(run_quietly({"/usr/bin/localedef", "-i", language, "-f", "UTF-8",
                             (wine_setting.locales / locale).string()}),
                0)
          << "localedef could not make the " << locale << " locale (Debian package locales)";
    }
    // Made once here, the prefix says nothing of its making in the first case's output.
    ASSERT_EQ(run_quietly({options.wine, "wineboot", "--init"}), 0) << "wineboot failed";
  }

  // Makes the unprivileged user's prefix, once; false when that failed.
  static bool ready_unprivileged() {
    if (wine_setting.unprivileged_ready) return true;
    if (wine_setting.unprivileged_prefix != wine_setting.prefix) {
      stdfs::create_directory(wine_setting.unprivileged_prefix);
      hand_over(wine_setting.unprivileged_prefix);
      if (run_quietly({options.wine, "wineboot", "--init"}, true) != 0) return false;
    }
    wine_setting.unprivileged_ready = true;
    return true;
  }

  void TearDown() override {
    if (wine_setting.folder.empty()) return;
    run_quietly({wineserver(), "-k"});
    run_quietly({wineserver(), "-w"});
    if (wine_setting.unprivileged_ready && wine_setting.unprivileged_prefix != wine_setting.prefix) {
      run_quietly({wineserver(), "-k"}, true);
      run_quietly({wineserver(), "-w"}, true);
    }
    std::error_code ignored;
    stdfs::remove_all(wine_setting.folder, ignored);
  }
};

// The platform's variant of an expected file, or the common one.
stdfs::path expected_path(const stdfs::path& case_dir, const std::string& name) {
  const stdfs::path variant = case_dir / (name + "." + options.platform);
  if (stdfs::exists(stdfs::symlink_status(variant))) return variant;
  return case_dir / name;
}

// Every regular file and symbolic link below `root`, by relative path, with its bytes (a
// link with its target).
std::map<std::string, std::string> snapshot(const stdfs::path& root) {
  std::map<std::string, std::string> files;
  if (!stdfs::exists(root)) return files;
  for (auto it = stdfs::recursive_directory_iterator(root);
       it != stdfs::recursive_directory_iterator(); ++it) {
    const auto status = it->symlink_status();
    const std::string relative = it->path().lexically_relative(root).generic_string();
    if (stdfs::is_symlink(status)) {
      files[relative] = "-> " + stdfs::read_symlink(it->path()).string();
    } else if (stdfs::is_regular_file(status)) {
      if (it->path().filename() == ".keep") continue;  // keeps an otherwise empty folder in git
      files[relative] = read_file(it->path()).value_or("");
    } else if (stdfs::is_directory(status) && stdfs::is_empty(it->path())) {
      files[relative + "/"] = "";
    }
  }
  return files;
}

void copy_tree(const stdfs::path& from, const stdfs::path& to) {
  if (!stdfs::exists(from)) return;
  stdfs::copy(from, to,
              stdfs::copy_options::recursive | stdfs::copy_options::copy_symlinks |
                  stdfs::copy_options::overwrite_existing);
}

// Shows bytes readably: CP866 as the letters it stands for, control bytes escaped.
std::string readable(const std::string& bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown += "\\n\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      testing_support::append_cp866_as_utf8(std::string_view(&c, 1), shown);
    }
  }
  return shown;
}

// "%SYSERR%" in the expectation matches any text up to the end of its line.
bool matches_loosely(const std::string& expected, const std::string& actual) {
  static const std::string marker = "%SYSERR%";
  std::size_t e = 0;
  std::size_t a = 0;
  while (e < expected.size()) {
    const std::size_t next = expected.find(marker, e);
    const std::string literal = expected.substr(e, next == std::string::npos ? std::string::npos : next - e);
    if (actual.compare(a, literal.size(), literal) != 0) return false;
    a += literal.size();
    if (next == std::string::npos) return a == actual.size();
    const std::size_t line_end = actual.find('\n', a);
    const std::size_t error_end = line_end == std::string::npos ? actual.size() : line_end;
    if (error_end == a) return false;  // the system always says something
    a = error_end;
    e = next + marker.size();
  }
  return a == actual.size();
}

// The length of the stamp `marker` stands for at the start of `text`; 0 when none is there.
std::size_t stamp_length(std::string_view marker, std::string_view text) {
  const auto shaped = [&text](std::string_view shape) {
    if (text.size() < shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
      const bool digit = text[i] >= '0' && text[i] <= '9';
      if (shape[i] == '9' ? !digit : text[i] != shape[i]) return false;
    }
    return true;
  };
  if (marker == "%DATE%") return shaped("9999-99-99") ? 10 : 0;
  if (!shaped("9999-99-99T99:99:99")) return 0;
  text.remove_prefix(19);
  if (shaped("Z")) return 20;
  if (shaped("+99:99") || shaped("-99:99")) return 25;
  return 0;
}

// An after/ file against what the run left: "%TIME%" and "%DATE%" match a stamp of their shape.
bool matches_with_stamps(const std::string& expected, const std::string& actual) {
  std::size_t e = 0;
  std::size_t a = 0;
  for (;;) {
    const std::size_t next = std::min(expected.find("%TIME%", e), expected.find("%DATE%", e));
    const std::size_t literal_size = next == std::string::npos ? expected.size() - e : next - e;
    if (actual.compare(a, literal_size, expected, e, literal_size) != 0) return false;
    a += literal_size;
    if (next == std::string::npos) return a == actual.size();
    const std::size_t stamp = stamp_length(std::string_view(expected).substr(next, 6),
                                           std::string_view(actual).substr(a));
    if (stamp == 0) return false;
    a += stamp;
    e = next + 6;
  }
}

bool files_match(const std::map<std::string, std::string>& expected,
                 const std::map<std::string, std::string>& actual) {
  if (expected.size() != actual.size()) return false;
  for (auto e = expected.begin(), a = actual.begin(); e != expected.end(); ++e, ++a) {
    if (e->first != a->first || !matches_with_stamps(e->second, a->second)) return false;
  }
  return true;
}

// The expectation with "%CWD%" replaced by the working folder's path.
std::string with_folder(std::string expected, const std::string& folder) {
  static const std::string marker = "%CWD%";
  for (std::size_t at = 0; (at = expected.find(marker, at)) != std::string::npos; at += folder.size()) {
    expected.replace(at, marker.size(), folder);
  }
  return expected;
}

struct RunResult {
  std::string out;
  std::string err;
  int exit_code = -1;
  bool timed_out = false;
};

std::vector<std::string> child_environment(bool unprivileged) {
  std::vector<std::string> environment_text;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (text.starts_with("LC_") || text.starts_with("LANG=") || text.starts_with("LANGUAGE=") ||
        text.starts_with("PRICETRACK_CHARSET=")) {
      continue;
    }
    if (!options.wine.empty() &&
        (text.starts_with("WINE") || text.starts_with("DISPLAY=") ||
         text.starts_with("WAYLAND_DISPLAY=") || text.starts_with("LOCPATH="))) {
      continue;
    }
    environment_text.emplace_back(text);
  }
  if (options.wine.empty()) {
    environment_text.emplace_back("LC_ALL=C");
  } else {
    environment_text.emplace_back(
        "WINEPREFIX=" + (unprivileged ? wine_setting.unprivileged_prefix : wine_setting.prefix).string());
    environment_text.emplace_back("WINEDEBUG=-all");
    environment_text.emplace_back("WINEDLLOVERRIDES=mscoree,mshtml=d");
    environment_text.emplace_back("LOCPATH=" + wine_setting.locales.string());
    environment_text.emplace_back("LC_ALL=ru_RU.UTF-8");
  }
  return environment_text;
}

// How the tool is started: the program name and words on every platform, or on windows the
// exact command line after the program name when the case gives one.
struct Invocation {
  std::string argv0;
  std::vector<std::string> words;
  std::optional<std::string> command_line;
  std::vector<std::string> environment;  // KEY=VALUE entries added to the tool's environment
};

std::string windows_command_line(const Invocation& invocation) {
  std::string line = invocation.argv0.find_first_of(" \t") == std::string::npos
                         ? invocation.argv0
                         : "\"" + invocation.argv0 + "\"";
  if (invocation.command_line) return line + " " + *invocation.command_line;
  for (const std::string& word : invocation.words) line += " " + quote_for_windows(word);
  return line;
}

RunResult run_tool(const std::string& binary, const stdfs::path& work_dir, const stdfs::path& io_dir,
                   const Invocation& invocation, const std::optional<std::string>& input,
                   const std::string& windows_launch, bool unprivileged) {
  const stdfs::path in_path = io_dir / "stdin";
  const stdfs::path out_path = io_dir / "stdout";
  const stdfs::path err_path = io_dir / "stderr";
  std::ofstream(in_path, std::ios::binary) << input.value_or("");

  std::vector<std::string> command;
  std::vector<char*> argv;
  if (!options.wine.empty()) {
    const stdfs::path line_path = io_dir / "command_line";
    std::ofstream(line_path, std::ios::binary) << windows_command_line(invocation);
    command = {options.wine, windows_launch, windows_path(binary), windows_path(line_path)};
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  } else {
    command = options.launcher;
    command.push_back(binary);
    for (std::size_t i = 0; i < command.size(); ++i) {
      // Without a launcher the tool sees the chosen program name; a launcher passes its own.
      const bool is_tool = i + 1 == command.size() && options.launcher.empty();
      argv.push_back(const_cast<char*>(is_tool ? invocation.argv0.c_str() : command[i].c_str()));
    }
    for (const std::string& word : invocation.words) argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);

  std::vector<std::string> environment_text = child_environment(unprivileged);
  for (const std::string& added : invocation.environment) {
    const std::string key = added.substr(0, added.find('=') + 1);
    std::erase_if(environment_text, [&key](const std::string& entry) { return entry.starts_with(key); });
    environment_text.push_back(added);
  }
  std::vector<char*> environment;
  for (std::string& entry : environment_text) environment.push_back(entry.data());
  environment.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(work_dir.c_str()) != 0 || (unprivileged && !give_up_root())) {
      _exit(127);
    }
    execve(command.front().c_str(), argv.data(), environment.data());
    _exit(127);
  }

  RunResult result;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = read_file(out_path).value_or("");
  result.err = read_file(err_path).value_or("");
  return result;
}

std::string describe_files(const std::map<std::string, std::string>& files) {
  std::string text;
  for (const auto& [name, bytes] : files) text += "--- " + name + "\n" + readable(bytes) + "\n";
  return text;
}

class GoldenCase : public testing::Test {
 public:
  GoldenCase(std::string binary, stdfs::path case_dir)
      : binary_(std::move(binary)), case_dir_(std::move(case_dir)) {}

  void TestBody() override {
    char scratch_template[] = "/tmp/pricetrack-golden-XXXXXX";
    ASSERT_NE(mkdtemp(scratch_template), nullptr);
    const stdfs::path scratch = scratch_template;
    const stdfs::path work_dir = scratch / "work";
    stdfs::create_directory(work_dir);

    if (const auto fixtures = read_file(case_dir_ / "fixtures")) {
      for (const std::string& name : split_lines(*fixtures)) {
        if (name.empty()) continue;
        const stdfs::path fixture = options.root / name;
        if (stdfs::is_directory(fixture)) {
          copy_tree(fixture, work_dir);
        } else {
          ASSERT_TRUE(stdfs::is_regular_file(fixture)) << "no fixture " << fixture;
          stdfs::copy_file(fixture, work_dir / fixture.filename(),
                           stdfs::copy_options::overwrite_existing);
        }
      }
    }
    copy_tree(case_dir_ / "before", work_dir);
    const auto files_before = snapshot(work_dir);

    struct PathMode {
      stdfs::path path;
      stdfs::perms mode;
    };
    std::vector<PathMode> modes;
    for (const std::string& line : split_lines(read_file(case_dir_ / "modes").value_or(""))) {
      if (line.empty()) continue;
      const std::size_t blank = line.find(' ');
      ASSERT_NE(blank, std::string::npos) << "a line of modes is MODE PATH: " << line;
      const auto mode = static_cast<stdfs::perms>(std::stoul(line.substr(0, blank), nullptr, 8));
      modes.push_back({work_dir / line.substr(blank + 1), mode});
    }
    const bool unprivileged = !modes.empty();
    std::string binary = binary_;
    std::string windows_launch = options.windows_launch;
    if (unprivileged) {
      // The build may stand where the unprivileged user cannot reach it.
      const stdfs::path bin = scratch / "bin";
      stdfs::create_directory(bin);
      for (std::string* program : {&binary, &windows_launch}) {
        if (program->empty()) continue;
        const stdfs::path copy = bin / stdfs::path(*program).filename();
        stdfs::copy_file(*program, copy);
        *program = copy.string();
      }
      hand_over(scratch);
      if (!options.wine.empty()) {
        ASSERT_TRUE(WineEnvironment::ready_unprivileged()) << "wineboot failed";
      }
      for (const PathMode& entry : modes) stdfs::permissions(entry.path, entry.mode);
    }

    Invocation invocation;
    invocation.words = split_lines(read_file(case_dir_ / "args").value_or(""));
    invocation.argv0 = read_file(case_dir_ / "argv0").value_or("pricetrack");
    if (!invocation.argv0.empty() && invocation.argv0.back() == '\n') invocation.argv0.pop_back();
    for (std::string entry : split_lines(read_file(case_dir_ / "env").value_or(""))) {
      if (entry.empty()) continue;
      static const std::string shim_marker = "%FAULT_SHIM%";
      for (std::size_t at; (at = entry.find(shim_marker)) != std::string::npos;) {
        ASSERT_FALSE(options.fault_shim.empty()) << "the case needs --fault-shim";
        entry.replace(at, shim_marker.size(), options.fault_shim);
      }
      invocation.environment.push_back(entry);
    }
    if (options.platform == "windows") {
      invocation.command_line = read_file(case_dir_ / "cmdline");
      if (invocation.command_line && invocation.command_line->ends_with('\n')) {
        invocation.command_line->pop_back();
      }
    }
    const RunResult run = run_tool(binary, work_dir, scratch, invocation,
                                   read_file(case_dir_ / "stdin"), windows_launch, unprivileged);
    // The suite's own user may need to read and remove what the modes closed; a path the run
    // removed or renamed is passed over.
    for (const PathMode& entry : modes) {
      std::error_code missing;
      stdfs::permissions(entry.path, stdfs::is_directory(entry.path) ? stdfs::perms::owner_all
                                                                      : stdfs::perms::owner_read |
                                                                            stdfs::perms::owner_write,
                         stdfs::perm_options::add, missing);
    }
    ASSERT_FALSE(run.timed_out) << "the tool did not end";

    const std::string folder_seen =
        options.wine.empty() ? stdfs::absolute(work_dir).string() : windows_path(work_dir);
    const std::string expected_out =
        with_folder(read_file(expected_path(case_dir_, "stdout")).value_or(""), folder_seen);
    const std::string expected_err =
        with_folder(read_file(expected_path(case_dir_, "stderr")).value_or(""), folder_seen);
    const int expected_exit = std::atoi(read_file(expected_path(case_dir_, "exit")).value_or("0").c_str());

    EXPECT_EQ(run.exit_code, expected_exit);
    EXPECT_TRUE(run.out == expected_out)
        << "standard output differs\n=== expected\n" << readable(expected_out) << "=== actual\n"
        << readable(run.out);
    EXPECT_TRUE(matches_loosely(expected_err, run.err))
        << "standard error differs\n=== expected\n" << readable(expected_err) << "=== actual\n"
        << readable(run.err);

    const stdfs::path after_dir = expected_path(case_dir_, "after");
    auto expected_files = stdfs::is_directory(after_dir) ? snapshot(after_dir) : files_before;
    if (options.platform == "windows" && after_dir == case_dir_ / "after") {
      const auto keep_lf = split_lines(read_file(case_dir_ / "keep_lf").value_or(""));
      const auto kept = [&keep_lf](const std::string& name) {
        return std::find_if(keep_lf.begin(), keep_lf.end(), [&name](const std::string& listed) {
                 return listed == "*" || listed == name;
               }) != keep_lf.end();
      };
      for (auto& [name, bytes] : expected_files) {
        const auto before = files_before.find(name);
        const bool unchanged = before != files_before.end() && before->second == bytes;
        if (!unchanged && !kept(name)) bytes = with_crlf(bytes);
      }
    }
    const auto files_after = snapshot(work_dir);
    EXPECT_TRUE(files_match(expected_files, files_after))
        << "files on disk differ\n=== expected\n" << describe_files(expected_files)
        << "=== actual\n" << describe_files(files_after);

    if (!HasFailure()) stdfs::remove_all(scratch);
  }

 private:
  std::string binary_;
  stdfs::path case_dir_;
};

bool runs_on_this_platform(const stdfs::path& case_dir) {
  const auto platforms = read_file(case_dir / "platforms");
  if (!platforms) return true;
  const auto names = split_lines(*platforms);
  return std::find(names.begin(), names.end(), options.platform) != names.end();
}

void register_cases() {
  std::vector<stdfs::path> cases;
  for (const auto& entry : stdfs::directory_iterator(options.cases)) {
    if (entry.is_directory() && runs_on_this_platform(entry.path())) cases.push_back(entry.path());
  }
  std::sort(cases.begin(), cases.end());
  for (const std::string& binary : options.binaries) {
    const std::string suite =
        (options.wine.empty() ? "Golden_" : "Wine_") + stdfs::path(binary).stem().string();
    for (const stdfs::path& case_dir : cases) {
      const std::string name = case_dir.filename().string();
      testing::RegisterTest(suite.c_str(), name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                            [binary, case_dir]() -> testing::Test* {
                              return new GoldenCase(binary, case_dir);
                            });
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--binary" && i + 1 < argc) {
      options.binaries.push_back(stdfs::absolute(argv[++i]).string());
    } else if (word == "--cases" && i + 1 < argc) {
      options.cases = argv[++i];
    } else if (word == "--launcher" && i + 1 < argc) {
      options.launcher.push_back(argv[++i]);
    } else if (word == "--root" && i + 1 < argc) {
      options.root = argv[++i];
    } else if (word == "--platform" && i + 1 < argc) {
      options.platform = argv[++i];
    } else if (word == "--wine" && i + 1 < argc) {
      options.wine = argv[++i];
    } else if (word == "--windows-launch" && i + 1 < argc) {
      options.windows_launch = stdfs::absolute(argv[++i]).string();
    } else if (word == "--fault-shim" && i + 1 < argc) {
      options.fault_shim = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: golden_tests --binary PATH --cases DIR [--root DIR] [--launcher CMD] [--platform NAME]\n"
                   "                    [--fault-shim PRELOAD_LIST]\n"
                   "       golden_tests --wine LOADER --windows-launch STARTER --binary PATH.exe [--cases DIR] [--root DIR]\n");
      return 2;
    }
  }
  if (!options.wine.empty()) {
    options.platform = "windows";
    if (options.binaries.empty() || options.windows_launch.empty()) {
      std::fprintf(stderr, "golden_tests: --wine needs --binary and --windows-launch\n");
      return 2;
    }
    std::vector<std::string> needed = options.binaries;
    needed.push_back(options.windows_launch);
    for (const std::string& path : needed) {
      if (!stdfs::exists(path)) {
        std::printf("No Windows build at \"%s\": the Wine suite is skipped\n", path.c_str());
        return 77;
      }
    }
    testing::AddGlobalTestEnvironment(new WineEnvironment);
  }
  if (options.binaries.empty()) {
    const std::string defaults = GOLDEN_DEFAULT_BINARIES;
    std::size_t start = 0;
    while (start <= defaults.size()) {
      std::size_t end = defaults.find(':', start);
      if (end == std::string::npos) end = defaults.size();
      options.binaries.push_back(defaults.substr(start, end - start));
      start = end + 1;
    }
  }
  if (options.cases.empty()) options.cases = GOLDEN_DEFAULT_CASES;
  if (options.root.empty()) options.root = GOLDEN_DEFAULT_ROOT;
  register_cases();
  return RUN_ALL_TESTS();
}
