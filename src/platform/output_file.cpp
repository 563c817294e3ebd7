#include "platform/output_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>

#include "platform/io_block_size.h"

namespace pricetrack {
namespace {

int append_to_memory(OutputFile& output) {
  try {
    output.memory->append(output.buffer.get(), output.used);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  return 0;
}

void flush(OutputFile& output) {
  if (output.used == 0) return;
  const int error = output.memory != nullptr ? append_to_memory(output)
                                             : fs::write_all(output.file, output.buffer.get(), output.used);
  if (error != 0 && output.error == 0) output.error = error;
  output.used = 0;
}

}  // namespace

bool reserve_output_buffer(OutputFile& output) {
  if (output.buffer == nullptr) {
    output.capacity = io_block_size();
    output.buffer.reset(new (std::nothrow) char[output.capacity]);
  }
  return output.buffer != nullptr;
}

int open_output(const std::string& path, OutputFile& output) {
  if (!reserve_output_buffer(output)) return ENOMEM;
  output.used = 0;
  output.error = 0;
  return fs::create_for_writing(path, output.file);
}

int open_output_in_memory(std::string& memory, OutputFile& output) {
  if (!reserve_output_buffer(output)) return ENOMEM;
  output.used = 0;
  output.error = 0;
  output.memory = &memory;
  return 0;
}

void write_text_in_parts(OutputFile& output, std::string_view text) {
  while (!text.empty()) {
    if (output.used == output.capacity) flush(output);
    const std::size_t room = output.capacity - output.used;
    const std::size_t part = text.size() < room ? text.size() : room;
    std::memcpy(output.buffer.get() + output.used, text.data(), part);
    output.used += part;
    text.remove_prefix(part);
  }
}

void write_number_in_parts(OutputFile& output, std::int64_t number) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  write_text_in_parts(output, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

int close_output(OutputFile& output) {
  flush(output);
  if (output.memory != nullptr) return output.error;
  const int close_error = fs::close_file(output.file);
  return output.error != 0 ? output.error : close_error;
}

int close_output_durably(OutputFile& output) {
  flush(output);
  if (output.error == 0 && output.file.is_open()) output.error = fs::sync_file(output.file);
  return close_output(output);
}

}  // namespace pricetrack
