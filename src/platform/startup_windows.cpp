#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/startup.h"
#include "platform/wide_names_windows.h"

// The runtime's own expansion of wildcards is off: it would run before the tool's, by rules of
// its own, and leave no way to tell a quoted "*" from a bare one.
int _dowildcard = 0;

namespace pricetrack::startup {
namespace {

std::vector<std::string> list_folder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide::native_path(folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(wide::to_utf8(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// The case of every script, as the file system itself ignores it.
std::string upper_case(std::string_view name) {
  std::wstring wide_name = wide::from_utf8(name);
  if (!wide_name.empty()) {
    LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wide_name.data(), static_cast<int>(wide_name.size()),
                 wide_name.data(), static_cast<int>(wide_name.size()));
  }
  return wide::to_utf8(wide_name);
}

}  // namespace

std::vector<std::string> start_process(int, char**) {
  // The bytes written are those the tool means, line ends included, as on every platform; the
  // console itself is written through its own interface (console.cpp).
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The wide command line holds every name as typed; the ANSI one would have lost what its
  // code page cannot show.
  std::vector<WordOrigin> origins;
  std::vector<std::string> words =
      expand_command_line(wide::to_utf8(GetCommandLineW()), list_folder, upper_case, &origins);
  keep_origins(std::move(origins));
  return words;
}

}  // namespace pricetrack::startup
