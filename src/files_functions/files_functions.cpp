#include "files_functions/files_functions.h"

#include <new>

#include "files_functions/near_names.h"
#include "status/reports.h"

namespace pricetrack {

ExitCode open_file(files& file, const std::string& filename, std::string_view extension) {
  file.name = filename;
  file.path = filename;
  int error = fs::open_for_reading(file.path, file.temp_file);
  if (error != 0 && !extension.empty()) {
    file.path = filename + std::string(extension);
    error = fs::open_for_reading(file.path, file.temp_file);
  }
  if (error != 0) {
    report_open_failed(filename, error);
    print_near_names(filename, extension, error);
    return ExitCode::bad_input;
  }
  return ExitCode::ok;
}

ExitCode next_file(FileChain& chain, files&& file) {
  try {
    chain.push_back(std::move(file));
  } catch (const std::bad_alloc&) {
    return report_no_memory();
  }
  return ExitCode::ok;
}

void close_files(FileChain& chain) {
  for (files& file : chain) fs::close_file(file.temp_file);
}

ExitCode reopen_file(files& file) {
  if (file.temp_file.is_open()) return ExitCode::ok;
  const int error = fs::open_for_reading(file.path, file.temp_file);
  if (error != 0) {
    report_open_failed(file.name, error);
    return ExitCode::bad_input;
  }
  return ExitCode::ok;
}

}  // namespace pricetrack
