// Bit masks of the line ends, separators and double quotes of a read block, made in one pass
// over its bytes with the widest vector instructions the processor has, so that the line
// reader and the field finder of a price list walk bits instead of scanning bytes again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pricetrack {

// The masks of 64 bytes: bit i stands for byte i.
struct ByteMasks {
  std::uint64_t newlines = 0;
  std::uint64_t separators = 0;
  std::uint64_t quotes = 0;
};

// Fills `masks[0 .. count)` from the 64 * count bytes at `bytes`, which start 32-byte aligned.
void make_byte_masks(const char* bytes, std::size_t count, char separator, ByteMasks* masks);

}  // namespace pricetrack
