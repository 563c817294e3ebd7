/*
 * Turns a command line into an argument vector, with quotes and backslashes resolved and wildcards
 * replaced by the names they match. `expand_command_line` has the line split into words, and
 * `expand_word` lists the folder of each word marked as a wildcard and matches its names in upper
 * case. Listing and upper-casing are passed in by the caller. Beside the arguments runs a list of
 * origins with the same indexes; once `keep_origins` has stored it, `word_origin` looks arguments
 * up there.
 */
#include "platform/startup.h"

#include <algorithm>
#include <cstddef>

namespace pricetrack::startup {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_wildcard(char c) { return c == '*' || c == '?'; }

// The colon counts too, so `C:*.csv` splits into the folder `C:` and the pattern `*.csv`.
bool is_folder_end(char c) { return c == '\\' || c == '/' || c == ':'; }

// The length of the UTF-8 character that starts at `text[at]`; a stray continuation byte
// counts as a character of its own.
std::size_t character_length(std::string_view text, std::size_t at) {
  std::size_t length = 1;
  // Bytes of the form 10xxxxxx continue a character: `é`, C3 A9, has length 2.
  while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

// A name found for a pattern, with the form it is matched and sorted by.
struct Match {
  std::string upper;
  std::string name;
};

// Byte order of the upper-case forms; names that differ only in case keep a fixed order.
bool sorts_before(const Match& left, const Match& right) {
  // `std::sort` may reorder equal elements, so the spelling decides between `A.txt` and `a.txt`:
  // the capital comes first.
  if (left.upper != right.upper) return left.upper < right.upper;
  return left.name < right.name;
}

// "*" any run of characters, "?" one; the two texts are compared as they are.
bool matches_exactly(std::string_view pattern, std::string_view name) {
  // Greedy matching with one point to come back to: the last "*" and where its run ended.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += character_length(name, n);
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // The last "*" takes one character more and matching resumes after it. For `A*C` and
      // `ABCBC`, the first C leaves `BC` over, so the "*" grows from `B` to `BCB` and the last C
      // fits.
      p = star + 1;
      star_name += character_length(name, star_name);
      n = star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Only the part after the last folder end is a pattern: `data\*.csv` lists `data\` and matches
// `*.CSV`. The folder is put back as typed before each name found.
void expand_word(const std::string& pattern, const ListFolder& list_folder,
                 const UpperCase& upper, std::vector<std::string>& argv,
                 std::vector<WordOrigin>& origins) {
  std::size_t name_start = pattern.size();
  while (name_start > 0 && !is_folder_end(pattern[name_start - 1])) --name_start;
  const std::string folder = pattern.substr(0, name_start);
  const std::string name_pattern = upper(std::string_view(pattern).substr(name_start));

  std::vector<Match> matches;
  for (std::string& name : list_folder(folder)) {
    // A pattern such as `*` would else pass the folder itself and its parent as arguments.
    if (name == "." || name == "..") continue;
    std::string name_upper = upper(name);
    if (matches_exactly(name_pattern, name_upper)) matches.push_back({std::move(name_upper), std::move(name)});
  }
  if (matches.empty()) {
    // A pattern without a match stays as an argument, with a count of 0 in its origin.
    argv.push_back(pattern);
    origins.push_back({pattern, 0});
    return;
  }
  std::sort(matches.begin(), matches.end(), sorts_before);
  for (const Match& match : matches) {
    argv.push_back(folder + match.name);
    // Each name carries the count of the whole pattern: three matches give three origins with 3.
    origins.push_back({pattern, matches.size()});
  }
}

// The origins of the process's own argument vector, kept from its start-up.
std::vector<WordOrigin>& process_origins() {
  static std::vector<WordOrigin> origins;
  return origins;
}

}  // namespace

std::vector<CommandWord> split_command_line(std::string_view line) {
  std::vector<CommandWord> words;
  std::size_t i = 0;

  CommandWord program;
  // In the program's name a backslash is plain text and a quote only switches quoting, so `"C:\My
  // Tools\t.exe"` gives the path without its quotes. This word is added even for an empty line.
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
      // A run of backslashes is counted first, because its meaning depends on whether a quote
      // follows.
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        // Before a quote each pair gives one backslash, and an odd one left over makes the quote
        // text: three and a quote give `\"`.
        word.text.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          word.text.push_back('"');
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          // Inside quotes a doubled quote is one quote of text, and quoting goes on: `"a""b"`
          // gives `a"b`.
          word.text.push_back('"');
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
        continue;
      }
      // Without a quote after them all backslashes are text; added before the break, they also
      // survive at a word's end.
      word.text.append(backslashes, '\\');
      if (i >= line.size() || (!quoted && is_blank(line[i]))) break;
      // A quoted wildcard doesn't mark the word, so `"*.csv"` is passed on as typed.
      if (!quoted && is_wildcard(line[i])) word.has_wildcard = true;
      word.text.push_back(line[i++]);
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::string ascii_upper_case(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    // Bytes of multi-byte UTF-8 characters lie outside a to z and stay unchanged.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool name_matches(std::string_view pattern, std::string_view name, const UpperCase& upper) {
  // The whole name must match: `*.csv` doesn't take `a.csv.bak`.
  return matches_exactly(upper(pattern), upper(name));
}

std::vector<std::string> expand_command_line(std::string_view command_line,
                                             const ListFolder& list_folder,
                                             const UpperCase& upper,
                                             std::vector<WordOrigin>* origins) {
  std::vector<std::string> argv;
  std::vector<WordOrigin> word_origins;
  for (CommandWord& word : split_command_line(command_line)) {
    // `argv` is empty only at the program's name, which is never expanded.
    if (word.has_wildcard && !argv.empty()) {
      expand_word(word.text, list_folder, upper, argv, word_origins);
    } else {
      argv.push_back(std::move(word.text));
      // A default origin keeps both lists in step for a word taken as typed.
      word_origins.emplace_back();
    }
  }
  if (origins != nullptr) *origins = std::move(word_origins);
  return argv;
}

const WordOrigin& word_origin(std::size_t index) {
  static const WordOrigin typed;
  const std::vector<WordOrigin>& origins = process_origins();
  // An index past the kept origins, or any index before they are kept, counts as typed.
  return index < origins.size() ? origins[index] : typed;
}

// Replaces the whole list, so references that `word_origin` gave into the old one end here.
void keep_origins(std::vector<WordOrigin>&& origins) { process_origins() = std::move(origins); }

}  // namespace pricetrack::startup
