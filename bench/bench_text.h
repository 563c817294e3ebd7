// What both input generators share: a seeded random source whose sequence is the same on every
// platform and compiler, and the recoding of the UTF-8 word lists into the bytes of CP1251.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <initializer_list>
#include <vector>

namespace bench {

// splitmix64: the standard library's distributions differ between implementations, so the
// generators draw every number from this.
struct Random {
  std::uint64_t state = 0;
};

std::uint64_t next_u64(Random& random);

// A number in [0, bound); bound > 0.
std::uint32_t below(Random& random, std::uint32_t bound);

// True with probability percent / 100.
bool chance(Random& random, std::uint32_t percent);

// Cyrillic letters, Ё/ё, №, «», — and ASCII; any other code point is a programming error in a
// word list and aborts.
std::string to_cp1251(std::string_view utf8);

// A word list recoded word by word.
std::vector<std::string> recode(std::initializer_list<std::string_view> utf8);

}  // namespace bench
