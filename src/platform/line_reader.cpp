#include "platform/line_reader.h"

#include <cerrno>
#include <cstring>

#include "platform/io_block_size.h"

namespace pricetrack {

AlignedBlock allocate_aligned_block(std::size_t size) {
  return AlignedBlock(static_cast<char*>(
      ::operator new[](size, std::align_val_t{4096}, std::nothrow)));
}

bool start_line_reader(LineReader& reader, fs::File& file) {
  reader.file = &file;
  if (reader.block == nullptr) {
    reader.capacity = io_block_size();
    reader.block = allocate_aligned_block(reader.capacity + line_padding);
  }
  reader.position = reader.filled = 0;
  reader.at_end = false;
  reader.error = 0;
  return reader.block != nullptr;
}

namespace {

std::string_view without_cr(std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

// A line gathered in the spill buffer, followed by its padding.
std::string_view padded_spill(LineReader& reader) {
  const std::size_t size = reader.spill.size();
  reader.spill.append(line_padding, '\0');
  return std::string_view(reader.spill.data(), size);
}

}  // namespace

ReadResult read_line_across_blocks(LineReader& reader, Line& line) {
  bool spilled = false;
  try {
    for (;;) {
      if (reader.position == reader.filled) {
        if (reader.at_end) {
          if (!spilled) return ReadResult::end;
          line = {padded_spill(reader), false};
          return ReadResult::line;
        }
        const long long count = fs::read_block(*reader.file, reader.block.get(), reader.capacity);
        if (count < 0) {
          reader.error = errno;
          return ReadResult::error;
        }
        reader.position = 0;
        reader.filled = static_cast<std::size_t>(count);
        std::memset(reader.block.get() + reader.filled, 0, line_padding);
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
