// The process entry: the argument vector as the platform delivers it, handed to the command line.
#include <string>
#include <vector>

#include "main/commands.h"
#include "main/driver.h"

int main(int argc, char** argv) {
  std::vector<std::string> words;
  words.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
  for (int i = 0; i < argc; ++i) words.emplace_back(argv[i]);
  return pricetrack::run_command_line(words, {pricetrack::create_temp_file, pricetrack::create_result});
}
