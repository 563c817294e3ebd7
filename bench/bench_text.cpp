/*
 * Draws repeatable pseudo-random numbers and turns UTF-8 word lists into single-byte text. Every
 * draw goes through next_u64, which advances the caller's state, so the number and order of calls
 * decide all later values. Recoding decodes one code point at a time, maps it to a byte and ends
 * the process when there is no mapping.
 */
#include "bench_text.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

std::uint64_t next_u64(Random& random) {
  std::uint64_t z = (random.state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint32_t below(Random& random, std::uint32_t bound) {
  // Scales the upper 32 bits of the draw by bound in 64-bit arithmetic, which cannot overflow, and
  // keeps the top half. An upper half of 0x80000000 with bound 100 gives 50.
  return static_cast<std::uint32_t>((next_u64(random) >> 32) * bound >> 32);
}

bool chance(Random& random, std::uint32_t percent) { return below(random, 100) < percent; }

namespace {

int cp1251_byte(std::uint32_t code_point) {
  if (code_point < 0x80) return static_cast<int>(code_point);
  // These 64 letters are contiguous in both encodings, so one offset serves: 0x430 becomes 0xE0.
  if (code_point >= 0x410 && code_point <= 0x44F) return static_cast<int>(code_point - 0x410 + 0xC0);
  switch (code_point) {
    case 0x401: return 0xA8;   // Ё
    case 0x451: return 0xB8;   // ё
    case 0x2116: return 0xB9;  // №
    case 0xAB: return 0xAB;    // «
    case 0xBB: return 0xBB;    // »
    case 0x2014: return 0x97;  // —
    default: return -1;
  }
}

}  // namespace

std::string to_cp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    std::uint32_t code_point = lead;
    std::size_t length = 1;
    if (lead >= 0xF0) {
      code_point = lead & 0x07u;
      length = 4;
    } else if (lead >= 0xE0) {
      code_point = lead & 0x0Fu;
      length = 3;
    } else if (lead >= 0xC0) {
      code_point = lead & 0x1Fu;
      length = 2;
    }
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
      code_point = (code_point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    int byte = cp1251_byte(code_point);
    if (byte < 0) {
      std::fprintf(stderr, "no CP1251 byte for U+%04X in a word list\n", static_cast<unsigned>(code_point));
      std::abort();
    }
    out.push_back(static_cast<char>(byte));
    i += length;
  }
  return out;
}

std::vector<std::string> recode(std::initializer_list<std::string_view> utf8) {
  std::vector<std::string> words;
  for (const std::string_view word : utf8) words.push_back(to_cp1251(word));
  return words;
}

}  // namespace bench
