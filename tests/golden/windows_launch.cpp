// Starts a Windows program with an exact command line, as a console's shell does, and returns
// its exit code. The command-line suite runs pricetrack.exe through it under Wine, whose own
// loader would put the program's full path in front and quote the words by its own rules.
//
//   golden_launch.exe PROGRAM COMMAND_LINE_FILE
//
// PROGRAM is the file to run; COMMAND_LINE_FILE holds the command line it receives, byte for
// byte (ANSI code page), program name included. The standard handles are passed on.
#include <windows.h>

#include <cstdio>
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
  std::string command_line = content.str();  // CreateProcessA may write into it

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(STD_INPUT_HANDLE);
  startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = inheritable(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(argv[1], command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "golden_launch: cannot start %s (error %lu)\n", argv[1], GetLastError());
    return launch_failed;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = launch_failed;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(exit_code);
}
