// Performance-critical: benchmark changes; guarded by ByteMasks.VectorMakersGiveThePlainMasks.
#include "platform/byte_masks.h"

#if defined(PRICETRACK_BYTE_MASKS_X86_64)
#include <immintrin.h>
#endif

namespace pricetrack {

// Each mask is built in a local and stored whole, so earlier contents of `masks` don't matter; a
// `count` of 0 writes nothing. Comparing byte by byte, this maker needs no alignment, unlike the
// vector ones.
void make_byte_masks_plain(const char* bytes, std::size_t count, char separator, ByteMasks* masks) {
  for (std::size_t word = 0; word < count; ++word, bytes += 64) {
    ByteMasks made;
    for (int i = 0; i < 64; ++i) {
      // The comparison is widened to 64 bits before the shift, since `i` reaches 63 and an int
      // could not hold the result.
      made.newlines |= std::uint64_t{bytes[i] == '\n'} << i;
      made.separators |= std::uint64_t{bytes[i] == separator} << i;
      made.quotes |= std::uint64_t{bytes[i] == '"'} << i;
    }
    masks[word] = made;
  }
}

#if defined(PRICETRACK_BYTE_MASKS_X86_64)

void make_byte_masks_sse2(const char* bytes, std::size_t count, char separator, ByteMasks* masks) {
  const __m128i newline_bytes = _mm_set1_epi8('\n');
  const __m128i separator_bytes = _mm_set1_epi8(separator);
  const __m128i quote_bytes = _mm_set1_epi8('"');
  for (std::size_t word = 0; word < count; ++word, bytes += 64) {
    ByteMasks made;
    for (int part = 0; part < 4; ++part) {
      // The aligned load needs a 16-byte boundary; a 32-byte aligned start and steps of 16 keep to
      // it.
      const __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
      const auto shift = 16 * part;
      // The movemask yields one bit per byte of the block, moved to the block's place in the word:
      // a newline at byte 37 is bit 5 of part 2, and shifting by 32 makes it bit 37.
      made.newlines |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, newline_bytes)))}
                       << shift;
      made.separators |=
          std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, separator_bytes)))}
          << shift;
      made.quotes |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quote_bytes)))}
                     << shift;
    }
    masks[word] = made;
  }
}

namespace {

// The bits of the 64 bytes `low` and `high` that equal the bytes of `wanted`.
__attribute__((target("avx2"))) inline std::uint64_t equal_bits(__m256i low, __m256i high, __m256i wanted) {
  // A match in byte 31 makes the int result negative; the unsigned cast keeps its sign from
  // spreading into the upper half when widened.
  const auto low_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
  const auto high_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
  return std::uint64_t{low_bits} | std::uint64_t{high_bits} << 32;
}

}  // namespace

// The target attribute allows AVX2 instructions in this function alone, so it may be called only
// after the processor check.
__attribute__((target("avx2"))) void make_byte_masks_avx2(const char* bytes, std::size_t count, char separator,
                                                          ByteMasks* masks) {
  const __m256i newline_bytes = _mm256_set1_epi8('\n');
  const __m256i separator_bytes = _mm256_set1_epi8(separator);
  const __m256i quote_bytes = _mm256_set1_epi8('"');
  for (std::size_t word = 0; word < count; ++word, bytes += 64) {
    const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
    const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes + 32));
    // The values follow the field order of `ByteMasks`; reordering the fields there would swap
    // masks silently.
    masks[word] = {equal_bits(low, high, newline_bytes), equal_bits(low, high, separator_bytes),
                   equal_bits(low, high, quote_bytes)};
  }
}

namespace {

using MaskMaker = void (*)(const char*, std::size_t, char, ByteMasks*);

// Chosen once: the binary is built for every x86-64, and uses AVX2 only where the processor has it.
MaskMaker choose_mask_maker() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? make_byte_masks_avx2 : make_byte_masks_sse2;
}

}  // namespace

#endif

void make_byte_masks(const char* bytes, std::size_t count, char separator, ByteMasks* masks) {
#if defined(PRICETRACK_BYTE_MASKS_X86_64)
  // The first call picks the maker, with initialization that is thread-safe; later calls reuse the
  // pointer.
  static const MaskMaker maker = choose_mask_maker();
  maker(bytes, count, separator, masks);
#else
  make_byte_masks_plain(bytes, count, separator, masks);
#endif
}

}  // namespace pricetrack
