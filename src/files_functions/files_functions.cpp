#include "files_functions/files_functions.h"

#include <cerrno>
#include <new>

#include "files_functions/near_names.h"
#include "messages/messages.h"
#include "platform/console.h"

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
    console::report(msg::open_failed, {filename, filename}, error);
    print_near_names(filename, extension, error);
    return ExitCode::bad_input;
  }
  return ExitCode::ok;
}

ExitCode next_file(FileChain& chain, files&& file) {
  try {
    chain.push_back(std::move(file));
  } catch (const std::bad_alloc&) {
    console::report(msg::no_memory, ENOMEM);
    return ExitCode::no_memory;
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
    console::report(msg::open_failed, {file.name, file.name}, error);
    return ExitCode::bad_input;
  }
  return ExitCode::ok;
}

void print_access_hint(int error) {
  if (error == fs::file_in_use_error) return;
  console::print(console::Stream::out, msg::working_folder_hint, {fs::working_folder()});
  console::print(console::Stream::out, "\n");
}

}  // namespace pricetrack
