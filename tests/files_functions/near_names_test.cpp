/*
 * Checks the suggestions near_names makes for a name that was not found, given the extension and a
 * list of file names. A single table drives it, and the results are compared in order, so ranking
 * counts as much as content.
 */
#include "files_functions/near_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pricetrack {
namespace {

struct NearCase {
  const char* what;
  std::string wanted;
  std::string extension;
  std::vector<std::string> names;
  std::vector<std::string> expected;
};

TEST(NearNames, NamesWhatTheUserMayHaveMeant) {
  const std::vector<std::string> folder = {"Price_Nov.csv", "price_dec.csv", "files.dat", "1.tdat",
                                           "2.tdat", "12.tdat", "notes.txt"};
  // Case and a missing extension cost nothing, while slips are counted: "Price_Dov.csv" is one
  // from "Price_Nov.csv" and two from "price_dec.csv", hence that order. Equal distances do not
  // follow the folder's order, as "daat.csv" comes before "dara.csv". A bare "3" gets no guess
  // although "1.tdat" is one digit away. The Cyrillic pair differs in two UTF-8 bytes but counts
  // as one slip.
  const std::vector<NearCase> cases = {
      {"another case", "price_nov.csv", ".csv", folder, {"Price_Nov.csv"}},
      {"the extension left out", "Price_Nov", ".csv", folder, {"Price_Nov.csv"}},
      {"the extension left out and another case", "PRICE_DEC", ".csv", folder, {"price_dec.csv"}},
      {"one letter wrong", "Prise_Nov.csv", ".csv", folder, {"Price_Nov.csv"}},
      {"two letters swapped", "Price_Nvo.csv", ".csv", folder, {"Price_Nov.csv"}},
      {"a letter left out", "Price_No.csv", ".csv", folder, {"Price_Nov.csv"}},
      {"one and two slips, nearest first", "Price_Dov.csv", ".csv", folder,
       {"Price_Nov.csv", "price_dec.csv"}},
      {"three slips are another name", "Prxce_Nxx.csv", ".csv", folder, {}},
      {"a slip and the extension left out", "Prise_Nov", ".csv", folder, {"Price_Nov.csv"}},
      {"a bare number is no typing error", "3", ".tdat", folder, {}},
      {"a numbered file in another case", "1", ".tdat", {"1.TDAT"}, {"1.TDAT"}},
      {"a short name allows no slip", "ab", ".tdat", {"ac.tdat", "ab.TDAT"}, {"ab.TDAT"}},
      {"one slip in a name of three", "abc.csv", ".csv", {"abd.csv", "xyz.csv"}, {"abd.csv"}},
      {"the name that is there is not a guess", "notes.txt", ".csv", folder, {}},
      {"at most three, nearest first", "data.csv", ".csv",
       {"dara.csv", "Data.csv", "daat.csv", "data.csv.csv", "datx.csv", "data"},
       {"Data.csv", "data.csv.csv", "daat.csv"}},
      {"no extension to add", "Notes.TXT", "", folder, {"notes.txt"}},
      {"a letter of another script is one character", "Прайс.csv", ".csv", {"Прайз.csv"},
       {"Прайз.csv"}},
      {"an empty folder", "a.csv", ".csv", {}, {}},
  };
  for (const NearCase& test : cases) {
    // A mismatch does not stop the loop, so one run shows each failing case by its description.
    EXPECT_EQ(near_names(test.wanted, test.extension, test.names), test.expected) << test.what;
  }
}

}  // namespace
}  // namespace pricetrack
