// The vector mask makers against the plain byte-at-a-time one, over the same blocks.
#include "platform/byte_masks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace pricetrack {
namespace {

constexpr std::size_t block_words = 9;  // a few words more than a window of 128 bytes spans

// A block as the line reader leaves it: `length` bytes of text, then zeros to the end of its
// last word, starting 32-byte aligned.
struct Block {
  alignas(32) char bytes[64 * block_words] = {};
};

// Bytes that a mask marks or that a sloppy comparison would confuse with them: the line end, CR,
// the quote, NUL, separators, and bytes with the high bit set (signed as char).
Block generated_block(std::mt19937& random, std::size_t length, char separator) {
  static constexpr char marked[] = {'\n', '\r', '"', '\0', ';', ',', '\t', '\x80', '\xFF', '\x8A', '\xA2'};
  Block block;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned choice = random() % 8;
    block.bytes[i] = choice == 0   ? separator
                     : choice < 4 ? marked[random() % sizeof marked]
                                  : static_cast<char>(random() % 256);
  }
  return block;
}

using Maker = void (*)(const char*, std::size_t, char, ByteMasks*);

struct NamedMaker {
  const char* name;
  Maker make;
};

std::vector<NamedMaker> vector_makers() {
  std::vector<NamedMaker> makers = {{"dispatcher", make_byte_masks}};
#if defined(PRICETRACK_BYTE_MASKS_X86_64)
  makers.push_back({"sse2", make_byte_masks_sse2});
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) makers.push_back({"avx2", make_byte_masks_avx2});
#endif
  return makers;
}

std::string bits(std::uint64_t mask) {
  std::string text;
  for (int i = 0; i < 64; ++i) text += (mask >> i & 1) != 0 ? '1' : '.';
  return text;
}

// Every separator value, a maker's run started at every word of a block and stopped at every
// length after it, over text that ends anywhere in a word (so that its zero tail is masked too).
TEST(ByteMasks, VectorMakersGiveThePlainMasks) {
  const std::vector<NamedMaker> makers = vector_makers();
  std::mt19937 random(22);
  for (int value = 0; value < 256; ++value) {
    const char separator = static_cast<char>(value);
    const std::vector<std::size_t> lengths = {0,   1,   63,  64,  65,  127, 128,
                                              129, 64 * block_words - 1, 64 * block_words,
                                              200 + static_cast<std::size_t>(value % 64)};
    for (const std::size_t length : lengths) {
      const Block block = generated_block(random, length, separator);
      for (std::size_t first = 0; first < block_words; first += 4) {
        const std::size_t count = block_words - first;
        ByteMasks expected[block_words];
        make_byte_masks_plain(block.bytes + 64 * first, count, separator, expected);
        for (const NamedMaker& maker : makers) {
          ByteMasks made[block_words];
          maker.make(block.bytes + 64 * first, count, separator, made);
          for (std::size_t word = 0; word < count; ++word) {
            const std::string where = std::string(maker.name) + ", separator " + std::to_string(value) +
                                      ", text of " + std::to_string(length) + " bytes, word " +
                                      std::to_string(first + word);
            EXPECT_EQ(bits(made[word].newlines), bits(expected[word].newlines)) << where;
            EXPECT_EQ(bits(made[word].separators), bits(expected[word].separators)) << where;
            EXPECT_EQ(bits(made[word].quotes), bits(expected[word].quotes)) << where;
          }
        }
      }
    }
  }
}

// The 128 bits of two words with the bits at `positions` set.
std::string marked_at(const std::vector<int>& positions) {
  std::string text(128, '.');
  for (const int position : positions) text[static_cast<std::size_t>(position)] = '1';
  return text;
}

// The plain maker itself, on bytes whose marks are known: the rule the others are held to.
TEST(ByteMasks, PlainMakerMarksLineEndsSeparatorsAndQuotes) {
  Block block;
  // From byte 60, across the end of the first word.
  const char text[] = "12;\"a;b\"\r\n\"\"\"\"\0;\n";
  std::copy(text, text + sizeof text - 1, block.bytes + 60);
  ByteMasks masks[2];
  make_byte_masks_plain(block.bytes, 2, ';', masks);
  EXPECT_EQ(bits(masks[0].newlines) + bits(masks[1].newlines), marked_at({69, 76}));
  EXPECT_EQ(bits(masks[0].separators) + bits(masks[1].separators), marked_at({62, 65, 75}));
  EXPECT_EQ(bits(masks[0].quotes) + bits(masks[1].quotes), marked_at({63, 67, 70, 71, 72, 73}));
  make_byte_masks_plain(block.bytes, 2, '"', masks);
  EXPECT_EQ(bits(masks[0].separators) + bits(masks[1].separators), marked_at({63, 67, 70, 71, 72, 73}));
}

}  // namespace
}  // namespace pricetrack
