/*
 * Checks that cp866 turns UTF-8 literals into the expected CP866 bytes, that the conversion can be
 * undone, and that some messages keep the sizes and endings that other code relies on.
 */
#include "messages/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "support/cp866_as_utf8.h"

namespace pricetrack {
namespace {

std::string hex(std::string_view bytes) {
  std::string text;
  char piece[4];
  for (const char c : bytes) {
    // Without the cast a signed char of 0x8D would widen to FFFFFF8D, and the four-byte buffer
    // would keep only "FFF".
    std::snprintf(piece, sizeof piece, "%02X ", static_cast<unsigned char>(c));
    text += piece;
  }
  return text;
}

TEST(Messages, AreStoredAsCp866Bytes) {
  EXPECT_EQ(hex(msg::no_price_file.view().substr(0, 4)), "8D A5 20 E3 ");
  // "ё" and "Ё" sit outside the two main runs of the Cyrillic letters.
  EXPECT_EQ(hex(cp866("ёЁ").view()), "F1 F0 ");
  // The lower-case letters break between п (AF) and р (E0), so this pair spans both runs.
  EXPECT_EQ(hex(cp866("Ая пр").view()), "80 EF 20 AF E0 ");
  EXPECT_EQ(msg::usage_open.view().size(), 21u);
  EXPECT_EQ(msg::usage_average.view().size(), 26u);
  EXPECT_EQ(msg::usage_combine.view().size(), 26u);
  EXPECT_EQ(msg::usage_help.view().size(), 11u);
  EXPECT_EQ(msg::count_file_written.view().substr(msg::count_file_written.view().size() - 8),
            "%d.tdat\n");
}

TEST(Messages, ConvertBackToTheSameUtf8) {
  const std::string utf8 = "Проверьте права доступа к каталогу, ёлка: №5 ░█";
  constexpr auto text = cp866("Проверьте права доступа к каталогу, ёлка: №5 ░█");
  std::string back;
  testing_support::append_cp866_as_utf8(text.view(), back);
  EXPECT_EQ(back, utf8);
}

TEST(Messages, EveryByteOfTheUpperHalfHasItsOwnLetter) {
  // A letter listed twice could not be turned back into one certain byte. The counters are int
  // because an unsigned char would never pass 0xFF.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    for (int other = byte + 1; other <= 0xFF; ++other) {
      ASSERT_NE(cp866_upper_half[byte - 0x80], cp866_upper_half[other - 0x80]) << byte << " " << other;
    }
  }
}

}  // namespace
}  // namespace pricetrack
