/*
 * After a failed open, the wanted name is split into folder and file name, and the folder's names
 * are compared with it character by character, as given and with the extension added. A name close
 * enough becomes a guess with a distance; sorting puts the nearest first, and up to three are
 * printed with the folder back in front.
 */
#include "files_functions/near_names.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "messages/messages.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace pricetrack {
namespace {

constexpr std::size_t most_names = 3;
constexpr std::size_t most_slips = 2;
constexpr std::size_t characters_per_slip = 3;

// A name as characters: a UTF-8 letter is one, whatever its bytes; ASCII letters in upper case.
std::vector<std::string> characters_of(std::string_view name) {
  std::vector<std::string> characters;
  for (std::size_t at = 0; at < name.size();) {
    std::size_t length = 1;
    // Bytes of the form 10xxxxxx belong to the character before them. A stray one at the start
    // still counts as a character, so the outer loop moves on with any input.
    while (at + length < name.size() && (static_cast<unsigned char>(name[at + length]) & 0xC0) == 0x80) {
      ++length;
    }
    std::string character(name.substr(at, length));
    if (length == 1 && character[0] >= 'a' && character[0] <= 'z') {
      character[0] = static_cast<char>(character[0] - 'a' + 'A');
    }
    characters.push_back(std::move(character));
    at += length;
  }
  return characters;
}

// Edits that turn one into the other: a character replaced, added or removed, or two
// neighbours swapped.
std::size_t slips_between(const std::vector<std::string>& from, const std::vector<std::string>& to) {
  // cost[i][j] is the fewest edits between the first i characters of `from` and the first j of
  // `to`; the last cell holds the answer.
  std::vector<std::vector<std::size_t>> cost(from.size() + 1, std::vector<std::size_t>(to.size() + 1));
  for (std::size_t i = 0; i <= from.size(); ++i) cost[i][0] = i;
  for (std::size_t j = 0; j <= to.size(); ++j) cost[0][j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t replaced = cost[i - 1][j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1);
      cost[i][j] = std::min({replaced, cost[i - 1][j] + 1, cost[i][j - 1] + 1});
      // Swapped neighbours cost one edit instead of two replacements: "PRIEC" is 1 away from
      // "PRICE".
      if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
        cost[i][j] = std::min(cost[i][j], cost[i - 2][j - 2] + 1);
      }
    }
  }
  return cost[from.size()][to.size()];
}

bool is_number(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Guess {
  std::size_t distance;  // 0 another case, 1 the extension added, 2 and up a slip and 2
  std::string name;
};

}  // namespace

std::vector<std::string> near_names(std::string_view wanted, std::string_view extension,
                                    const std::vector<std::string>& names) {
  const std::vector<std::string> plain = characters_of(wanted);
  const std::vector<std::string> extended = characters_of(std::string(wanted) + std::string(extension));
  // The division rounds down: a name of up to 2 characters allows no slip, 3 to 5 allow one, 6 or
  // more two. A name of digits alone allows none.
  const std::size_t slips_allowed =
      is_number(wanted) ? 0 : std::min(most_slips, plain.size() / characters_per_slip);

  std::vector<Guess> guesses;
  for (const std::string& name : names) {
    if (name == wanted) continue;  // it is there: it failed for some other reason
    const std::vector<std::string> candidate = characters_of(name);
    if (candidate == plain) {
      guesses.push_back({0, name});
    } else if (!extension.empty() && candidate == extended) {
      guesses.push_back({1, name});
    } else if (slips_allowed > 0) {
      // Without an extension the second comparison would repeat the first, so 3 stands in for it,
      // more than is ever allowed.
      const std::size_t slips = std::min(slips_between(plain, candidate),
                                         extension.empty() ? most_slips + 1 : slips_between(extended, candidate));
      // The added 1 ranks a slip behind a missing extension: one slip gives 2, two give 3.
      if (slips <= slips_allowed) guesses.push_back({slips + 1, name});
    }
  }
  std::sort(guesses.begin(), guesses.end(), [](const Guess& left, const Guess& right) {
    // Equal distances go by name, so the choice of three does not depend on the order of `names`.
    return left.distance != right.distance ? left.distance < right.distance : left.name < right.name;
  });
  std::vector<std::string> nearest;
  for (std::size_t i = 0; i < guesses.size() && i < most_names; ++i) nearest.push_back(guesses[i].name);
  return nearest;
}

void print_near_names(const std::string& wanted, std::string_view extension, int error) {
  if (error != ENOENT) return;
  try {
    std::size_t name_start = wanted.size();
    // Stops just after the last separator; without one, the folder is empty and the whole text is
    // the file name.
    while (name_start > 0 && fs::folder_separators.find(wanted[name_start - 1]) == std::string_view::npos) {
      --name_start;
    }
    const std::string folder = wanted.substr(0, name_start);
    const std::vector<std::string> nearest =
        near_names(std::string_view(wanted).substr(name_start), extension, fs::file_names(folder));
    if (nearest.empty()) return;
    std::string listed;
    for (const std::string& name : nearest) {
      if (!listed.empty()) listed += ", ";
      listed += folder + name;
    }
    console::print(console::Stream::out, msg::near_names, {listed});
  } catch (const std::bad_alloc&) {
    // Not an edge: only a guess, and without memory for it the run ends as it would have
    // without it.
  }
}

}  // namespace pricetrack
