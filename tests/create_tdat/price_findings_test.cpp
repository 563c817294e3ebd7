#include "create_tdat/price_findings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pricetrack {
namespace {

TEST(PriceFindings, TellsASecondNumberFromThousandsSetApart) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"12,5", true},          {"7,00", true},           {"5-10", true},
      {"1,5 шт", true},        {"1 000,5", true},        {"1000 000", true},
      {"1 00", true},          {"1  000", true},         {"1 0000", true},
      {"1 000", false},        {"12 000 шт", false},     {"1 000 000", false},
      {"1\xA0" "000", false},  {"1\xC2\xA0" "000", false}, {"1\xE2\x80\xAF" "000", false},
      {"3 шт", false},         {"", false},              {"шт", false},
  };
  for (const auto& [quantity, second] : cases) EXPECT_EQ(has_second_number(quantity), second) << quantity;
}

}  // namespace
}  // namespace pricetrack
