// Expansion of file-list arguments: a word is cut into pieces at any of the separators, and a
// piece followed by a dash is the first bound of a range or of a pair of names.
#include <algorithm>
#include <cstdint>

#include "files_functions/files_functions.h"
#include "keyed_files/keyed_files.h"
#include "messages/messages.h"
#include "platform/console.h"
#include "platform/startup.h"

namespace pricetrack {
namespace {

constexpr std::string_view piece_separators = "-,;:&*/\\";

// Opening state shared by every name of one file list.
struct ListOpening {
  FileChain& chain;
  std::string_view extension;
  std::size_t open_allowance;  // inputs beyond it are closed again until they are read
  std::size_t held_open = 0;
};

ExitCode open_name(ListOpening& opening, const std::string& name) {
  ChainedInput file;
  if (const ExitCode status = open_file(file, name, opening.extension); status != ExitCode::ok) {
    return status;
  }
  if (opening.held_open < opening.open_allowance) {
    ++opening.held_open;
  } else {
    fs::close_file(file.input);
  }
  next_file(opening.chain, std::move(file));
  return ExitCode::ok;
}

ExitCode open_word(ListOpening& opening, const std::string& word, const startup::WordOrigin& origin) {
  // A name that a wildcard gave is a file's own name, dashes and commas included; a pattern
  // that gave none is opened as it is, so that the report names the pattern.
  if (!origin.pattern.empty()) return open_name(opening, word);
  if (word.find_first_of(piece_separators) == std::string::npos) return open_name(opening, word);

  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(word.find_first_of(piece_separators, start), word.size());
    const std::string piece = word.substr(start, end - start);
    if (end == word.size() || word[end] != '-') {
      if (const ExitCode status = open_name(opening, piece); status != ExitCode::ok) return status;
      if (end == word.size()) return ExitCode::ok;
      start = end + 1;
      continue;
    }

    const std::size_t second_start = end + 1;
    const std::size_t second_end =
        std::min(word.find_first_of(piece_separators, second_start), word.size());
    if (second_end < word.size() && word[second_end] == '-') {
      console::print(console::Stream::out, msg::bad_range, {word});
      return ExitCode::bad_input;
    }
    const std::string second = word.substr(second_start, second_end - second_start);
    const std::int64_t first_number = leading_number(piece);
    const std::int64_t second_number = leading_number(second);
    if (first_number > 0 && second_number > 0) {
      for (std::int64_t number = std::min(first_number, second_number),
                        last = std::max(first_number, second_number);
           number <= last; ++number) {
        if (const ExitCode status = open_name(opening, std::to_string(number)); status != ExitCode::ok) {
          return status;
        }
      }
    } else {
      if (const ExitCode status = open_name(opening, piece); status != ExitCode::ok) return status;
      if (const ExitCode status = open_name(opening, second); status != ExitCode::ok) return status;
    }
    if (second_end == word.size()) return ExitCode::ok;
    start = second_end + 1;
  }
}

}  // namespace

ExitCode open_files(std::span<const std::string> raw_files, std::string_view extension, int quantity,
                    FileChain& chain) {
  ListOpening opening{chain, extension, fs::open_file_allowance()};
  ExitCode status = ExitCode::ok;
  for (int i = 0; i < quantity && status == ExitCode::ok; ++i) {
    const std::size_t index = static_cast<std::size_t>(i) + 2;
    status = open_word(opening, raw_files[index], startup::word_origin(index));
  }
  if (status != ExitCode::ok) close_files(chain);
  return status;
}

}  // namespace pricetrack
