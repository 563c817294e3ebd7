// Finds the separators and double quotes of one price-list line. Each byte class is kept as a
// bit mask of 64 bytes, so that passing a field costs a few bit operations instead of a search
// call. A line that lies in the reader's block takes the masks that the reader made while it
// looked for the line's end; any other line is examined here, 64 bytes at a time.
// Performance-critical: benchmark changes; guarded by ItemFields.WindowAndFieldTextFollowThePlainRule
// and ItemFields.EveryReadingPathCountsWhatThePlainRuleCounts (the plain rule is in
// tests/support/plain_price_rule.h), and the chunk examiners by
// FieldScanner.VectorExaminerGivesThePlainMasks.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/line_reader.h"

namespace pricetrack {

inline constexpr std::size_t scanner_chunk_size = 64;
static_assert(scanner_chunk_size <= line_padding);

struct FieldScanner {
  std::string_view line;  // followed by `line_padding` readable bytes
  char separator = 0;
  const ByteMasks* block_masks = nullptr;  // the reader's masks, when they cover the line
  std::size_t block_offset = 0;            // where the line starts in the reader's block
  // The line position of the chunk's first byte, modulo 2^64: a chunk of the block's masks may
  // begin before the line. Far from every position until the first chunk is loaded.
  std::size_t chunk_start = 0;
  std::uint64_t separators = 0;  // bit i: byte chunk_start + i is the separator
  std::uint64_t quotes = 0;      // bit i: byte chunk_start + i is a double quote
};

inline void start_scanner(FieldScanner& scanner, const Line& line, const LineReader& reader, char separator) {
  scanner.line = line.text;
  scanner.separator = separator;
  const bool masked = line.block_offset != not_in_block && reader.masks != nullptr;
  scanner.block_masks = masked ? reader.masks.get() : nullptr;
  scanner.block_offset = masked ? line.block_offset : 0;
  scanner.chunk_start = SIZE_MAX - scanner_chunk_size;
}

// Makes the chunk at line position `start` current, with its masks cut at the line's end. It
// wraps around for a chunk that begins before the line: the line's size is then the larger.
inline void set_chunk(FieldScanner& scanner, std::size_t start, std::uint64_t separators, std::uint64_t quotes) {
  const std::size_t in_line = scanner.line.size() - start;
  if (in_line < scanner_chunk_size) {
    const std::uint64_t kept = (std::uint64_t{1} << in_line) - 1;
    separators &= kept;
    quotes &= kept;
  }
  scanner.chunk_start = start;
  scanner.separators = separators;
  scanner.quotes = quotes;
}

// Fills the masks for the chunk that holds line position `from` from the line's own bytes;
// bytes past the line's end count for neither. The fastest of the examiners below.
void examine_chunk(FieldScanner& scanner, std::size_t from);

// One byte at a time: the rule that the vector examiner must give bit for bit.
void examine_chunk_plain(FieldScanner& scanner, std::size_t from);

#if defined(__SSE2__)
#define PRICETRACK_FIELD_SCANNER_SSE2 1
// SSE2, 16 bytes at a time.
void examine_chunk_sse2(FieldScanner& scanner, std::size_t from);
#endif

// The same for any line: a line in the reader's block takes the block's masks.
inline void load_chunk(FieldScanner& scanner, std::size_t from) {
  if (scanner.block_masks == nullptr) return examine_chunk(scanner, from);
  // The block's masks lie on 64-byte words of the block, not of the line.
  const std::size_t word = (scanner.block_offset + from) / 64;
  const std::size_t start = 64 * word - scanner.block_offset;
  std::uint64_t separators = scanner.block_masks[word].separators;
  std::uint64_t quotes = scanner.block_masks[word].quotes;
  set_chunk(scanner, start, separators, quotes);
}

enum class ScanFor { separator, quote, separator_or_quote };

// The position of the first byte of the kind wanted at or after `from`; the line's size when
// there is none.
inline std::size_t next_byte(FieldScanner& scanner, std::size_t from, ScanFor wanted) {
  while (from < scanner.line.size()) {
    if (from - scanner.chunk_start >= scanner_chunk_size) load_chunk(scanner, from);
    std::uint64_t candidates = wanted == ScanFor::separator ? scanner.separators
                               : wanted == ScanFor::quote   ? scanner.quotes
                                                            : scanner.separators | scanner.quotes;
    candidates >>= from - scanner.chunk_start;
    if (candidates != 0) return from + static_cast<std::size_t>(std::countr_zero(candidates));
    from = scanner.chunk_start + scanner_chunk_size;
  }
  return scanner.line.size();
}

// The separator and quote masks of a line's first 128 bytes, bit i for byte i; bytes past the
// line's end count for neither.
struct LineWindow {
  std::uint64_t separators[2] = {0, 0};
  std::uint64_t quotes[2] = {0, 0};
};
inline constexpr std::size_t window_size = 128;

// Takes the window of a line from the reader's masks; false when they do not cover the line.
inline bool window_of(const Line& line, const LineReader& reader, LineWindow& window) {
  if (line.block_offset == not_in_block || reader.masks == nullptr) return false;
  // Three entries hold 128 bytes from any start; the reader keeps two entries to spare after
  // its block, and entries past the line's end are masked off below.
  const ByteMasks* masks = reader.masks.get() + line.block_offset / 64;
  const unsigned shift = line.block_offset % 64;
  const auto bits_from = [shift](std::uint64_t first, std::uint64_t second) {
    return shift == 0 ? first : first >> shift | second << (64 - shift);
  };
  window.separators[0] = bits_from(masks[0].separators, masks[1].separators);
  window.separators[1] = bits_from(masks[1].separators, masks[2].separators);
  window.quotes[0] = bits_from(masks[0].quotes, masks[1].quotes);
  window.quotes[1] = bits_from(masks[1].quotes, masks[2].quotes);
  const std::size_t size = line.text.size();
  if (size < 64) {
    const std::uint64_t kept = (std::uint64_t{1} << size) - 1;
    window.separators[0] &= kept;
    window.quotes[0] &= kept;
    window.separators[1] = window.quotes[1] = 0;
  } else if (size < window_size) {
    const std::uint64_t kept = (std::uint64_t{1} << (size - 64)) - 1;
    window.separators[1] &= kept;
    window.quotes[1] &= kept;
  }
  return true;
}

// A 128-bit mask whose lowest set bits are taken off one by one, without a branch on which
// half holds them.
struct BitCursor {
  std::uint64_t low = 0;
  std::uint64_t high = 0;

  void drop_lowest() {
    const std::uint64_t next_high = high & (high - 1);
    high = low != 0 ? high : next_high;
    low &= low - 1;
  }
  // The position of the lowest set bit; `window_size` when none is left.
  std::size_t lowest() const {
    const auto in_low = static_cast<std::size_t>(std::countr_zero(low));
    const auto in_high = 64 + static_cast<std::size_t>(std::countr_zero(high));
    return low != 0 ? in_low : in_high;
  }
};

// The position of the first set bit of a 128-bit mask at or after `from`; `window_size` when
// there is none.
inline std::size_t next_bit(const std::uint64_t (&bits)[2], std::size_t from) {
  if (from >= window_size) return window_size;
  if (from < 64) {
    if (const std::uint64_t low = bits[0] & (~std::uint64_t{0} << from); low != 0) {
      return static_cast<std::size_t>(std::countr_zero(low));
    }
    from = 64;
  }
  const std::uint64_t high = bits[1] & (~std::uint64_t{0} << (from - 64));
  return high != 0 ? 64 + static_cast<std::size_t>(std::countr_zero(high)) : window_size;
}

// The separator that ends the field of `line` that starts at `start`, by the rule of the field
// finder: a field that begins with a double quote ends at the first separator met while the
// quotes from its start, that byte's own included, are even in number (so a quote that is the
// separator closes the field and ends it). `window_size` when the window holds no such
// separator, with `open` set when a quoted field is still open at the window's end.
inline std::size_t field_end_in_window(const LineWindow& window, std::string_view line, std::size_t start,
                                       bool& open) {
  open = false;
  if (start >= line.size() || line[start] != '"') return next_bit(window.separators, start);
  std::size_t quote = start;
  for (;;) {
    const std::size_t closing = next_bit(window.quotes, quote + 1);
    if (closing == window_size) {
      open = true;
      return window_size;
    }
    // From the closing quote itself: when the quote is the separator, it ends the field.
    const std::size_t separator = next_bit(window.separators, closing);
    quote = next_bit(window.quotes, closing + 1);
    if (separator < quote) return separator;
    if (quote == window_size) return window_size;
  }
}

// Whether a 128-bit mask has a bit in [from, to), to at most `window_size`.
inline bool any_bit_in(const std::uint64_t (&bits)[2], std::size_t from, std::size_t to) {
  const auto below = [](std::size_t end) {
    return end >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << end) - 1;
  };
  const std::uint64_t low = bits[0] & below(to) & ~below(from);
  const std::uint64_t high = bits[1] & below(to < 64 ? 0 : to - 64) & ~below(from < 64 ? 0 : from - 64);
  return (low | high) != 0;
}

// The position of the `count`-th separator (1 or more) at or after `from`, when no double
// quote comes before it; the line's size when the line has fewer, and no quote either. The
// separators of plain fields are counted so, a chunk at a time; `blocked` is set when a quote
// stops the count, and the caller then takes field by field.
inline std::size_t nth_separator_unquoted(FieldScanner& scanner, std::size_t from, int count, bool& blocked) {
  blocked = false;
  while (from < scanner.line.size()) {
    if (from - scanner.chunk_start >= scanner_chunk_size) load_chunk(scanner, from);
    const std::size_t shift = from - scanner.chunk_start;
    std::uint64_t separators = scanner.separators >> shift;
    const std::uint64_t quotes = scanner.quotes >> shift;
    // Separators are passed by clearing the lowest bit: a count of bits is no instruction
    // of every x86-64.
    for (; count > 1 && separators != 0; --count) separators &= separators - 1;
    if (separators != 0) {
      const int at = std::countr_zero(separators);
      blocked = (quotes & ((std::uint64_t{1} << at) - 1)) != 0;
      return from + static_cast<std::size_t>(at);
    }
    if (quotes != 0) {
      blocked = true;
      return from;
    }
    from = scanner.chunk_start + scanner_chunk_size;
  }
  return scanner.line.size();
}

}  // namespace pricetrack
