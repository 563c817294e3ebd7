/*
 * An input keeps the name it was given, for reports, and the path that opened, so that reopening
 * goes straight to that file without trying the extension again. Failures are reported here before
 * bad_input is returned.
 */
#include "files_functions/files_functions.h"

#include "files_functions/near_names.h"
#include "status/reports.h"

namespace pricetrack {

ExitCode open_file(ChainedInput& file, const std::string& filename, std::string_view extension) {
  file.name = filename;
  file.path = filename;
  int error = fs::open_for_reading(file.path, file.input);
  if (error != 0 && !extension.empty()) {
    // With "5" and ".csv" the second try is "5.csv"; its error replaces the first one in the
    // report.
    file.path = filename + std::string(extension);
    error = fs::open_for_reading(file.path, file.input);
  }
  if (error != 0) {
    report_open_failed(filename, error);
    print_near_names(filename, extension, error);
    return ExitCode::bad_input;
  }
  return ExitCode::ok;
}

void next_file(FileChain& chain, ChainedInput&& file) { chain.push_back(std::move(file)); }

void close_files(FileChain& chain) {
  for (ChainedInput& file : chain) fs::close_file(file.input);
}

ExitCode reopen_file(ChainedInput& file) {
  if (file.input.is_open()) return ExitCode::ok;
  const int error = fs::open_for_reading(file.path, file.input);
  if (error != 0) {
    report_open_failed(file.name, error);
    return ExitCode::bad_input;
  }
  return ExitCode::ok;
}

}  // namespace pricetrack
