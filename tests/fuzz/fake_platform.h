// A stand-in for the file-system layer and the console, linked into the file-list target in
// place of the real ones: names open when the target says they exist, and every open,
// close and message is recorded.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fuzz::fake {

struct Platform {
  std::function<bool(const std::string&)> exists;  // which names open
  std::size_t allowance = 0;                       // what open_file_allowance gives
  std::vector<std::string> opened;                 // every name that opened, in order
  std::set<int> open_now;
  std::size_t most_open = 0;
  std::string console;  // every message: "out: ..." or "err: ... (errno)", one per line
  int next_descriptor = 3;
};

extern Platform platform;

}  // namespace fuzz::fake
