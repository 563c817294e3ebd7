// Reads a file line by line through one large page-aligned block. A line is handed out
// without its line end: LF ends a line, and so does CR LF; a lone CR is text. A reader of a
// price list finds its line ends in bit masks of the block, which the field finder reuses.
// Performance-critical: benchmark changes; the mask path is guarded by
// ItemFields.EveryReadingPathCountsWhatThePlainRuleCounts, which reads in blocks of many sizes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/byte_masks.h"
#include "platform/file_system.h"

namespace pricetrack {

enum class ReadResult { line, end, error };

struct AlignedBlockDeleter {
  void operator()(char* block) const { ::operator delete[](block, std::align_val_t{4096}); }
};
using AlignedBlock = std::unique_ptr<char[], AlignedBlockDeleter>;

// Allocates `size` bytes at a page start. Throws std::bad_alloc.
AlignedBlock allocate_aligned_block(std::size_t size);

// Bytes that come from no file, made on demand: `fill` puts up to `size` bytes in `buffer` and
// returns their number, 0 at the end, -1 on failure (the producer keeps what went wrong).
struct BlockProducer {
  long long (*fill)(void* context, char* buffer, std::size_t size) = nullptr;
  void* context = nullptr;
};

struct LineReader {
  fs::File* file = nullptr;
  BlockProducer* producer = nullptr;  // when set, the bytes come from it instead of `file`
  AlignedBlock block;
  std::size_t capacity = 0;
  std::size_t position = 0;
  std::size_t filled = 0;
  bool at_end = false;
  int error = 0;         // the system's error number after ReadResult::error
  std::string spill;     // a line that runs over the end of a block

  // With `start_line_masks`: the masks of the block's bytes, 64 to an entry, made as the
  // reading reaches them; `masked_words` entries are made for the current block.
  std::unique_ptr<ByteMasks[]> masks;
  std::size_t masked_words = 0;
  char mask_separator = 0;
  // The line ends not handed out yet of mask entry `newline_word` (`not_in_block` when they
  // must be found again from `position`).
  std::size_t newline_word = SIZE_MAX;
  std::uint64_t newline_bits = 0;
};

// At least this many bytes after the end of every line's text may be read (their values are
// of no meaning), so that a line can be examined in whole blocks of that size.
inline constexpr std::size_t line_padding = 64;

inline constexpr std::size_t not_in_block = SIZE_MAX;

struct Line {
  std::string_view text;  // valid until the next read
  bool has_line_end = false;
  // Where the text starts in the reader's block when the block's masks cover it.
  std::size_t block_offset = not_in_block;
};

// Starts reading `file` from where it stands; a reader that has read another file before keeps
// its block. Throws std::bad_alloc when no memory is left for the block.
void start_line_reader(LineReader& reader, fs::File& file);

// The same for bytes made by `producer`; a failure of the producer is ReadResult::error with
// `error` 0.
void start_line_reader(LineReader& reader, BlockProducer& producer);

// From now on the line ends of `reader` are found through masks of its block, which also mark
// every `separator` and double quote. Throws std::bad_alloc when no memory is left for them.
void start_line_masks(LineReader& reader, char separator);

// Makes the masks of the current block up to entry `word` at least.
void make_block_masks(LineReader& reader, std::size_t word);

// The masks of the 64 bytes of the block from 64 * `word`, a word that starts before its end.
inline const ByteMasks& block_masks(LineReader& reader, std::size_t word) {
  if (word >= reader.masked_words) make_block_masks(reader, word);
  return reader.masks[word];
}

// The bytes of the current block not read yet, followed by `line_padding` readable bytes: a
// caller that can tell where a line ends without a search takes it from here and passes over
// it with `skip_bytes`.
inline std::string_view unread_bytes(const LineReader& reader) {
  return {reader.block.get() + reader.position, reader.filled - reader.position};
}
inline void skip_bytes(LineReader& reader, std::size_t count) {
  reader.position += count;
  reader.newline_word = SIZE_MAX;
}

// Reads a line that is not wholly inside the current block, and the next block when needed.
// Throws std::bad_alloc when a line that runs over a block's end finds no memory.
ReadResult read_line_across_blocks(LineReader& reader, Line& line);

// Bytes past the end of the block's data are zero padding, which the masks never mark.
inline ReadResult read_line_by_masks(LineReader& reader, Line& line) {
  const std::size_t start = reader.position;
  if (start < reader.filled) {
    if (reader.newline_word == not_in_block) {
      reader.newline_word = start / 64;
      reader.newline_bits = block_masks(reader, start / 64).newlines & (~std::uint64_t{0} << (start % 64));
    }
    std::size_t word = reader.newline_word;
    std::uint64_t newlines = reader.newline_bits;
    const std::size_t last_word = (reader.filled - 1) / 64;
    while (newlines == 0 && word < last_word) newlines = block_masks(reader, ++word).newlines;
    reader.newline_word = word;
    reader.newline_bits = newlines & (newlines - 1);
    if (newlines != 0) {
      const std::size_t newline = 64 * word + static_cast<std::size_t>(std::countr_zero(newlines));
      const char* text = reader.block.get() + start;
      std::size_t length = newline - start;
      reader.position = newline + 1;
      if (length > 0 && text[length - 1] == '\r') --length;
      line = {std::string_view(text, length), true, start};
      return ReadResult::line;
    }
  }
  return read_line_across_blocks(reader, line);
}

inline ReadResult read_line(LineReader& reader, Line& line) {
  if (reader.masks != nullptr) return read_line_by_masks(reader, line);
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
