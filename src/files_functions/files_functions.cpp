#include "files_functions/files_functions.h"

#include <cerrno>
#include <new>

#include "messages/messages.h"
#include "platform/console.h"

namespace pricetrack {

int open_file(files& file, const std::string& filename, std::string_view extension) {
  file.name = filename;
  file.path = filename;
  int error = fs::open_for_reading(file.path, file.temp_file);
  if (error != 0 && !extension.empty()) {
    file.path = filename + std::string(extension);
    error = fs::open_for_reading(file.path, file.temp_file);
  }
  if (error != 0) {
    console::report(msg::open_failed, {filename, filename}, error);
    return 1;
  }
  return 0;
}

int next_file(FileChain& chain, files&& file) {
  try {
    chain.push_back(std::move(file));
  } catch (const std::bad_alloc&) {
    console::report(msg::no_memory, ENOMEM);
    return 2;
  }
  return 0;
}

void close_files(FileChain& chain) {
  for (files& file : chain) fs::close_file(file.temp_file);
}

int reopen_file(files& file) {
  if (file.temp_file.is_open()) return 0;
  const int error = fs::open_for_reading(file.path, file.temp_file);
  if (error != 0) {
    console::report(msg::open_failed, {file.name, file.name}, error);
    return 1;
  }
  return 0;
}

}  // namespace pricetrack
