// Bit masks of the line ends, separators and double quotes of a read block, made in one pass
// over its bytes with the widest vector instructions the processor has, so that the line
// reader and the field finder of a price list walk bits instead of scanning bytes again.
// Performance-critical: benchmark changes; guarded by ByteMasks.VectorMakersGiveThePlainMasks.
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

// Fills `masks[0 .. count)` from the 64 * count bytes at `bytes`, which start 32-byte aligned,
// with the fastest of the makers below that the processor runs.
void make_byte_masks(const char* bytes, std::size_t count, char separator, ByteMasks* masks);

// One byte at a time: the rule that every vector maker must give bit for bit.
void make_byte_masks_plain(const char* bytes, std::size_t count, char separator, ByteMasks* masks);

#if defined(__x86_64__) || defined(_M_X64)
#define PRICETRACK_BYTE_MASKS_X86_64 1
// SSE2, which every x86-64 processor has.
void make_byte_masks_sse2(const char* bytes, std::size_t count, char separator, ByteMasks* masks);
// AVX2: only where `__builtin_cpu_supports("avx2")`.
void make_byte_masks_avx2(const char* bytes, std::size_t count, char separator, ByteMasks* masks);
#endif

}  // namespace pricetrack
