// The decimal writing of result-table values, against the standard library's.
#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace pricetrack {
namespace {

std::string formatted(std::int32_t value) {
  char text[16];
  return std::string(text, format_int32(text, value));
}

std::string expected(std::int32_t value) {
  char text[16];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

TEST(FormatInt32, WritesTheSameDigitsAsToChars) {
  // Every width of number is met at its edges, where the digit count is easiest to get wrong.
  std::vector<std::int64_t> values = {std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max()};
  for (std::int64_t power = 1; power <= 1000000000; power *= 10) {
    for (const std::int64_t near : {power - 1, power, power + 1, 2 * power - 1, 5 * power}) {
      values.push_back(near);
      values.push_back(-near);
    }
  }
  for (std::int64_t bit = 1; bit <= std::numeric_limits<std::int32_t>::max(); bit *= 2) {
    values.push_back(bit - 1);
    values.push_back(bit);
  }
  for (std::int64_t value = -1000; value <= 1000; ++value) values.push_back(value);
  for (const std::int64_t value : values) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
      continue;
    }
    const auto narrow = static_cast<std::int32_t>(value);
    EXPECT_EQ(formatted(narrow), expected(narrow)) << value;
  }
}

}  // namespace
}  // namespace pricetrack
