#include "platform/startup.h"

#include <algorithm>
#include <cstddef>

namespace pricetrack::startup {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_wildcard(char c) { return c == '*' || c == '?'; }

bool is_folder_end(char c) { return c == '\\' || c == '/' || c == ':'; }

// Byte order of the upper-case forms; names that differ only in case keep a fixed order.
bool sorts_before(const std::string& left, const std::string& right, const CaseTable& upper) {
  const std::size_t common = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char l = upper[static_cast<unsigned char>(left[i])];
    const unsigned char r = upper[static_cast<unsigned char>(right[i])];
    if (l != r) return l < r;
  }
  if (left.size() != right.size()) return left.size() < right.size();
  return left < right;
}

void expand_word(const std::string& pattern, const ListFolder& list_folder,
                 const CaseTable& upper, std::vector<std::string>& argv) {
  std::size_t name_start = pattern.size();
  while (name_start > 0 && !is_folder_end(pattern[name_start - 1])) --name_start;
  const std::string folder = pattern.substr(0, name_start);
  const std::string_view name_pattern = std::string_view(pattern).substr(name_start);

  std::vector<std::string> matches;
  for (const std::string& name : list_folder(folder)) {
    if (name == "." || name == "..") continue;
    if (name_matches(name_pattern, name, upper)) matches.push_back(folder + name);
  }
  if (matches.empty()) {
    argv.push_back(pattern);
    return;
  }
  std::sort(matches.begin(), matches.end(),
            [&upper](const std::string& l, const std::string& r) { return sorts_before(l, r, upper); });
  argv.insert(argv.end(), matches.begin(), matches.end());
}

}  // namespace

std::vector<CommandWord> split_command_line(std::string_view line) {
  std::vector<CommandWord> words;
  std::size_t i = 0;

  CommandWord program;
  for (bool quoted = false; i < line.size(); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && is_blank(line[i])) {
      break;
    } else {
      program.text.push_back(line[i]);
    }
  }
  words.push_back(std::move(program));

  for (;;) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) break;
    CommandWord word;
    bool quoted = false;
    while (i < line.size()) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        word.text.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          word.text.push_back('"');
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          word.text.push_back('"');
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
        continue;
      }
      word.text.append(backslashes, '\\');
      if (i >= line.size() || (!quoted && is_blank(line[i]))) break;
      if (!quoted && is_wildcard(line[i])) word.has_wildcard = true;
      word.text.push_back(line[i++]);
    }
    words.push_back(std::move(word));
  }
  return words;
}

CaseTable ascii_case_table() {
  CaseTable upper{};
  for (std::size_t byte = 0; byte < upper.size(); ++byte) {
    upper[byte] = static_cast<unsigned char>(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
  }
  return upper;
}

bool name_matches(std::string_view pattern, std::string_view name, const CaseTable& upper) {
  // Greedy matching with one point to come back to: the last "*" and where its run ended.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || upper[static_cast<unsigned char>(pattern[p])] ==
                                         upper[static_cast<unsigned char>(name[n])])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> expand_command_line(std::string_view command_line,
                                             const ListFolder& list_folder,
                                             const CaseTable& upper) {
  std::vector<std::string> argv;
  for (CommandWord& word : split_command_line(command_line)) {
    if (word.has_wildcard && !argv.empty()) {
      expand_word(word.text, list_folder, upper, argv);
    } else {
      argv.push_back(std::move(word.text));
    }
  }
  return argv;
}

}  // namespace pricetrack::startup
