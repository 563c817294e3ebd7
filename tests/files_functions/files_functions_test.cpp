/*
 * Runs file-list words through open_files on small real files and checks which files opened, in
 * what order, with what status and messages. The fixture fills a scratch folder, expand builds the
 * argument list, captures both output streams and reads each chain entry back, and the tests
 * compare the outcome with expected names. The last test calls open_file directly for its report
 * and its fallback to the extension.
 */
#include "files_functions/files_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/messages.h"
#include "support/test_support.h"

namespace pricetrack {
namespace {

using testing_support::ScratchDir;
using testing_support::write_file;

// Every file holds its own name, so the chain tells which files opened, in which order.
std::string content_of(ChainedInput& file) {
  // One block of 64 bytes holds any content these tests write. A failed read gives an empty
  // string, which matches no expected name.
  char bytes[64];
  std::size_t count = 0;
  if (fs::read_block(file.input, bytes, sizeof bytes, count) != 0) return "";
  return std::string(bytes, count);
}

struct ListOutcome {
  int status;
  std::vector<std::string> opened;
  std::string out;
  std::string err;
  bool chain_closed;
};

// The words follow two fixed arguments, and open_files gets their count separately, so {"1-2",
// "5"} passes four arguments and a quantity of 2.
ListOutcome expand(const std::vector<std::string>& words, std::string_view extension = ".tdat") {
  std::vector<std::string> argv = {"pricetrack", "-a"};
  argv.insert(argv.end(), words.begin(), words.end());
  FileChain chain;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = exit_value(open_files(argv, extension, static_cast<int>(words.size()), chain));
  // Braced initialisers run left to right, so both captures have ended before the loop below can
  // report a failed check.
  ListOutcome outcome{status, {}, testing::internal::GetCapturedStdout(),
                      testing::internal::GetCapturedStderr(), true};
  for (ChainedInput& file : chain) {
    // The open state has to be noted before reopen_file, which makes the entry readable again and
    // so would hide whether open_files had closed it.
    if (file.input.is_open()) outcome.chain_closed = false;
    EXPECT_EQ(reopen_file(file), ExitCode::ok);
    outcome.opened.push_back(content_of(file));
  }
  return outcome;
}

// scratch_ is a member, so it exists before SetUp writes the files and lasts until the test body
// has ended.
class FileLists : public testing::Test {
 protected:
  void SetUp() override {
    for (int n = 0; n <= 19; ++n) write_file(std::to_string(n) + ".tdat", std::to_string(n) + ".tdat");
    for (const char* name : {"a.tdat", "b.tdat", "price.tdat", "list.tdat"}) write_file(name, name);
  }
  ScratchDir scratch_;
};

struct ListCase {
  std::string word;
  std::vector<std::string> opened;
  int status;
};

TEST_F(FileLists, ExpandsNamesNumbersAndRanges) {
  using V = std::vector<std::string>;
  // A range counts upwards whichever end comes first, and its ends are read by their leading
  // digits, so "007-9" gives 7, 8, 9 and "1x-3" gives 1, 2, 3. Unless both ends are above zero
  // they are taken as two names: "0-5" opens two files, not six. An empty piece is a name too, and
  // it fails here because no file is called ".tdat".
  const std::vector<ListCase> cases = {
      {"7", {"7.tdat"}, 0},
      {"1,3;5", {"1.tdat", "3.tdat", "5.tdat"}, 0},
      {"1-3", {"1.tdat", "2.tdat", "3.tdat"}, 0},
      {"3-1", {"1.tdat", "2.tdat", "3.tdat"}, 0},
      {"1-3,7", {"1.tdat", "2.tdat", "3.tdat", "7.tdat"}, 0},
      {"8-10", {"8.tdat", "9.tdat", "10.tdat"}, 0},
      {"007-9", {"7.tdat", "8.tdat", "9.tdat"}, 0},
      {"2-2", {"2.tdat"}, 0},
      {"0-0", {"0.tdat", "0.tdat"}, 0},
      {"0-5", {"0.tdat", "5.tdat"}, 0},
      {"a-b", {"a.tdat", "b.tdat"}, 0},
      {"1x-3", {"1.tdat", "2.tdat", "3.tdat"}, 0},
      {"1.tdat-3.tdat", {"1.tdat", "2.tdat", "3.tdat"}, 0},
      {"+2-4", {"2.tdat", "3.tdat", "4.tdat"}, 0},
      {"price-list", {"price.tdat", "list.tdat"}, 0},
      {"a&b*1:2/3\\4", {"a.tdat", "b.tdat", "1.tdat", "2.tdat", "3.tdat", "4.tdat"}, 0},
      // On failure: what was appended before it, all closed again.
      {"1-2-3", V{}, 1},
      {"1-3-", V{}, 1},
      {"1,,2", {"1.tdat"}, 1},
      {"1,2,", {"1.tdat", "2.tdat"}, 1},
      {"5-", {"5.tdat"}, 1},
      {"-5", V{}, 1},
      {"1-3,-5", {"1.tdat", "2.tdat", "3.tdat"}, 1},
  };
  for (const ListCase& c : cases) {
    const ListOutcome outcome = expand({c.word});
    EXPECT_EQ(outcome.status, c.status) << c.word;
    EXPECT_EQ(outcome.opened, c.opened) << c.word;
    // After a success entries may still be open, so the closed state is checked for failures
    // alone.
    if (c.status != 0) {
      EXPECT_TRUE(outcome.chain_closed) << c.word;
    }
  }
}

// The first word has already opened its file when the second is rejected, so that entry stays in
// the chain, closed. The complaint goes to standard output and is compared byte for byte, while
// standard error stays empty.
TEST_F(FileLists, MalformedRangeIsReportedBeforeAnythingOfItOpens) {
  const ListOutcome outcome = expand({"1", "1-2-3"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "\x8D\xA5\xA2\xA5\xE0\xAD\xAE \xA7\xA0\xA4\xA0\xAD \xA4\xA8\xA0\xAF\xA0\xA7\xAE\xAD "
                         "\xA2 \xAF\xA0\xE0\xA0\xAC\xA5\xE2\xE0\xA5 \"1-2-3\" - \xAF\xE0\xA5\xAA\xE0\xA0\xE9\xA5\xAD\xA8\xA5 "
                         "\xE0\xA0\xA1\xAE\xE2\xEB\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.opened, std::vector<std::string>{"1.tdat"});
  EXPECT_TRUE(outcome.chain_closed);
}

TEST_F(FileLists, FailureInALaterWordClosesEveryEarlierFile) {
  FileChain chain;
  const std::vector<std::string> argv = {"pricetrack", "-a", "1-2", "5", "1,,2"};
  testing::internal::CaptureStderr();
  EXPECT_EQ(open_files(argv, ".tdat", 3, chain), ExitCode::bad_input);
  const std::string err = testing::internal::GetCapturedStderr();
  // The empty piece is named in the report, not the extension that was tried after it.
  const std::string_view format = msg::open_failed;
  // An empty name stands in both places of the format, so the text before the first ": " is the
  // format's start, a closing quote, a line break and a space.
  EXPECT_EQ(err.substr(0, err.find(": ")), std::string(format.substr(0, format.find("%s"))) + "\"\n ");
  EXPECT_EQ(chain.size(), 4u);  // 1.tdat, 2.tdat, 5.tdat and the 1.tdat of the third word
  for (const ChainedInput& file : chain) EXPECT_FALSE(file.input.is_open());
}

TEST_F(FileLists, SeveralWordsKeepTheirOrderAndNoWordsOpenNothing) {
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(expand({"1-2", "5"}).opened, (std::vector<std::string>{"1.tdat", "2.tdat", "5.tdat"}));
  EXPECT_EQ(expand({}).opened, std::vector<std::string>{});
  EXPECT_EQ(expand({}).status, 0);
}

TEST_F(FileLists, APlainNameWinsOverTheNameWithTheExtension) {
  write_file("3", "bare 3");
  EXPECT_EQ(expand({"3"}).opened, std::vector<std::string>{"bare 3"});
  write_file(".tdat", "just the extension");
  // The trailing comma leaves an empty piece, and with the extension added it now names an
  // existing file. The same kind of word fails in the table above, where that file is absent.
  EXPECT_EQ(expand({"1,"}).opened, (std::vector<std::string>{"1.tdat", "just the extension"}));
}

// The bare name "12" exists but is a directory, so the name with the extension is tried next. Once
// that file is removed both attempts fail, and the report repeats the name as given.
TEST_F(FileLists, ADirectoryIsNoFile) {
  std::filesystem::create_directory("12");
  EXPECT_EQ(expand({"12"}).opened, std::vector<std::string>{"12.tdat"});
  std::filesystem::remove("12.tdat");
  const ListOutcome outcome = expand({"12"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("\"12\"\n 12: "), std::string::npos) << outcome.err;
}

TEST(OpenFile, ReportsTheNameAsGivenWithTheLastSystemError) {
  ScratchDir scratch;
  ChainedInput file;
  testing::internal::CaptureStderr();
  EXPECT_EQ(open_file(file, "3.tdat", ".tdat"), ExitCode::bad_input);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string expected_start =
      std::string(msg::open_failed.view().substr(0, msg::open_failed.view().find("%s"))) +
      "3.tdat\"\n 3.tdat: ";
  // The system's error text follows this start and varies between platforms, so only the start and
  // the final line break are compared.
  EXPECT_EQ(err.substr(0, expected_start.size()), expected_start);
  EXPECT_EQ(err.back(), '\n');
  EXPECT_FALSE(file.input.is_open());

  // The extension is added even to a name that already ends with it, and path then holds the name
  // that really opened.
  write_file("3.tdat.tdat", "x");
  testing::internal::CaptureStderr();
  EXPECT_EQ(open_file(file, "3.tdat", ".tdat"), ExitCode::ok);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(file.path, "3.tdat.tdat");
}

}  // namespace
}  // namespace pricetrack
