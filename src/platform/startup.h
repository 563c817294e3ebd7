// Process start-up: the argument vector the command line works on. On Windows the tool splits
// its own command line and expands its wildcards, as programs built for that platform have
// always had it done for them; elsewhere the vector is the one the system hands to `main`.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pricetrack::startup {

// Readies the standard streams and returns the argument vector, element 0 the program's name.
// On Windows every word is UTF-8, whatever the code pages of the system.
std::vector<std::string> start_process(int argc, char** argv);

// The rest works on plain strings so that it can be tested on any platform.

// One word of a command line after quotes and backslashes have been resolved.
struct CommandWord {
  std::string text;
  bool has_wildcard = false;  // a "*" or "?" that stood outside double quotes
};

// Splits a command line as the platform's C runtime does: blanks separate words, double quotes
// group, 2n backslashes before a quote give n backslashes and a grouping quote, 2n+1 give n and
// a literal quote, `""` inside quotes gives a literal quote. The program name (element 0) ends
// at the first blank outside quotes; its quotes are dropped and its backslashes kept.
std::vector<CommandWord> split_command_line(std::string_view command_line);

// The upper-case form of a name, for matching and sorting names without regard to case.
using UpperCase = std::function<std::string(std::string_view name)>;
std::string ascii_upper_case(std::string_view name);

// True when `name` matches `pattern`, where "*" stands for any run of characters and "?" for
// one; both are UTF-8, so that "?" stands for a whole letter of any script.
bool name_matches(std::string_view pattern, std::string_view name, const UpperCase& upper);

// Every name in a folder ("" is the working folder; otherwise it ends with its separator).
// An empty list when the folder cannot be read.
using ListFolder = std::function<std::vector<std::string>(const std::string& folder)>;

// How the start-up came by one word of the argument vector.
struct WordOrigin {
  std::string pattern;      // the word with wildcards it came from; empty: the word as typed
  std::size_t matches = 0;  // the names that pattern gave; 0: it matched none and stayed as it was
};

// The origin of element `index` of the vector `start_process` returned; typed as it is for an
// element that no wildcard made, and on every platform whose system expands them itself.
const WordOrigin& word_origin(std::size_t index);

// The argument vector of `command_line`: each word with a wildcard outside quotes becomes the
// names that match it in its folder (the part up to the last "\", "/" or ":"), each with that
// folder in front, sorted without regard to case; "." and ".." never match; a word that matches
// nothing stays as it is.
// Keeps the origins of the process's argument vector for `word_origin` (start-up only).
void keep_origins(std::vector<WordOrigin>&& origins);

// `origins`, when given, receives the origin of each element.
std::vector<std::string> expand_command_line(std::string_view command_line,
                                             const ListFolder& list_folder,
                                             const UpperCase& upper,
                                             std::vector<WordOrigin>* origins = nullptr);

}  // namespace pricetrack::startup
