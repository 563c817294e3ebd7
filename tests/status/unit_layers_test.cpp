// The direction of the includes between units: the commands are reached only from src/main, and
// the status unit at the bottom leans on nothing but what it prints through.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include {
  std::string file;     // relative to the repository
  std::string target;   // as written between the quotes
};

// Reads the sources as plain text, line by line, so neither the preprocessor nor conditional
// blocks play a part: an include counts even where a build would skip it.
std::vector<Include> project_includes(const std::string& folder) {
  const fs::path root = PRICETRACK_SOURCE_DIR;
  std::vector<Include> includes;
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    std::ifstream in(entry.path());
    // Forward slashes on every platform, which the prefixes compared in the tests rely on.
    const std::string file = fs::relative(entry.path(), root).generic_string();
    for (std::string line; std::getline(in, line);) {
      const std::string opening = "#include \"";
      // Counts only a directive written exactly so from the first column; includes in angle
      // brackets are passed over.
      if (line.rfind(opening, 0) != 0) continue;
      // The search starts behind the opening quote, at 10: for "run_log/list_date.h" the closing
      // quote is at 29, and the 19 characters between are kept.
      const std::size_t end = line.find('"', opening.size());
      if (end != std::string::npos) includes.push_back({file, line.substr(opening.size(), end - opening.size())});
    }
  }
  return includes;
}

// With 0 as the last position allowed, rfind tries the start alone and does not search the rest.
bool starts_with(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

TEST(UnitLayers, OnlyTheDriverIncludesSrcMain) {
  std::vector<Include> includes = project_includes("src");
  const std::vector<Include> test_includes = project_includes("tests");
  includes.insert(includes.end(), test_includes.begin(), test_includes.end());
  // Without any includes the loop would check nothing and the test would pass, for instance if the
  // folders held no sources.
  ASSERT_FALSE(includes.empty());
  for (const Include& include : includes) {
    // The driver's own files and its tests may include its headers.
    if (starts_with(include.file, "src/main/") || starts_with(include.file, "tests/main/")) continue;
    EXPECT_FALSE(starts_with(include.target, "main/")) << include.file << " includes " << include.target;
  }
}

TEST(UnitLayers, TheStatusUnitIncludesOnlyWhatItPrintsThrough) {
  // Compared as whole paths, unlike the unit's own headers, which pass by their prefix: another
  // header from platform/ fails until it is listed here.
  const std::vector<std::string> allowed = {"messages/messages.h", "platform/console.h", "platform/file_system.h"};
  const std::vector<Include> includes = project_includes("src/status");
  ASSERT_FALSE(includes.empty());
  for (const Include& include : includes) {
    const bool own = starts_with(include.target, "status/");
    const bool printing = std::find(allowed.begin(), allowed.end(), include.target) != allowed.end();
    EXPECT_TRUE(own || printing) << include.file << " includes " << include.target;
  }
}

}  // namespace
