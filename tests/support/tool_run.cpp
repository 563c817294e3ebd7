/*
 * Starts the tool as a child process and collects what it writes. run_tool prepares the
 * environment, arguments and streams, puts the whole input in place, forks, reads the outputs to
 * their end and only then waits for the exit status. The environment points the child at the
 * locale folder that test_locales builds once per process. in_charset stands apart and converts
 * text with iconv.
 */
#include "support/tool_run.h"

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace pricetrack::testing_support {
namespace {

void check(bool done, const char* what) {
  if (!done) throw std::runtime_error(std::string(what) + " failed");
}

std::vector<std::string> environment_of(const ToolRun& run) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (text.starts_with("LC_") || text.starts_with("LANG=") || text.starts_with("LANGUAGE=") ||
        text.starts_with("LOCPATH=") || text.starts_with("PRICETRACK_CHARSET=")) {
      continue;
    }
    environment.emplace_back(text);
  }
  if (!test_locales().empty()) environment.push_back("LOCPATH=" + test_locales());
  environment.insert(environment.end(), run.environment.begin(), run.environment.end());
  return environment;
}

// The child's end of one stream and, for a pipe the test reads, the test's end.
struct StreamEnds {
  // -1 stands for no descriptor; a parent end of -1 gives run_tool nothing to read.
  int child = -1;
  int parent = -1;
};

StreamEnds open_sink(Sink sink) {
  StreamEnds ends;
  if (sink == Sink::full_device) {
    // Writes to this device fail with ENOSPC, as on a full disk.
    ends.child = open("/dev/full", O_WRONLY);
    check(ends.child >= 0, "open /dev/full");
    return ends;
  }
  int pipe_ends[2];
  check(pipe(pipe_ends) == 0, "pipe");
  ends.child = pipe_ends[1];
  if (sink == Sink::closed_pipe) {
    close(pipe_ends[0]);  // before the tool starts: its first write meets a pipe nobody reads
  } else {
    ends.parent = pipe_ends[0];
  }
  return ends;
}

// Reads every open descriptor of `sources` to its end, into the matching text.
void drain(std::vector<std::pair<int, std::string*>> sources) {
  // All streams are polled together: reading one to its end first could leave the tool blocked on
  // another that has filled up.
  while (!sources.empty()) {
    std::vector<pollfd> waiting;
    for (const auto& source : sources) waiting.push_back({source.first, POLLIN, 0});
    if (poll(waiting.data(), waiting.size(), -1) < 0) {
      if (errno == EINTR) continue;
      check(false, "poll");
    }
    // Runs backwards, so that erasing a finished source leaves the lower indexes of both vectors
    // matching.
    for (std::size_t i = waiting.size(); i-- > 0;) {
      // A hang-up may arrive without readable data; the read below then returns 0 or an error and
      // closes the source.
      if (waiting[i].revents == 0) continue;
      char block[4096];
      const ssize_t count = read(sources[i].first, block, sizeof block);
      if (count > 0) {
        sources[i].second->append(block, static_cast<std::size_t>(count));
      } else {  // the end, or EIO from a terminal once the last writer has gone
        close(sources[i].first);
        sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
}

}  // namespace

ToolResult run_tool(const ToolRun& run) {
  std::vector<std::string> environment = environment_of(run);
  std::vector<char*> envp;
  // These pointers lead into the strings, so the vector must not change until the child has called
  // execve; the same holds for the argument words.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = {"pricetrack"};
  words.insert(words.end(), run.words.begin(), run.words.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int child_in = -1;
  StreamEnds out;
  StreamEnds err;
  int terminal = -1;
  if (run.terminal) {
    terminal = posix_openpt(O_RDWR | O_NOCTTY);
    check(terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0, "posix_openpt");
    const int user_side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    check(user_side >= 0, "open the terminal");
    termios raw;
    tcgetattr(user_side, &raw);
    cfmakeraw(&raw);  // no echo, no CR added before LF: the bytes shown are the tool's own
    // Raw mode has to be set before the input is typed, or the terminal would echo it into the
    // captured output and act on control characters.
    tcsetattr(user_side, TCSANOW, &raw);
    check(write(terminal, run.input.data(), run.input.size()) == static_cast<ssize_t>(run.input.size()),
          "typing");
    child_in = user_side;
    out = run.out_off_terminal ? open_sink(Sink::pipe) : StreamEnds{user_side, -1};
    err = run.err_off_terminal ? open_sink(Sink::pipe) : StreamEnds{user_side, -1};
  } else {
    int input[2];
    check(pipe(input) == 0, "pipe");
    // Nobody reads yet, so the input must fit into the pipe's buffer for this write to return.
    check(write(input[1], run.input.data(), run.input.size()) == static_cast<ssize_t>(run.input.size()),
          "writing the input");
    // With the only write end closed before the fork, the tool meets end of input after the last
    // byte.
    close(input[1]);
    child_in = input[0];
    out = open_sink(run.out);
    err = open_sink(run.err);
  }

  const pid_t child = fork();
  check(child >= 0, "fork");
  if (child == 0) {
    dup2(child_in, STDIN_FILENO);
    dup2(out.child, STDOUT_FILENO);
    dup2(err.child, STDERR_FILENO);
    // Once copied to 0, 1 and 2 the originals are closed. The comparison spares the standard
    // streams themselves and skips ends that are -1.
    for (const int descriptor : {child_in, out.child, err.child, out.parent, err.parent, terminal}) {
      if (descriptor > STDERR_FILENO) close(descriptor);
    }
    execve(PRICETRACK_BINARY, argv.data(), envp.data());
    // Reached only when execve fails; _exit leaves the parent's copied stdio buffers unflushed and
    // its exit handlers unrun.
    _exit(127);
  }
  // The parent must give up its copies of the child's ends, or drain would wait forever for an
  // end. On a terminal the streams can share one descriptor, which is closed just once.
  close(child_in);
  if (out.child != child_in) close(out.child);
  if (err.child != child_in) close(err.child);

  ToolResult result;
  std::vector<std::pair<int, std::string*>> sources;
  if (terminal >= 0) sources.emplace_back(terminal, &result.out);
  if (out.parent >= 0) sources.emplace_back(out.parent, run.terminal ? &result.off_terminal_out : &result.out);
  if (err.parent >= 0) sources.emplace_back(err.parent, run.terminal ? &result.off_terminal_err : &result.err);
  drain(std::move(sources));
  int status = 0;
  // Waiting comes after draining, since a tool blocked on a full pipe would never exit.
  waitpid(child, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

const std::string& test_locales() {
  static const std::string folder = [] {
    const std::filesystem::path made = PRICETRACK_TEST_LOCALES;
    std::filesystem::create_directories(made);
    for (const char* charset : {"KOI8-R", "CP1251", "ISO-8859-5", "UTF-8"}) {
      const std::filesystem::path locale = made / (std::string("ru_RU.") + charset);
      // Locales left by an earlier run are used again.
      if (std::filesystem::exists(locale)) continue;
      // Made aside and moved into place whole, so that tests running at once never see half a
      // locale.
      std::string aside = (made / "making-XXXXXX").string();
      if (mkdtemp(aside.data()) == nullptr) return std::string();
      const std::string command = "localedef -i ru_RU -f " + std::string(charset) + " '" + aside +
                                  "/locale' >/dev/null 2>&1";
      const int status = std::system(command.c_str());
      std::error_code ignored;
      // A non-zero status alone is no failure: localedef may complain and still write the locale,
      // so the presence of LC_CTYPE decides. One locale that cannot be made gives up the whole
      // set, and environment_of then sets no LOCPATH.
      if (status != 0 && !std::filesystem::exists(aside + "/locale/LC_CTYPE")) {
        std::filesystem::remove_all(aside, ignored);
        return std::string();
      }
      std::filesystem::rename(aside + "/locale", locale, ignored);  // another test may have won
      std::filesystem::remove_all(aside, ignored);
    }
    return made.string();
  }();
  return folder;
}

std::string in_charset(std::string_view utf8, const char* charset) {
  const iconv_t converter = iconv_open(charset, "UTF-8");
  check(converter != reinterpret_cast<iconv_t>(-1), "iconv_open");
  // Room for four bytes per input byte, plus some for a byte order mark or shift sequence; the
  // unused tail is cut off at the end.
  std::string converted(utf8.size() * 4 + 16, '\0');
  char* input = const_cast<char*>(utf8.data());
  std::size_t input_left = utf8.size();
  char* output = converted.data();
  std::size_t output_left = converted.size();
  const std::size_t done = iconv(converter, &input, &input_left, &output, &output_left);
  iconv_close(converter);
  // Checked after the converter is closed, so that the exception does not leak it.
  check(done != static_cast<std::size_t>(-1), "iconv");
  converted.resize(converted.size() - output_left);
  return converted;
}

}  // namespace pricetrack::testing_support
