// The process entry: the argument vector as the platform's start-up delivers it, handed to the
// command line.
#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "main/commands.h"
#include "main/driver.h"
#include "messages/messages.h"
#include "platform/console.h"
#include "platform/startup.h"

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> words = pricetrack::startup::start_process(argc, argv);
    return pricetrack::run_command_line(words, {pricetrack::create_temp_file, pricetrack::create_result});
  } catch (const std::bad_alloc&) {
    // The commands report the allocations they expect to fail; this takes any other.
    pricetrack::console::report(pricetrack::msg::no_memory, ENOMEM);
    return 2;
  }
}
