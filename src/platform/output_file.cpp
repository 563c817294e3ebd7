/*
 * Collects output in one buffer and passes it on, to a file or a string, when more text meets a
 * full buffer or the output is closed. The header's inline writers handle what surely fits, the
 * functions here what may cross the buffer's end. All of them meet in `flush`, which keeps the
 * first error for the close to return. The buffer stays with the `OutputFile`, so a later open
 * uses it again.
 */
#include "platform/output_file.h"

#include <charconv>
#include <cstring>

#include "platform/io_block_size.h"

namespace pricetrack {

// The pair for n starts at index 2 * n: 42 stands at 84 and 85. No terminating zero follows.
const char two_digits[200] = {
    '0', '0', '0', '1', '0', '2', '0', '3', '0', '4', '0', '5', '0', '6', '0', '7', '0', '8', '0', '9',
    '1', '0', '1', '1', '1', '2', '1', '3', '1', '4', '1', '5', '1', '6', '1', '7', '1', '8', '1', '9',
    '2', '0', '2', '1', '2', '2', '2', '3', '2', '4', '2', '5', '2', '6', '2', '7', '2', '8', '2', '9',
    '3', '0', '3', '1', '3', '2', '3', '3', '3', '4', '3', '5', '3', '6', '3', '7', '3', '8', '3', '9',
    '4', '0', '4', '1', '4', '2', '4', '3', '4', '4', '4', '5', '4', '6', '4', '7', '4', '8', '4', '9',
    '5', '0', '5', '1', '5', '2', '5', '3', '5', '4', '5', '5', '5', '6', '5', '7', '5', '8', '5', '9',
    '6', '0', '6', '1', '6', '2', '6', '3', '6', '4', '6', '5', '6', '6', '6', '7', '6', '8', '6', '9',
    '7', '0', '7', '1', '7', '2', '7', '3', '7', '4', '7', '5', '7', '6', '7', '7', '7', '8', '7', '9',
    '8', '0', '8', '1', '8', '2', '8', '3', '8', '4', '8', '5', '8', '6', '8', '7', '8', '8', '8', '9',
    '9', '0', '9', '1', '9', '2', '9', '3', '9', '4', '9', '5', '9', '6', '9', '7', '9', '8', '9', '9'};
namespace {

void flush(OutputFile& output) {
  if (output.used == 0) return;
  int error = 0;
  if (output.memory != nullptr) {
    output.memory->append(output.buffer.get(), output.used);
  } else {
    error = fs::write_all(output.file, output.buffer.get(), output.used);
  }
  // The first error stays, and `used` goes back to 0 even after a failure, so writers can carry
  // on.
  if (error != 0 && output.error == 0) output.error = error;
  if (error == 0 && output.write_out_early && output.memory == nullptr) {
    // Here `written` still counts only the bytes before this buffer; it is advanced afterwards.
    fs::start_writing_out(output.file, output.written, output.used);
  }
  output.written += static_cast<long long>(output.used);
  output.used = 0;
}

}  // namespace

void reserve_output_buffer(OutputFile& output) {
  if (output.buffer == nullptr) {
    const std::size_t capacity = io_block_size();
    output.buffer.reset(new char[capacity]);
    output.capacity = capacity;
  }
}

int open_output(const std::string& path, OutputFile& output) {
  // Comes before the file is touched: if memory runs out, an existing file keeps its contents.
  reserve_output_buffer(output);
  output.used = 0;
  output.error = 0;
  output.written = 0;
  return fs::create_for_writing(path, output.file);
}

int open_new_output(const std::string& path, OutputFile& output) {
  reserve_output_buffer(output);
  output.used = 0;
  output.error = 0;
  output.written = 0;
  return fs::create_new(path, output.file);
}

void open_output_in_memory(std::string& memory, OutputFile& output) {
  reserve_output_buffer(output);
  output.used = 0;
  output.error = 0;
  // Only the address is kept, so the string must live until the close.
  output.memory = &memory;
}

void write_text_in_parts(OutputFile& output, std::string_view text) {
  while (!text.empty()) {
    // With a capacity of 8 and 6 used, 5 bytes go in as 2, a flush and 3.
    if (output.used == output.capacity) flush(output);
    const std::size_t room = output.capacity - output.used;
    const std::size_t part = text.size() < room ? text.size() : room;
    std::memcpy(output.buffer.get() + output.used, text.data(), part);
    output.used += part;
    text.remove_prefix(part);
  }
}

void write_number_in_parts(OutputFile& output, std::int64_t number) {
  // The longest value, -9223372036854775808, takes 20 characters, so `to_chars` has room enough.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  write_text_in_parts(output, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

int close_output(OutputFile& output) {
  flush(output);
  if (output.memory != nullptr) return output.error;
  // The file is closed after a failed write too, but the earlier error is returned.
  const int close_error = fs::close_file(output.file);
  return output.error != 0 ? output.error : close_error;
}

int close_output_durably(OutputFile& output) {
  flush(output);
  // Only flushed bytes can be synced; the second flush, in `close_output`, then finds the buffer
  // empty.
  if (output.error == 0 && output.file.is_open()) output.error = fs::sync_file(output.file);
  return close_output(output);
}

}  // namespace pricetrack
