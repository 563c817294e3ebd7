// --check against -o on the built tool, over every price list the repository holds: the sample
// lists and the files of the command-line cases, the seeds the fuzz targets start from. The
// check must show the count-file lines that -o writes, as a pipe shows them (CP866, read from
// UTF-8 or Windows-1251), warn exactly when -o warns, and leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "messages/cp866.h"
#include "messages/list_text.h"
#include "messages/messages.h"
#include "support/test_support.h"
#include "support/tool_run.h"

namespace pricetrack {
namespace {

namespace stdfs = std::filesystem;
using testing_support::filled;
using testing_support::read_file;

// Runs the tool in the current folder with nothing on standard input.
testing_support::ToolResult run_tool(const std::vector<std::string>& words) {
  testing_support::ToolRun run;
  run.words = words;
  return testing_support::run_tool(run);
}

std::vector<stdfs::path> price_lists() {
  const stdfs::path root = PRICETRACK_SOURCE_DIR;
  std::vector<stdfs::path> lists;
  for (const auto& entry : stdfs::directory_iterator(root / "examples")) {
    if (entry.path().extension() == ".csv") lists.push_back(entry.path());
  }
  for (const auto& entry : stdfs::directory_iterator(root / "tests/golden/cases")) {
    const stdfs::path before = entry.path() / "before";
    if (!stdfs::is_directory(before)) continue;
    for (const auto& file : stdfs::directory_iterator(before)) {
      const std::string extension = file.path().extension().string();
      if (!file.is_symlink() && file.is_regular_file() &&
          (extension == ".csv" || extension == ".txt")) {
        lists.push_back(file.path());
      }
    }
  }
  std::sort(lists.begin(), lists.end());
  return lists;
}

std::vector<std::string> files_in(const stdfs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : stdfs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The count file as a pipe shows it: its names read as UTF-8 when they are, else as
// Windows-1251, in CP866, "?" for a character CP866 lacks and for a control.
std::string shown_on_a_pipe(const std::string& count_file) {
  const TextCharset charset = charset_of_text(count_file);
  std::string shown;
  for (std::size_t at = 0; at < count_file.size();) {
    const char32_t c = next_character(count_file, at, charset);
    if (c == U'\n' || c == U'\t' || (c >= 0x20 && c < 0x7F)) {
      shown.push_back(static_cast<char>(c));
      continue;
    }
    const auto* found = std::find(cp866_upper_half.begin(), cp866_upper_half.end(), c);
    shown.push_back(found == cp866_upper_half.end() || (c >= 0x80 && c <= 0x9F)
                        ? '?'
                        : static_cast<char>(0x80 + (found - cp866_upper_half.begin())));
  }
  return shown;
}

TEST(CheckPriceList, ShowsTheCountFileOfOpenAndWarnsWhenItWarns) {
  const std::vector<stdfs::path> lists = price_lists();
  ASSERT_GT(lists.size(), 20u);
  int checked = 0;
  for (const stdfs::path& list : lists) {
    SCOPED_TRACE(list.string());
    const std::string bytes = read_file(list);
    testing_support::ScratchDir scratch;
    stdfs::create_directory("open");
    stdfs::create_directory("check");

    stdfs::current_path("open");
    testing_support::write_file("p.csv", bytes);
    const testing_support::ToolResult open = run_tool({"-o", "p.csv"});
    const bool written = open.exit_code == 0 && stdfs::exists("1.tdat");
    const std::string count_file = written ? read_file("1.tdat") : "";
    stdfs::current_path("../check");
    testing_support::write_file("p.csv", bytes);
    const testing_support::ToolResult check = run_tool({"--check", "p.csv"});
    EXPECT_EQ(files_in("."), std::vector<std::string>{"p.csv"});
    stdfs::current_path("..");

    if (open.exit_code == 1) {
      EXPECT_EQ(check.exit_code, 1);
      continue;
    }
    ASSERT_TRUE(written) << open.out << open.err;
    const auto lines = std::count(count_file.begin(), count_file.end(), '\n');
    const std::string shown =
        filled(msg::check_count_file_heading, {std::to_string(lines)}) + shown_on_a_pipe(count_file);
    if (open.err.empty()) {
      EXPECT_EQ(check.exit_code, 0);
      EXPECT_NE(check.out.find(shown + std::string(msg::check_no_warnings)), std::string::npos)
          << check.out;
    } else {
      EXPECT_EQ(check.exit_code, 4) << open.err;
      EXPECT_NE(check.out.find(shown + std::string(msg::check_warnings_heading)), std::string::npos)
          << check.out;
      EXPECT_TRUE(open.err.ends_with(filled(msg::check_hint, {"p.csv"}))) << open.err;
    }
    ++checked;
  }
  EXPECT_GT(checked, 20);
}

}  // namespace
}  // namespace pricetrack
