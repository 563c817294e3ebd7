// The tool's console output seen through a real pseudo-terminal and through a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "messages/messages.h"
#include "support/test_support.h"

namespace pricetrack {
namespace {

struct Captured {
  std::string bytes;
  int exit_code = -1;
};

// Runs the tool with standard output and error on a terminal (or on a pipe) under `locale`.
Captured run_tool(const std::vector<std::string>& words, const std::string& locale, bool terminal) {
  int reader = -1;
  int writer = -1;
  if (terminal) {
    reader = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(reader, 0);
    EXPECT_EQ(grantpt(reader), 0);
    EXPECT_EQ(unlockpt(reader), 0);
    writer = open(ptsname(reader), O_RDWR | O_NOCTTY);
    termios raw;
    tcgetattr(writer, &raw);
    cfmakeraw(&raw);  // no CR added before LF
    tcsetattr(writer, TCSANOW, &raw);
  } else {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    reader = ends[0];
    writer = ends[1];
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(writer, STDOUT_FILENO);
    dup2(writer, STDERR_FILENO);
    const int null_input = open("/dev/null", O_RDONLY);
    dup2(null_input, STDIN_FILENO);
    setenv("LC_ALL", locale.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>("pricetrack")};
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(PRICETRACK_BINARY, argv.data());
    _exit(127);
  }
  close(writer);
  Captured captured;
  char block[4096];
  for (;;) {
    const ssize_t count = read(reader, block, sizeof block);
    if (count <= 0) break;  // a terminal reports EIO once the last writer has gone
    captured.bytes.append(block, static_cast<std::size_t>(count));
  }
  close(reader);
  int status = 0;
  waitpid(child, &status, 0);
  captured.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return captured;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ConsoleTerminal, UsageIsShownInUtf8OnAUtf8Terminal) {
  const Captured shown = run_tool({"-h"}, "C.UTF-8", true);
  EXPECT_EQ(shown.exit_code, 0);
  EXPECT_TRUE(contains(shown.bytes, "Использование:")) << shown.bytes;
  EXPECT_TRUE(contains(shown.bytes, "[-o ФАЙЛ|--open ФАЙЛ]"));
  EXPECT_FALSE(contains(shown.bytes, std::string(msg::usage_open)));
}

TEST(ConsoleTerminal, APipeGetsCp866AndAnAsciiTerminalUtf8) {
  std::string usage_cp866 = std::string(msg::usage_heading) + "pricetrack";
  EXPECT_EQ(run_tool({"-h"}, "C.UTF-8", false).bytes.substr(0, usage_cp866.size()), usage_cp866);
  // A C locale says nothing of the terminal, and terminals today show UTF-8.
  EXPECT_TRUE(contains(run_tool({"-h"}, "C", true).bytes, "\n  Использование: \n\npricetrack"));
}

TEST(ConsoleTerminal, WordsAndSystemTextsAreWrittenUnchanged) {
  testing_support::ScratchDir scratch;
  // A name in CP1251 stays CP1251 between converted texts.
  const std::string word = "\xCF\xF0\xE0\xE9\xF1.csv";
  const Captured shown = run_tool({"-o", word}, "C.UTF-8", true);
  EXPECT_EQ(shown.exit_code, 1);
  EXPECT_TRUE(contains(shown.bytes, "Обработка файла \"" + word + "\"...\n")) << shown.bytes;
  EXPECT_TRUE(contains(shown.bytes, "Возникла проблема при открытии файла \"" + word + "\"\n " + word + ": "));
  EXPECT_TRUE(contains(shown.bytes, "Переход к следующему файлу...\n"));
}

TEST(ConsoleTerminal, HelpFileIsShownInUtf8) {
  testing_support::ScratchDir scratch;
  testing_support::write_file("help.txt", std::string(cp866("Справка\n")));
  const Captured shown = run_tool({"--help"}, "C.UTF-8", true);
  EXPECT_TRUE(contains(shown.bytes, "\n\nСправка\n")) << shown.bytes;
}

}  // namespace
}  // namespace pricetrack
