// The process entry: the argument vector as the platform's start-up delivers it, handed to the
// command line.
#include <new>
#include <string>
#include <vector>

#include "check/check_price_list.h"
#include "create_result/create_result.h"
#include "create_tdat/price_list_count.h"
#include "main/driver.h"
#include "report/create_report.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "platform/startup.h"
#include "status/exit_code.h"
#include "status/reports.h"

int main(int argc, char** argv) {
  using pricetrack::ExitCode;
  pricetrack::signals::ignore_broken_pipe();
  std::vector<std::string> words;
  try {
    words = pricetrack::startup::start_process(argc, argv);
  } catch (const std::bad_alloc&) {
    // The argument vector is the one thing made before a command can report its own failure.
    return pricetrack::exit_value(pricetrack::console::finish(pricetrack::report_no_memory()));
  }
  return pricetrack::exit_value(pricetrack::console::finish(
      pricetrack::run_command_line(words, {pricetrack::count_price_list, pricetrack::create_result,
                                           pricetrack::check_price_list,
                                           pricetrack::create_report})));
}
