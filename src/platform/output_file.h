// A file the tool writes, through one large buffer. Write errors are kept and reported when
// the file is closed, which is where a full disk shows.
#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace pricetrack {

struct OutputFile {
  fs::File file;
  std::string* memory = nullptr;  // when set, what is written goes here instead of to a file
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;
  std::size_t used = 0;
  int error = 0;  // the first write error
  // For a large file to be closed durably: each buffer written is at once started on its way
  // to the disk, so that the disk works while the rest is made, not all at the close.
  bool write_out_early = false;
  long long written = 0;  // the bytes handed to the system so far
};

// Allocates the buffer ahead, so that a step that cannot be undone comes only once the memory is
// there. Throws std::bad_alloc, as does every function here that may need the buffer or, for an
// output in memory, more of the string.
void reserve_output_buffer(OutputFile& output);

// Creates or empties the file; 0 or the error number.
int open_output(const std::string& path, OutputFile& output);

// Creates the file, EEXIST when the name is taken, and opens it; 0 or the error number.
int open_new_output(const std::string& path, OutputFile& output);

// Gathers what is written in `memory`, which stays empty until the close. An output in memory
// has no error of its own (its close gives 0); memory running out throws.
void open_output_in_memory(std::string& memory, OutputFile& output);

// Write what does not fit in the room left, through as many buffers as it takes.
void write_text_in_parts(OutputFile& output, std::string_view text);
void write_number_in_parts(OutputFile& output, std::int64_t number);

inline void write_text(OutputFile& output, std::string_view text) {
  if (text.size() > output.capacity - output.used) return write_text_in_parts(output, text);
  std::memcpy(output.buffer.get() + output.used, text.data(), text.size());
  output.used += text.size();
}

inline void write_number(OutputFile& output, std::int64_t number) {
  constexpr std::size_t longest_number = 20;
  if (output.capacity - output.used < longest_number) return write_number_in_parts(output, number);
  char* start = output.buffer.get() + output.used;
  output.used += static_cast<std::size_t>(std::to_chars(start, start + longest_number, number).ptr - start);
}

inline void write_line_end(OutputFile& output) { write_text(output, fs::line_end); }

// The decimal digits of 0 to 99, two bytes each.
extern const char two_digits[200];

// Writes `value` in decimal at `out`, which has room for 11 bytes, two digits per step from
// the end; gives the end. The same bytes as std::to_chars; the bytes after them up to the
// fifth from `out` may be overwritten.
inline char* format_int32(char* out, std::int32_t value) {
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  if (magnitude < 10000) {
    // Most values: two pairs of digits in one word, whose leading zeros are shifted out.
    const std::uint32_t high = magnitude / 100;
    const std::uint32_t low = magnitude % 100;
    const std::size_t digits =
        1 + std::size_t{magnitude >= 10} + std::size_t{magnitude >= 100} + std::size_t{magnitude >= 1000};
    unsigned char pairs[4];
    std::memcpy(pairs, two_digits + 2 * high, 2);
    std::memcpy(pairs + 2, two_digits + 2 * low, 2);
    std::uint32_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
      word = std::uint32_t{pairs[0]} | std::uint32_t{pairs[1]} << 8 | std::uint32_t{pairs[2]} << 16 |
             std::uint32_t{pairs[3]} << 24;
      word >>= 8 * (4 - digits);
    } else {
      word = std::uint32_t{pairs[0]} << 24 | std::uint32_t{pairs[1]} << 16 | std::uint32_t{pairs[2]} << 8 |
             std::uint32_t{pairs[3]};
      word <<= 8 * (4 - digits);
    }
    std::memcpy(out, &word, 4);
    return out + digits;
  }
  static constexpr std::uint32_t powers_of_ten[10] = {1,      10,      100,      1000,      10000,
                                                      100000, 1000000, 10000000, 100000000, 1000000000};
  // The bit width gives the number of digits or one less (1233 / 4096 is just over log10 2).
  const auto estimate = static_cast<std::size_t>((std::bit_width(magnitude | 1) * 1233) >> 12);
  const std::size_t digits = estimate + ((magnitude | 1) >= powers_of_ten[estimate] ? 1 : 0);
  char* const end = out + digits;
  char* at = end;
  while (magnitude >= 100) {
    at -= 2;
    std::memcpy(at, two_digits + 2 * (magnitude % 100), 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    std::memcpy(at - 2, two_digits + 2 * magnitude, 2);
  } else {
    at[-1] = static_cast<char>('0' + magnitude);
  }
  return end;
}

// Writes what is buffered and closes the file: 0, or the first error of any write or of the close.
int close_output(OutputFile& output);

// The same, and the bytes are on the disk before the file is closed: for a file that a counter
// is about to name, so that after a crash the counter never names a file cut short.
int close_output_durably(OutputFile& output);

}  // namespace pricetrack
