// File-list words through their expansion into a chain of opened files, with the file system
// stubbed: the words are the input split at NUL bytes. The chain, the names tried and the
// messages must be those of the expansion rules, worked out here on their own; no more files
// than the allowance may be open at once, and none may be closed twice or left open.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "files_functions/files_functions.h"
#include "fuzz_support.h"
#include "messages/messages.h"

namespace {

using fuzz::fake::platform;

constexpr std::string_view extension = ".tdat";
constexpr std::string_view separators = "-,;:&*/\\";
constexpr std::size_t max_words = 6;
constexpr int numbered_files = 300;

bool all_letters(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// 1.tdat to 300.tdat; short lower-case names without an extension, longer ones with it; the
// file .tdat; and a file named 7 beside 7.tdat.
bool exists(const std::string& path) {
  if (path == "7" || path == extension) return true;
  if (all_letters(path)) return path.size() <= 3;
  if (!path.ends_with(extension)) return false;
  const std::string_view stem = std::string_view(path).substr(0, path.size() - extension.size());
  if (all_letters(stem)) return stem.size() > 3;
  if (stem.empty() || stem.size() > 3 || stem[0] == '0' ||
      !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  return std::stoi(std::string(stem)) <= numbered_files;
}

struct Expected {
  std::vector<std::pair<std::string, std::string>> chain;  // name as listed, name that opened
  std::string console;
  int status = 0;
};

// Opens one name with its fallback; false after reporting that neither opened.
bool open_name(Expected& expected, const std::string& name) {
  for (const std::string& path : {name, name + std::string(extension)}) {
    if (exists(path)) {
      expected.chain.emplace_back(name, path);
      return true;
    }
  }
  const std::string format(pricetrack::msg::open_failed);
  std::string message = format.substr(0, format.find("%s")) + name;
  const std::size_t after_first = format.find("%s") + 2;
  message += format.substr(after_first, format.find("%s", after_first) - after_first) + name;
  expected.console += "err: " + message + " (" + std::to_string(ENOENT) + ")\n";
  expected.status = 1;
  return false;
}

// False when the word ends the expansion.
bool expand_word(Expected& expected, const std::string& word) {
  if (word.find_first_of(separators) == std::string::npos) return open_name(expected, word);
  std::size_t start = 0;
  for (;;) {
    std::size_t end = word.find_first_of(separators, start);
    if (end == std::string::npos) end = word.size();
    const std::string piece = word.substr(start, end - start);
    if (end == word.size()) return open_name(expected, piece);
    if (word[end] != '-') {
      if (!open_name(expected, piece)) return false;
      start = end + 1;
      continue;
    }
    std::size_t second_end = word.find_first_of(separators, end + 1);
    if (second_end == std::string::npos) second_end = word.size();
    if (second_end < word.size() && word[second_end] == '-') {
      const std::string format(pricetrack::msg::bad_range);
      const std::size_t place = format.find("%s");
      expected.console += "out: " + format.substr(0, place) + word + format.substr(place + 2) + "\n";
      expected.status = 1;
      return false;
    }
    const std::string second = word.substr(end + 1, second_end - end - 1);
    const std::int64_t first_number = fuzz::leading_number(piece);
    const std::int64_t second_number = fuzz::leading_number(second);
    if (first_number > 0 && second_number > 0) {
      for (std::int64_t n = std::min(first_number, second_number); n <= std::max(first_number, second_number); ++n) {
        if (!open_name(expected, std::to_string(n))) return false;
      }
    } else if (!open_name(expected, piece) || !open_name(expected, second)) {
      return false;
    }
    if (second_end == word.size()) return true;
    start = second_end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> argv = {"pricetrack", "-a"};
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (argv.size() - 2 < max_words) {
    const std::size_t end = input.find('\0');
    argv.emplace_back(input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  const int quantity = static_cast<int>(argv.size() - 2);

  Expected expected;
  for (int i = 0; i < quantity && expand_word(expected, argv[static_cast<std::size_t>(i) + 2]); ++i) {
  }

  platform = {};
  platform.exists = exists;
  platform.allowance = 1 + size % 4;
  {
    pricetrack::FileChain chain;
    const int status = pricetrack::exit_value(pricetrack::open_files(argv, extension, quantity, chain));
    if (status != expected.status) fuzz::fail("open_files gave " + std::to_string(status));
    if (platform.console != expected.console) fuzz::fail("other messages:\n" + platform.console);
    if (status == 0) {
      if (chain.size() != expected.chain.size()) fuzz::fail("a chain of another length");
      for (std::size_t i = 0; i < chain.size(); ++i) {
        if (chain[i].name != expected.chain[i].first || chain[i].path != expected.chain[i].second) {
          fuzz::fail("chain entry " + std::to_string(i) + " is " + chain[i].path);
        }
      }
    } else if (!platform.open_now.empty()) {
      fuzz::fail("a failed expansion left files open");
    }
    if (platform.most_open > platform.allowance + 1) fuzz::fail("more files open at once than allowed");
    pricetrack::close_files(chain);
  }
  if (!platform.open_now.empty()) fuzz::fail("files left open after the chain was closed");
  return 0;
}
