/*
 * Copies the system's arguments unchanged into strings of their own; a count of zero gives an
 * empty vector.
 */
#include "platform/startup.h"

namespace pricetrack::startup {

std::vector<std::string> start_process(int argc, char** argv) {
  std::vector<std::string> words;
  words.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
  for (int i = 0; i < argc; ++i) words.emplace_back(argv[i]);
  return words;
}

}  // namespace pricetrack::startup
