// Finds the separators and double quotes of one price-list line. The line is examined 64
// bytes at a time and each byte class kept as a bit mask, so that passing a field costs a few
// bit operations instead of a search call.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/line_reader.h"

namespace pricetrack {

inline constexpr std::size_t scanner_chunk_size = line_padding;

struct FieldScanner {
  std::string_view line;  // followed by `line_padding` readable bytes
  char separator = 0;
  std::size_t chunk_start = 0;   // far from every position until the first chunk is loaded
  std::uint64_t separators = 0;  // bit i: byte chunk_start + i is the separator
  std::uint64_t quotes = 0;      // bit i: byte chunk_start + i is a double quote
};

inline void start_scanner(FieldScanner& scanner, std::string_view line, char separator) {
  scanner.line = line;
  scanner.separator = separator;
  scanner.chunk_start = SIZE_MAX - scanner_chunk_size;
}

// Fills the masks for the 64 bytes from `start`; bytes past the line's end count for neither.
void load_chunk(FieldScanner& scanner, std::size_t start);

enum class ScanFor { separator, quote, separator_or_quote };

// The position of the first byte of the kind wanted at or after `from`; the line's size when
// there is none.
inline std::size_t next_byte(FieldScanner& scanner, std::size_t from, ScanFor wanted) {
  while (from < scanner.line.size()) {
    if (from - scanner.chunk_start >= scanner_chunk_size) {
      load_chunk(scanner, from - from % scanner_chunk_size);
    }
    std::uint64_t candidates = wanted == ScanFor::separator ? scanner.separators
                               : wanted == ScanFor::quote   ? scanner.quotes
                                                            : scanner.separators | scanner.quotes;
    candidates >>= from - scanner.chunk_start;
    if (candidates != 0) return from + static_cast<std::size_t>(std::countr_zero(candidates));
    from = scanner.chunk_start + scanner_chunk_size;
  }
  return scanner.line.size();
}

}  // namespace pricetrack
