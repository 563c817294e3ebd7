// The chunk examiners of the field finder (the masks of a line outside the reader's block): the
// vector one and the dispatcher against the plain byte-at-a-time one, over the same lines.
#include "create_tdat/field_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace pricetrack {
namespace {

constexpr std::size_t longest_line = 257;

// A line at `offset` bytes past a 64-byte boundary, followed by the padding a line always has.
struct LineBytes {
  alignas(64) char bytes[64 + longest_line + line_padding] = {};
};

// Bytes that a mask marks or that a sloppy comparison would confuse with them: the quote, line
// ends, NUL, other separators, and bytes with the high bit set (negative as char). The padding
// is full of separators and quotes, which the masks must leave out.
void fill_line(std::mt19937& random, LineBytes& line, std::size_t offset, std::size_t length, char separator) {
  static constexpr char marked[] = {'"', '\n', '\r', '\0', ';', ',', '\t', '|', '\x80', '\xFF', '\x8A', '\xA2'};
  for (std::size_t i = 0; i < length + line_padding; ++i) {
    const unsigned choice = random() % 8;
    const bool padding = i >= length;
    line.bytes[offset + i] = choice == 0 || (padding && choice < 3) ? separator
                             : choice < 2 || (padding && choice < 5) ? '"'
                             : choice < 5                           ? marked[random() % sizeof marked]
                                                                    : static_cast<char>(random() % 256);
  }
}

using Examiner = void (*)(FieldScanner&, std::size_t);

struct NamedExaminer {
  const char* name;
  Examiner examine;
};

std::vector<NamedExaminer> vector_examiners() {
  std::vector<NamedExaminer> examiners = {{"dispatcher", examine_chunk}};
#if defined(PRICETRACK_FIELD_SCANNER_SSE2)
  examiners.push_back({"sse2", examine_chunk_sse2});
#endif
  return examiners;
}

std::string bits(std::uint64_t mask) {
  std::string text;
  for (int i = 0; i < 64; ++i) text += (mask >> i & 1) != 0 ? '1' : '.';
  return text;
}

FieldScanner scanner_of(std::string_view line, char separator) {
  FieldScanner scanner;
  scanner.line = line;
  scanner.separator = separator;
  scanner.chunk_start = SIZE_MAX - scanner_chunk_size;
  return scanner;
}

// Every separator value; lines that start at every offset from a 64-byte boundary (so that the
// vector loads meet every alignment) and end anywhere in a 16-byte part and a chunk; each chunk
// examined from its first byte, from one inside it and from its last byte in the line.
TEST(FieldScanner, VectorExaminerGivesThePlainMasks) {
  const std::vector<NamedExaminer> examiners = vector_examiners();
  const std::vector<std::size_t> lengths = {1, 2, 15, 16, 17, 33, 63, 64, 65, 79, 127, 128, 129, 190, 192, 193,
                                            longest_line};
  std::mt19937 random(22);
  LineBytes line;
  int failures = 0;
  for (int value = 0; value < 256; ++value) {
    const char separator = static_cast<char>(value);
    for (std::size_t offset = 0; offset < 64; ++offset) {
      for (const std::size_t length : lengths) {
        fill_line(random, line, offset, length, separator);
        const std::string_view text(line.bytes + offset, length);
        for (std::size_t start = 0; start < length; start += scanner_chunk_size) {
          const std::size_t last = std::min(start + scanner_chunk_size, length) - 1;
          for (const std::size_t from : {start, start + random() % (last - start + 1), last}) {
            FieldScanner expected = scanner_of(text, separator);
            examine_chunk_plain(expected, from);
            for (const NamedExaminer& examiner : examiners) {
              FieldScanner made = scanner_of(text, separator);
              examiner.examine(made, from);
              if (made.chunk_start == expected.chunk_start && made.separators == expected.separators &&
                  made.quotes == expected.quotes) {
                continue;
              }
              ADD_FAILURE() << examiner.name << ", separator " << value << ", line of " << length
                            << " bytes at offset " << offset << ", from " << from << ": chunk at "
                            << made.chunk_start << " (expected " << expected.chunk_start << ")\n separators "
                            << bits(made.separators) << "\n expected   " << bits(expected.separators)
                            << "\n quotes     " << bits(made.quotes) << "\n expected   " << bits(expected.quotes);
              if (++failures == 10) return;
            }
          }
        }
      }
    }
  }
}

// The plain examiner itself, on bytes whose marks are known: the rule the others are held to.
TEST(FieldScanner, PlainExaminerMarksTheLinesSeparatorsAndQuotesOnly) {
  LineBytes line;
  // 70 bytes, then padding of separators and quotes that belongs to no line.
  using namespace std::string_literals;
  std::string text = std::string(60, 'x') + "1;\"a;\"\0;\n\xFF"s;
  text.append(line_padding, ';');
  text[75] = '"';
  std::copy(text.begin(), text.end(), line.bytes);
  const std::string_view bytes(line.bytes, 70);

  FieldScanner scanner = scanner_of(bytes, ';');
  examine_chunk_plain(scanner, 10);
  EXPECT_EQ(scanner.chunk_start, 0u);
  EXPECT_EQ(bits(scanner.separators), std::string(61, '.') + "1..");
  EXPECT_EQ(bits(scanner.quotes), std::string(62, '.') + "1.");
  examine_chunk_plain(scanner, 69);
  EXPECT_EQ(scanner.chunk_start, 64u);
  EXPECT_EQ(bits(scanner.separators), "1..1" + std::string(60, '.'));
  EXPECT_EQ(bits(scanner.quotes), ".1" + std::string(62, '.'));

  scanner = scanner_of(bytes, '"');
  examine_chunk_plain(scanner, 64);
  EXPECT_EQ(bits(scanner.separators), bits(scanner.quotes));
}

}  // namespace
}  // namespace pricetrack
