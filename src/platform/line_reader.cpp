/*
 * Fills the reader's block from a file or a producer and hands out the lines that the header's
 * inline readers can't finish. Starting a reader leaves `position` equal to `filled`, so the first
 * read comes to `read_line_across_blocks`, which loads a block. Each load overwrites the block, so
 * the start of an unfinished line is first copied to `spill`. Masks must be started after the
 * reader, since the size of their array comes from its capacity.
 */
#include "platform/line_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/io_block_size.h"

namespace pricetrack {

AlignedBlock allocate_aligned_block(std::size_t size) {
  // The alignment must equal the one that `AlignedBlockDeleter` passes to delete.
  return AlignedBlock(static_cast<char*>(
      ::operator new[](size, std::align_val_t{4096}, std::nothrow)));
}

namespace {

bool restart_line_reader(LineReader& reader) {
  if (reader.block == nullptr) {
    reader.capacity = io_block_size();
    // The padding lies beyond `capacity`, so even a full block has readable bytes after its last
    // line.
    reader.block = allocate_aligned_block(reader.capacity + line_padding);
  }
  reader.position = reader.filled = 0;
  reader.masked_words = 0;
  reader.newline_word = not_in_block;
  reader.at_end = false;
  reader.error = 0;
  return reader.block != nullptr;
}

}  // namespace

bool start_line_reader(LineReader& reader, fs::File& file) {
  reader.file = &file;
  reader.producer = nullptr;
  return restart_line_reader(reader);
}

bool start_line_reader(LineReader& reader, BlockProducer& producer) {
  reader.file = nullptr;
  reader.producer = &producer;
  return restart_line_reader(reader);
}

bool start_line_masks(LineReader& reader, char separator) {
  // Two entries more than the block's bytes need, a part-filled last entry included: a line's
  // window reads the two entries after the one it starts in.
  if (reader.masks == nullptr) {
    reader.masks.reset(new (std::nothrow) ByteMasks[(reader.capacity + 63) / 64 + 2]());
  }
  reader.mask_separator = separator;
  reader.masked_words = 0;
  reader.newline_word = not_in_block;
  return reader.masks != nullptr;
}

void make_block_masks(LineReader& reader, std::size_t word) {
  // A few kilobytes at a time, so that the bytes are still in the cache when their lines are
  // taken apart.
  constexpr std::size_t words_at_once = 64;
  const std::size_t block_words = (reader.filled + 63) / 64;
  // Up to `word` at least, but not past the data: in a full 1 MiB block the first call makes
  // entries 0 to 63, which cover 4096 bytes.
  const std::size_t end = std::min(block_words, std::max(word + 1, reader.masked_words + words_at_once));
  make_byte_masks(reader.block.get() + 64 * reader.masked_words, end - reader.masked_words,
                  reader.mask_separator, reader.masks.get() + reader.masked_words);
  reader.masked_words = end;
}

namespace {

std::string_view without_cr(std::string_view text) {
  // Takes one CR at most: of two before the LF, the first stays text.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

// A line gathered in the spill buffer, followed by its padding.
std::string_view padded_spill(LineReader& reader) {
  // Taken before the padding, so that the zeros stay outside the text; the view is made after the
  // append, which may move the buffer.
  const std::size_t size = reader.spill.size();
  reader.spill.append(line_padding, '\0');
  return std::string_view(reader.spill.data(), size);
}

}  // namespace

ReadResult read_line_across_blocks(LineReader& reader, Line& line) {
  // `position` moves here without the masks, so the next masked read must find its line ends
  // afresh.
  reader.newline_word = not_in_block;
  bool spilled = false;
  try {
    for (;;) {
      if (reader.position == reader.filled) {
        if (reader.at_end) {
          if (!spilled) return ReadResult::end;
          // The last line has no LF, so a CR at its end is text and stays.
          line = {padded_spill(reader), false};
          return ReadResult::line;
        }
        std::size_t count = 0;
        if (reader.producer == nullptr) {
          reader.error = fs::read_block(*reader.file, reader.block.get(), reader.capacity, count);
          if (reader.error != 0) return ReadResult::error;
        } else {
          const long long made = reader.producer->fill(reader.producer->context, reader.block.get(), reader.capacity);
          if (made < 0) {
            reader.error = 0;
            return ReadResult::error;
          }
          count = static_cast<std::size_t>(made);
        }
        reader.position = 0;
        reader.masked_words = 0;
        reader.filled = count;
        // After a shorter block, bytes of the one before would else follow the data, and a
        // part-filled last mask entry would mark their line ends.
        std::memset(reader.block.get() + reader.filled, 0, line_padding);
        // Only an empty read means the end; a short one is followed by another.
        if (count == 0) reader.at_end = true;
        continue;
      }
      const char* start = reader.block.get() + reader.position;
      const std::size_t available = reader.filled - reader.position;
      const auto* newline = static_cast<const char*>(std::memchr(start, '\n', available));
      if (newline == nullptr) {
        if (!spilled) reader.spill.clear();
        reader.spill.append(start, available);
        spilled = true;
        reader.position = reader.filled;
        continue;
      }
      const std::size_t length = static_cast<std::size_t>(newline - start);
      reader.position += length + 1;
      if (spilled) {
        reader.spill.append(start, length);
        // The CR is dropped from the joined line, as a block may end between CR and LF.
        line = {without_cr(padded_spill(reader)), true};
      } else {
        line = {without_cr(std::string_view(start, length)), true};
      }
      return ReadResult::line;
    }
  } catch (const std::bad_alloc&) {
    return ReadResult::no_memory;
  }
}

}  // namespace pricetrack
