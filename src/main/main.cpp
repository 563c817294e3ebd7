// The process entry: the argument vector as the platform's start-up delivers it, handed to the
// command line.
#include <string>
#include <vector>

#include "main/commands.h"
#include "main/driver.h"
#include "platform/startup.h"

int main(int argc, char** argv) {
  const std::vector<std::string> words = pricetrack::startup::start_process(argc, argv);
  return pricetrack::run_command_line(words, {pricetrack::create_temp_file, pricetrack::create_result});
}
