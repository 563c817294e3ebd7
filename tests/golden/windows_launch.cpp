// Starts a Windows program with an exact command line, as a console's shell does, and returns
// its exit code. The command-line suite runs pricetrack.exe through it under Wine, whose own
// loader would put the program's full path in front and quote the words by its own rules.
//
//   golden_launch.exe PROGRAM COMMAND_LINE_FILE
//
// PROGRAM is the file to run; COMMAND_LINE_FILE holds the command line it receives, in UTF-8,
// program name included; it is handed over as wide characters, so that a name in any script
// arrives whole, as from a console's shell. The standard handles are passed on.
//
// With GOLDEN_HOLD_OPEN=NAME in its environment it first opens the file NAME of the working
// folder without sharing it, as a spreadsheet holds the list it shows, and keeps it so until the
// program has ended.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int _dowildcard = 0;

namespace {

HANDLE inheritable(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  return handle;
}

std::wstring widened(const std::string& text, UINT code_page) {
  std::wstring wide(text.size() + 1, L'\0');
  const int length = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()),
                                         wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  return wide;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr int launch_failed = 125;
  if (argc != 3) {
    std::fprintf(stderr, "usage: golden_launch PROGRAM COMMAND_LINE_FILE\n");
    return launch_failed;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "golden_launch: cannot read %s\n", argv[2]);
    return launch_failed;
  }
  std::ostringstream content;
  content << in.rdbuf();
  const std::wstring command_line = widened(content.str(), CP_UTF8);

  HANDLE held = INVALID_HANDLE_VALUE;
  if (const char* hold = std::getenv("GOLDEN_HOLD_OPEN"); hold != nullptr && *hold != '\0') {
    held = CreateFileW(widened(hold, CP_UTF8).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "golden_launch: cannot hold %s open (error %lu)\n", hold, GetLastError());
      return launch_failed;
    }
  }

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(STD_INPUT_HANDLE);
  startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = inheritable(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  const std::wstring program = widened(argv[1], CP_ACP);
  // On a busy machine Wine now and then fails a start with an internal error (1359) that a
  // start a moment later does not meet; a program that is not there fails every time.
  constexpr int attempts = 5;
  for (int attempt = 1;; ++attempt) {
    std::wstring writable = command_line;  // CreateProcessW may write into it
    if (CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
      break;
    }
    const DWORD error = GetLastError();
    if (attempt == attempts || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      std::fprintf(stderr, "golden_launch: cannot start %s (error %lu)\n", argv[1], error);
      return launch_failed;
    }
    Sleep(200 * attempt);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = launch_failed;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  return static_cast<int>(exit_code);
}
