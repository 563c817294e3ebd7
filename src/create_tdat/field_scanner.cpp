// Performance-critical: benchmark changes; guarded by FieldScanner.VectorExaminerGivesThePlainMasks
// (against the plain examiner) and ItemFields.EveryReadingPathCountsWhatThePlainRuleCounts (lines
// outside the reader's block).
#include "create_tdat/field_scanner.h"

#if defined(PRICETRACK_FIELD_SCANNER_SSE2)
#include <emmintrin.h>
#endif

namespace pricetrack {
namespace {

// The line position of the chunk that holds `from`.
std::size_t chunk_start_of(std::size_t from) { return from - from % scanner_chunk_size; }

}  // namespace

// `from` must lie inside the line: the chunk, which for `from` 70 is bytes 64 to 127, then
// overruns the line's end by at most 63 bytes, and `line_padding` covers those.
void examine_chunk_plain(FieldScanner& scanner, std::size_t from) {
  const std::size_t start = chunk_start_of(from);
  const char* bytes = scanner.line.data() + start;
  std::uint64_t separators = 0;
  std::uint64_t quotes = 0;
  for (std::size_t i = 0; i < scanner_chunk_size; ++i) {
    // Widened to 64 bits before the shift, because `i` goes up to 63.
    separators |= std::uint64_t{bytes[i] == scanner.separator} << i;
    quotes |= std::uint64_t{bytes[i] == '"'} << i;
  }
  // Padding bytes may have matched too; their bits are cut off here.
  set_chunk(scanner, start, separators, quotes);
}

#if defined(PRICETRACK_FIELD_SCANNER_SSE2)

void examine_chunk_sse2(FieldScanner& scanner, std::size_t from) {
  const std::size_t start = chunk_start_of(from);
  const char* bytes = scanner.line.data() + start;
  std::uint64_t separators = 0;
  std::uint64_t quotes = 0;
  const __m128i separator_bytes = _mm_set1_epi8(scanner.separator);
  const __m128i quote_bytes = _mm_set1_epi8('"');
  for (int part = 0; part < 4; ++part) {
    // The unaligned load is needed because a line can start at any address.
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    // One bit per byte, the lowest for the block's first byte, which is the bit order of the
    // masks.
    const auto separator_bits =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, separator_bytes)));
    const auto quote_bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quote_bytes)));
    // A match at byte 5 of part 2 lands on bit 37.
    separators |= std::uint64_t{separator_bits} << (16 * part);
    quotes |= std::uint64_t{quote_bits} << (16 * part);
  }
  set_chunk(scanner, start, separators, quotes);
}

#endif

// The examiner is chosen at compile time, so `load_chunk` pays for no check per chunk.
void examine_chunk(FieldScanner& scanner, std::size_t from) {
#if defined(PRICETRACK_FIELD_SCANNER_SSE2)
  examine_chunk_sse2(scanner, from);
#else
  examine_chunk_plain(scanner, from);
#endif
}

}  // namespace pricetrack
