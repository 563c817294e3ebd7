// The Windows start-up's splitting of the command line and expansion of wildcards, run on
// plain strings with a made-up folder listing.
#include "platform/startup.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <string>
#include <vector>

namespace pricetrack::startup {
namespace {

using Words = std::vector<std::string>;

Words texts(const std::vector<CommandWord>& words) {
  Words result;
  for (const CommandWord& word : words) result.push_back(word.text);
  return result;
}

struct SplitCase {
  const char* command_line;
  Words expected;
};

TEST(SplitCommandLine, FollowsTheRuntimesQuotingRules) {
  // Backslashes count only before a quote: each pair gives one backslash, and an odd one left over
  // makes the quote a plain character. So a\\\"b becomes a\"b, while the two in "C:\dir\\" give
  // one and the quote closes. In the program name they never escape, which is why C:\tools\"price
  // track"x keeps its backslash and the quotes still group.
  const SplitCase cases[] = {
      {"pricetrack -a 1 2", {"pricetrack", "-a", "1", "2"}},
      {"pricetrack", {"pricetrack"}},
      {"", {""}},
      {" -h", {"", "-h"}},  // a blank first: the program name is empty
      {"p \t a \t ", {"p", "a"}},
      {R"("C:\Program Files\pricetrack.exe" -h)", {R"(C:\Program Files\pricetrack.exe)", "-h"}},
      {R"(C:\tools\"price track"x -h)", {R"(C:\tools\price trackx)", "-h"}},
      {R"(p "a b" c)", {"p", "a b", "c"}},
      {R"(p a"b c"d)", {"p", "ab cd"}},
      {R"(p "a b)", {"p", "a b"}},  // a quote left open runs to the end
      {R"(p "" x)", {"p", "", "x"}},
      {R"(p a\\b c\)", {"p", R"(a\\b)", R"(c\)"}},  // backslashes before no quote stay
      {R"(p a\"b)", {"p", R"(a"b)"}},
      {R"(p a\\"b c")", {"p", R"(a\b c)"}},
      {R"(p a\\\"b)", {"p", R"(a\"b)"}},
      {R"(p "a\" b")", {"p", R"(a" b)"}},
      {R"(p "a""b" c)", {"p", R"(a"b)", "c"}},  // "" inside quotes: a quote, still quoted
      {R"(p "C:\dir\\" x)", {"p", R"(C:\dir\)", "x"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(texts(split_command_line(c.command_line)), c.expected) << c.command_line;
  }
}

TEST(SplitCommandLine, MarksOnlyWildcardsOutsideQuotes) {
  const auto words = split_command_line(R"(p* *.tdat "*.tdat" a"?"b x\* 1-3 "a"?)");
  ASSERT_EQ(words.size(), 7u);
  // The star in p* is not marked because that word is the program name. In a"?"b the question mark
  // is inside the quotes, in "a"? it follows the closing one, and the backslash in x\* does not
  // protect the star.
  const bool expected[] = {false, true, false, false, true, false, true};
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].has_wildcard, expected[i]) << words[i].text;
  }
}

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(NameMatches, StarAndQuestionMarkWithoutRegardToCase) {
  // A star may have to take more after a first try fails: for *ab against aab it first takes
  // nothing, a matches but b meets a, and only when the star takes one a does the rest fit.
  const MatchCase cases[] = {
      {"*.TDAT", "1.tdat", true},       {"*.tdat", "12.TDat", true},
      {"*.tdat", "1.tdat.bak", false},  {"*.tdat", "1.tda", false},
      {"?.tdat", "1.tdat", true},       {"?.tdat", "10.tdat", false},
      {"*", "x", true},                 {"**", "x", true},
      {"", "x", false},                 {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},       {"*a", "baaa", true},
      {"*ab", "aab", true},             {"a?c*", "abcdef", true},
      {"1*", "files.dat", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(name_matches(c.pattern, c.name, ascii_upper_case), c.matches) << c.pattern << " " << c.name;
  }
}

// The upper case of the few Cyrillic letters below, as the system's function would give it.
std::string cyrillic_upper_case(std::string_view name) {
  std::string upper = ascii_upper_case(name);
  for (const auto& [lower, capital] : {std::pair{"п", "П"}, {"р", "Р"}, {"а", "А"}, {"й", "Й"}, {"с", "С"}}) {
    // Both cases of these letters take two bytes in UTF-8, so replacing two bytes keeps the
    // length. Each pass removes one small letter, so the search ends.
    for (std::size_t at; (at = upper.find(lower)) != std::string::npos;) upper.replace(at, 2, capital);
  }
  return upper;
}

TEST(NameMatches, TakesLettersOfAnyScriptWhole) {
  const MatchCase cases[] = {
      {"ПРАЙС*", "прайс.csv", true},         // the case of the system's function
      {"?райс.csv", "прайс.csv", true},      // "?" is one letter of two bytes
      {"??райс.csv", "прайс.csv", false},
      {"price?.csv", "price😀.csv", true},   // and of four
      {"price??.csv", "price😀.csv", false},
      {"*?.csv", "😀.csv", true},
      {"*??.csv", "😀.csv", false},
      {"*с.csv", "прайс.csv", true},
      {"τ*", "τιμή.csv", true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(name_matches(c.pattern, c.name, cyrillic_upper_case), c.matches) << c.pattern << " " << c.name;
  }
  // ASCII folding leaves Cyrillic letters as they are, so the match depends on the upper-case
  // function passed in.
  EXPECT_FALSE(name_matches("ПРАЙС*", "прайс.csv", ascii_upper_case));
}

// Runs expand_command_line against folders held in memory. The listing callback records every
// folder asked for in listed, which grows over all calls within a test, while origins is cleared
// before each call.
class ExpandCommandLine : public testing::Test {
 protected:
  Words expand(const char* command_line) {
    origins.clear();
    return expand_command_line(
        command_line,
        [this](const std::string& folder) {
          listed.push_back(folder);
          const auto found = folders.find(folder);
          // An unknown folder lists as empty, which stands for a missing one.
          return found == folders.end() ? Words{} : found->second;
        },
        ascii_upper_case, &origins);
  }

  // The keys are the folder part of a pattern exactly as typed, with its separator or drive colon;
  // the empty key is the current folder. The names are out of order and of mixed case, so sorted
  // results must come from the expansion.
  std::map<std::string, Words> folders = {
      {"", {".", "..", "2.tdat", "files.dat", "1.TDAT", "10.tdat", "1.adat", "B.csv", "a.csv",
            ".hidden"}},
      {R"(data\)", {"3.tdat", "4.TDAT"}},
      {"C:", {"5.tdat"}},
      {"old/", {"6.tdat"}},
  };
  Words listed;
  std::vector<WordOrigin> origins;
};

TEST_F(ExpandCommandLine, ReplacesAPatternByTheSortedMatches) {
  // The order goes by characters, not by numbers: the dot sorts before 0, so 1.TDAT precedes
  // 10.tdat, and 10.tdat precedes 2.tdat. The words around the pattern keep their places.
  EXPECT_EQ(expand("pricetrack -a 7 *.TDAT 8"),
            (Words{"pricetrack", "-a", "7", "1.TDAT", "10.tdat", "2.tdat", "8"}));
  // By bytes B would come before a; with case ignored a.csv is first.
  EXPECT_EQ(expand("p -c *.csv"), (Words{"p", "-c", "a.csv", "B.csv"}));  // not byte order
  EXPECT_EQ(expand("p -a ?.tdat"), (Words{"p", "-a", "1.TDAT", "2.tdat"}));
}

TEST_F(ExpandCommandLine, KeepsTheFolderOfThePattern) {
  EXPECT_EQ(expand(R"(p -a data\*.tdat C:*.tdat old/*)"),
            (Words{"p", "-a", R"(data\3.tdat)", R"(data\4.TDAT)", "C:5.tdat", "old/6.tdat"}));
  // Each pattern asks for its own folder once, in the order of the words.
  EXPECT_EQ(listed, (Words{R"(data\)", "C:", "old/"}));
}

TEST_F(ExpandCommandLine, LeavesWordsThatMatchNothingOrAreQuoted) {
  // Quoting part of a word protects only that part: in "1.t"* the star is outside, so the word
  // still expands. A pattern without matches is passed on as typed.
  EXPECT_EQ(expand(R"(p -a *.xls "*.tdat" "1.t"*)"),
            (Words{"p", "-a", "*.xls", "*.tdat", "1.TDAT"}));
  EXPECT_EQ(expand(R"(p -a missing\*.tdat)"), (Words{"p", "-a", R"(missing\*.tdat)"}));
}

// The file list takes a name a pattern gave whole, and -o says how many a pattern gave.
TEST_F(ExpandCommandLine, TellsWhichWordsAPatternGave) {
  EXPECT_EQ(expand(R"(p -a 1-2 ?.tdat *.xls "*.csv")"),
            (Words{"p", "-a", "1-2", "1.TDAT", "2.tdat", "*.xls", "*.csv"}));
  // Origins run parallel to the resulting words, so a pattern with two matches fills two entries,
  // each carrying the pattern and the full count of 2.
  ASSERT_EQ(origins.size(), 7u);
  for (const std::size_t typed : {0u, 1u, 2u, 6u}) {
    EXPECT_TRUE(origins[typed].pattern.empty()) << typed;
    EXPECT_EQ(origins[typed].matches, 0u) << typed;
  }
  for (const std::size_t matched : {3u, 4u}) {
    EXPECT_EQ(origins[matched].pattern, "?.tdat");
    EXPECT_EQ(origins[matched].matches, 2u);
  }
  // A pattern that matched nothing is still recorded, with a count of 0; that tells it from a
  // typed or quoted word, whose pattern is empty.
  EXPECT_EQ(origins[5].pattern, "*.xls");
  EXPECT_EQ(origins[5].matches, 0u);
}

TEST_F(ExpandCommandLine, NeverNamesTheFolderItselfOrItsParent) {
  // The pattern .* also fits "." and "..", both in the listing, and they must be dropped.
  EXPECT_EQ(expand("p -a .*"), (Words{"p", "-a", ".hidden"}));
}

TEST_F(ExpandCommandLine, LeavesTheProgramNameAlone) {
  EXPECT_EQ(expand("*.tdat -h"), (Words{"*.tdat", "-h"}));
  // The current folder holds matching .tdat names, yet it is not even listed for the first word.
  EXPECT_TRUE(listed.empty());
}

}  // namespace
}  // namespace pricetrack::startup
