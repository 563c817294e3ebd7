// Reads a file line by line through one large page-aligned block. A line is handed out
// without its line end: LF ends a line, and so does CR LF; a lone CR is text.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace pricetrack {

enum class ReadResult { line, end, error, no_memory };

struct AlignedBlockDeleter {
  void operator()(char* block) const { ::operator delete[](block, std::align_val_t{4096}); }
};
using AlignedBlock = std::unique_ptr<char[], AlignedBlockDeleter>;

// Allocates `size` bytes at a page start; null when no memory is left.
AlignedBlock allocate_aligned_block(std::size_t size);

struct LineReader {
  fs::File* file = nullptr;
  AlignedBlock block;
  std::size_t capacity = 0;
  std::size_t position = 0;
  std::size_t filled = 0;
  bool at_end = false;
  int error = 0;         // the system's error number after ReadResult::error
  std::string spill;     // a line that runs over the end of a block
};

// At least this many bytes after the end of every line's text may be read (their values are
// of no meaning), so that a line can be examined in whole blocks of that size.
inline constexpr std::size_t line_padding = 64;

struct Line {
  std::string_view text;  // valid until the next read
  bool has_line_end = false;
};

// Starts reading `file` from where it stands; a reader that has read another file before keeps
// its block. False when no memory was left for the block.
bool start_line_reader(LineReader& reader, fs::File& file);

// The bytes of the current block not read yet, followed by `line_padding` readable bytes: a
// caller that can tell where a line ends without a search takes it from here and passes over
// it with `skip_bytes`.
inline std::string_view unread_bytes(const LineReader& reader) {
  return {reader.block.get() + reader.position, reader.filled - reader.position};
}
inline void skip_bytes(LineReader& reader, std::size_t count) { reader.position += count; }

// Reads a line that is not wholly inside the current block, and the next block when needed.
ReadResult read_line_across_blocks(LineReader& reader, Line& line);

inline ReadResult read_line(LineReader& reader, Line& line) {
  const char* start = reader.block.get() + reader.position;
  const std::size_t available = reader.filled - reader.position;
  const auto* newline = available == 0 ? nullptr : static_cast<const char*>(std::memchr(start, '\n', available));
  if (newline == nullptr) return read_line_across_blocks(reader, line);
  std::size_t length = static_cast<std::size_t>(newline - start);
  reader.position += length + 1;
  if (length > 0 && start[length - 1] == '\r') --length;
  line = {std::string_view(start, length), true};
  return ReadResult::line;
}

}  // namespace pricetrack
