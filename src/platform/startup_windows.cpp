#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/startup.h"

// The runtime's own expansion of wildcards is off: it would run before the tool's, by rules of
// its own, and leave no way to tell a quoted "*" from a bare one.
int _dowildcard = 0;

namespace pricetrack::startup {
namespace {

std::vector<std::string> list_folder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.emplace_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

// Names come in the ANSI code page, so their case is that code page's.
CaseTable ansi_case_table() {
  CaseTable upper = ascii_case_table();
  for (std::size_t byte = 0x80; byte < upper.size(); ++byte) {
    const char single = static_cast<char>(byte);
    char mapped = single;
    if (LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, &single, 1, &mapped, 1) == 1) {
      upper[byte] = static_cast<unsigned char>(mapped);
    }
  }
  return upper;
}

}  // namespace

std::vector<std::string> start_process(int, char**) {
  // The bytes written are those the tool means, line ends included, as on every platform; the
  // console itself is written through its own interface (console.cpp).
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return expand_command_line(GetCommandLineA(), list_folder, ansi_case_table());
}

}  // namespace pricetrack::startup
