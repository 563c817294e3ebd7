// The average files and result tables that sets of input files give.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "create_result/create_result.h"
#include "messages/messages.h"
#include "support/test_support.h"

namespace pricetrack {
namespace {

using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

// What one merge leaves behind: the exit status, the text captured from both streams and the bytes
// of the output file, so that a test can compare them after the run is over.
struct MergeOutcome {
  int status;
  std::string out;
  std::string err;
  std::string output_file;
};

// Writes the inputs as 1.<kind>, 2.<kind>, ... and runs `-a` or `-c` over all of them.
MergeOutcome run_merge(const std::vector<std::string>& inputs, std::string_view extension) {
  // The kind of output decides the kind of input: average files are made from .tdat files, result
  // tables from average files.
  const std::string input_extension = extension == ".adat" ? ".tdat" : ".adat";
  // The files go into the current folder, so the caller needs a ScratchDir in place first.
  // Numbering starts at 1 to agree with the range "1-N" passed below; a single input gives "1-1".
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    write_file(std::to_string(i + 1) + input_extension, inputs[i]);
  }
  const std::vector<std::string> argv = {"pricetrack", extension == ".adat" ? "-a" : "-c",
                                         "1-" + std::to_string(inputs.size())};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = exit_value(create_result(argv, 1, extension));
  // Braces evaluate their members from left to right. The output file is left empty here and read
  // further down.
  MergeOutcome outcome{status, testing::internal::GetCapturedStdout(),
                       testing::internal::GetCapturedStderr(), ""};
  // The output is expected under number 1, which holds in a fresh folder or with the counters in
  // files.dat at 0.
  std::string output_name = "1";
  output_name += extension;
  outcome.output_file = read_file(output_name);
  return outcome;
}

struct MergeCase {
  const char* what;
  std::vector<std::string> inputs;
  std::string average_file;
  std::string result_table;
};

TEST(Merge, FilesEveryValueUnderItsNameAndFile) {
  // A name that a file lacks gets 0 in that file's column of the table, and zeros do not count in
  // the average. In the case with a short middle file, B has 2, 0 and 200, so its average is 202 /
  // 2 = 101, while A has all three values and gives 111 / 3 = 37. Rows come out sorted by name,
  // whatever the order of the inputs.
  const std::vector<MergeCase> cases = {
      {"same names in the same order", {"01. X,10\n02. Y,20\n", "01. X,30\n02. Y,40\n"},
       "01. X,20\n02. Y,30\n", "01. X,10,30\n02. Y,20,40\n"},
      {"an extra name in the middle", {"01. X,10\n03. Z,30\n", "01. X,1\n02. Y,2\n03. Z,3\n"},
       "01. X,5\n02. Y,2\n03. Z,16\n", "01. X,10,1\n02. Y,0,2\n03. Z,30,3\n"},
      {"a short file in the middle", {"A,1\nB,2\nC,3\n", "A,10\n", "A,100\nB,200\nC,300\n"},
       "A,37\nB,101\nC,151\n", "A,1,10,100\nB,2,0,200\nC,3,0,300\n"},
      {"a second file with fewer names", {"W,1\nX,2\nY,3\nZ,4\n", "W,10\nX,20\n"},
       "W,5\nX,11\nY,3\nZ,4\n", "W,1,10\nX,2,20\nY,3,0\nZ,4,0\n"},
      {"no final line end, CR LF and blank lines", {"A,1\r\n\r\nB,2", "\nA,3\n\nB,4\n\n"},
       "A,2\nB,3\n", "A,1,3\nB,2,4\n"},
      {"names each file lacks, and a name first met in a later file",
       {"A,1\nB,2\nC,3\nD,4\nE,5\n", "A,10\nD,40\nE,50\n", "B,200\nX,7\nC,300\nE,500\n", "X,8\nA,9\nE,1\n"},
       "A,6\nB,101\nC,151\nD,22\nE,139\nX,7\n",
       "A,1,10,0,9\nB,2,0,200,0\nC,3,0,300,0\nD,4,40,0,0\nE,5,50,500,1\nX,0,0,7,8\n"},
      {"names out of order, one of them twice", {"B,1\nA,2\nB,3\n"}, "A,2\nB,3\n", "A,2\nB,3\n"},
      {"a name that begins another is a name of its own",
       {"01. Стулья мягкие,7\n", "01. Стулья,5\n"}, "01. Стулья,5\n01. Стулья мягкие,7\n",
       "01. Стулья,0,5\n01. Стулья мягкие,7,0\n"},
      {"the same in the other order", {"01. Стулья,5\n", "01. Стулья мягкие,7\n"},
       "01. Стулья,5\n01. Стулья мягкие,7\n", "01. Стулья,5,0\n01. Стулья мягкие,0,7\n"},
      {"an empty first file", {"", "A,1\nB,2\n"}, "A,1\nB,2\n", "A,0,1\nB,0,2\n"},
      {"the empty name is a name like any other", {",5\nB,1\n", "A,3\n"}, ",5\nA,3\nB,1\n",
       ",5,0\nA,0,3\nB,1,0\n"},
      {"inputs without lines give an empty output", {"", "\n"}, "", ""},
      {"names in unsigned byte order", {"\xC0,1\nZ,2\na,3\n", "\x7F,4\n"}, "Z,2\na,3\n\x7F,4\n\xC0,1\n",
       "Z,2,0\na,3,0\n\x7F,0,4\n\xC0,1,0\n"},
      // The table is CSV for spreadsheets, so its inner quotes are doubled; the average file
      // keeps them single for the tool's own reading.
      {"quoted names are matched and written quoted",
       {"\"Стулья, табуреты\",4\n\"Кресло \"Люкс\"\",3\n", "\"Стулья, табуреты\",6\n"},
       "\"Кресло \"Люкс\"\",3\n\"Стулья, табуреты\",5\n",
       "\"Кресло \"\"Люкс\"\"\",3,0\n\"Стулья, табуреты\",4,6\n"},
      {"names read in the other form than the tool writes them", {"A\"b,1\n\"C\",2\n", "\"A\"b\",3\nC,4\n"},
       "\"A\"b\",2\nC,3\n", "\"A\"\"b\",1,3\nC,2,4\n"},
  };
  for (const MergeCase& c : cases) {
    for (const std::string_view extension : {".adat", ".csv"}) {
      // A new folder for each run keeps the output number at 1 and the inputs of the run before
      // out of reach.
      ScratchDir scratch;
      const MergeOutcome outcome = run_merge(c.inputs, extension);
      EXPECT_EQ(outcome.status, 0) << c.what;
      EXPECT_EQ(outcome.output_file, extension == ".adat" ? c.average_file : c.result_table)
          << c.what << " " << extension;
    }
  }
}

// The result table shows a value just as it was read. Leading spaces, a sign or a CR are passed
// over, digits count up to the first other byte, no digits at all give 0, and a number too large
// for 32 bits stops at 2147483647.
TEST(Merge, ReadsEveryFormOfValue) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0", "0"},         {"7", "7"},           {"12", "12"},         {"1234567", "1234567"},
      {"12345678", "12345678"}, {"123456789", "123456789"}, {"2147483647", "2147483647"},
      {"99999999999", "2147483647"}, {"-5", "-5"}, {" 5", "5"},     {"+5", "5"},
      {"12x", "12"},      {"", "0"},            {"x", "0"},           {"00000042", "42"},
      {"0000000042", "42"}, {"5\r", "5"}, {"1234567\r", "1234567"}, {"5\r\r", "5"}, {"\r5", "5"},
      {"5\r6", "5"},
  };
  for (const auto& [value, read] : cases) {
    ScratchDir scratch;
    // The first file makes the record; the second reads it where its line is expected.
    const MergeOutcome outcome = run_merge({"A,0\nB,0\n", "A,0\nB," + value + "\n"}, ".csv");
    // B has 0 from the first file, so the form under test appears alone in the last column.
    EXPECT_EQ(outcome.output_file, "A,0,0\nB,0," + read + "\n") << value;
  }
}

// The second name is the first one plus one byte, so cutting names at a fixed length below 5000
// would join the two rows. The shorter name sorts first, and the longer one, absent from the
// second file, gets 0 there.
TEST(Merge, NamesOfAnyLengthStayWhole) {
  ScratchDir scratch;
  const std::string long_name(5000, 'x');
  const MergeOutcome outcome =
      run_merge({long_name + ",4\n" + long_name + "y,1\n", long_name + ",8\n"}, ".csv");
  EXPECT_EQ(outcome.output_file, long_name + ",4,8\n" + long_name + "y,1,0\n");
}

// Names are compared in pieces of 16 bytes: a name that differs from a known one only in its
// last byte, at every length around the pieces' edges, is a name of its own.
TEST(Merge, NamesThatDifferInTheirLastByteStayApart) {
  for (std::size_t length = 1; length <= 40; ++length) {
    ScratchDir scratch;
    const std::string a = std::string(length - 1, 'x') + "a";
    const std::string b = std::string(length - 1, 'x') + "b";
    // The second file gives the new name before the known one. If b were taken for a, the later 3
    // would replace the 2 under that name and the row of b would be missing from the table.
    const MergeOutcome outcome = run_merge({a + ",1\n", b + ",2\n" + a + ",3\n"}, ".csv");
    EXPECT_EQ(outcome.output_file, a + ",1,3\n" + b + ",0,2\n") << length;
  }
}

// Names are put in order by their first eight bytes first: names that share them, names shorter
// than eight bytes, and NUL bytes in a name still come in unsigned byte order.
TEST(Merge, NamesComeInByteOrderWhateverTheirFirstEightBytes) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL bytes, at which a plain literal would be cut. Several names look
  // alike in their first eight bytes: "a", "a\0" and "a" with eight NULs if short names are filled
  // up with zeros, and "abcdefgh", "abcdefgh\0" and "abcdefghi" as they stand. Length and later
  // bytes must decide between these.
  const std::vector<std::string> ordered = {""s, "\0"s, "a"s, "a\0"s, "a\0\0\0\0\0\0\0\0"s, "a\0b"s, "abcdefgg"s,
                                            "abcdefgh"s, "abcdefgh\0"s, "abcdefghi"s, "abcdefgi"s, "b"s, "\xFF"s};
  std::string input;
  std::string table;
  // The input runs from the last name to the first, so the merge has to sort it. Each value is the
  // name's place in the right order: the input starts with "\xFF,13" and ends with the empty name
  // and 1.
  for (std::size_t i = ordered.size(); i-- > 0;) input += ordered[i] + "," + std::to_string(i + 1) + "\n";
  for (std::size_t i = 0; i < ordered.size(); ++i) table += ordered[i] + "," + std::to_string(i + 1) + "\n";
  ScratchDir scratch;
  EXPECT_EQ(run_merge({input}, ".csv").output_file, table);
}

TEST(Merge, AveragesTheNonZeroValuesTruncatedTowardZero) {
  // The sum needs more than 32 bits: the three values near the upper limit add up to 6442450940,
  // and a third of that is cut to 2147483646. For -7 and 2 the average is -5 / 2, cut to -2 and
  // not rounded down to -3. When all values are zero there is nothing to divide by, and the result
  // is 0.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"A,0\n", "A,0\n", "A,3\n"}, "A,3\n"},
      {{"A,4\n", "A,0\n", "A,5\n"}, "A,4\n"},
      {{"A,0\n", "A,0\n", "A,0\n"}, "A,0\n"},
      {{"A,-7\n", "A,2\n"}, "A,-2\n"},
      {{"A,2147483647\n", "A,2147483647\n", "A,2147483646\n"}, "A,2147483646\n"},
      {{"A,-2147483648\n", "A,-2147483648\n"}, "A,-2147483648\n"},
      // Within one file the later value of a name replaces the earlier one.
      {{"A,4\nA,0\n", "A,0\n"}, "A,0\n"},
      {{"A,0\nA,6\n", "A,2\n"}, "A,4\n"},
  };
  for (const auto& [inputs, average_file] : cases) {
    ScratchDir scratch;
    EXPECT_EQ(run_merge(inputs, ".adat").output_file, average_file) << inputs.front();
  }
}

// Names of one supplier saved once in UTF-8 and once in Windows-1251 never match: the run says
// which two files differ, for -a and -c alike, and is silent when the sets do not differ between
// files. "Мебель" in UTF-8 and in Windows-1251.
TEST(Merge, WarnsOfInputsWhoseNamesAreInTwoSets) {
  const std::string utf8 = "01. \xD0\x9C\xD0\xB5\xD0\xB1\xD0\xB5\xD0\xBB\xD1\x8C";
  // These bytes cannot pass as UTF-8: \xCC opens a two-byte character, but \xE5 is no continuation
  // byte.
  const std::string cp1251 = "01. \xCC\xE5\xE1\xE5\xEB\xFC";
  // The two numbers are the input files the warning must name, the one with UTF-8 names first,
  // whichever of them was read first.
  struct Case {
    const char* what;
    std::vector<std::string> inputs;
    int utf8_file;  // 0: no warning
    int other_file;
  };
  // Names in ASCII belong to neither set, so a file holding just those is passed over: with
  // Windows-1251, ASCII and UTF-8 in turn, files 3 and 1 are named. A file that has both sets is
  // no reason to warn by itself; a later file must bring a new name in one of them. That file is
  // then named for the set of its new name, and file 1 for the other.
  const std::vector<Case> cases = {
      {"UTF-8, then Windows-1251", {utf8 + ",1\n", cp1251 + ",2\n"}, 1, 2},
      {"Windows-1251, then ASCII, then UTF-8", {cp1251 + ",1\n", "Plain,1\n", utf8 + ",3\n"}, 3, 1},
      {"all in one set, the first with ASCII names only", {"Plain,1\n", cp1251 + ",2\n", cp1251 + ",3\n"}, 0, 0},
      {"one file with names of both sets, the others repeating it",
       {utf8 + ",1\n" + cp1251 + ",1\n", utf8 + ",2\n" + cp1251 + ",2\n"}, 0, 0},
      {"one file with both, a later one with a new name in one of them",
       {utf8 + ",1\n" + cp1251 + ",1\n", cp1251 + " 2,2\n"}, 1, 2},
      {"one file with both, a later one with a new UTF-8 name",
       {utf8 + ",1\n" + cp1251 + ",1\n", utf8 + " 2,2\n"}, 2, 1},
  };
  for (const Case& c : cases) {
    for (const std::string_view extension : {".adat", ".csv"}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::string(extension));
      ScratchDir scratch;
      // All counters start at 0, so the output is number 1, where run_merge looks for it.
      write_file("files.dat", "last_temp_file 0\nlast_average_file 0\nlast_result_file 0\n");
      const MergeOutcome outcome = run_merge(c.inputs, extension);
      EXPECT_EQ(outcome.status, 0);
      const std::string input_extension = extension == ".adat" ? ".tdat" : ".adat";
      const std::string expected =
          c.utf8_file == 0 ? ""
                           : testing_support::filled(msg::warn_mixed_charsets,
                                                     {std::to_string(c.utf8_file) + input_extension,
                                                      std::to_string(c.other_file) + input_extension});
      // The whole error stream is compared, so in the cases without a warning any other text there
      // fails the test too.
      EXPECT_EQ(outcome.err, expected);
    }
  }
}

TEST(Merge, PrintsTheResultAndAdvancesItsOwnCounter) {
  ScratchDir scratch;
  // The three counters differ so that taking the wrong one shows in the file name: average files
  // go from 4 to 5, while 9 and 2 must come back unchanged.
  write_file("files.dat", "last_temp_file 9\nlast_average_file 4\nlast_result_file 2\n");
  write_file("1.tdat", "A,1\n");
  const std::vector<std::string> argv = {"pricetrack", "-a", "1"};
  testing::internal::CaptureStdout();
  EXPECT_EQ(create_result(argv, 1, ".adat"), ExitCode::ok);
  // The expected line is the message up to its "%s", then the file name and a line end.
  const std::string_view format = msg::result_written;
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string(format.substr(0, format.find("%s"))) + "5.adat\n");
  EXPECT_EQ(read_file("5.adat"), "A,1\n");
  EXPECT_EQ(read_file("files.dat"), "last_temp_file 9\nlast_average_file 5\nlast_result_file 2\n");
}

TEST(Merge, ManyInputsNeedNotBeOpenAtOnce) {
  ScratchDir scratch;
  constexpr int count = 600;
  std::vector<std::string> inputs;
  // A takes the values 1 to 600, which add up to 180300; divided by 600 that is 300.5, cut to 300.
  // A lost input would usually move this average.
  for (int i = 0; i < count; ++i) inputs.push_back("A," + std::to_string(i + 1) + "\nB,1\n");
  // In a child whose open-file limit is far below the number of inputs.
  const pid_t child = fork();
  if (child == 0) {
    // Both the soft and the hard limit are lowered, which an ordinary process cannot undo, so it
    // is done in the child and leaves the other tests alone.
    const rlimit low = {128, 128};
    if (setrlimit(RLIMIT_NOFILE, &low) != 0) _exit(10);
    const MergeOutcome outcome = run_merge(inputs, ".adat");
    // _exit ends the child at once, without going on to the remaining tests or flushing stream
    // buffers copied from the parent. Code 10 means that the limit could not be set, 11 that the
    // merge failed or gave another result.
    _exit(outcome.status == 0 && outcome.output_file == "A,300\nB,1\n" ? 0 : 11);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code below has a meaning only if the child ended by itself and not by a signal.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace pricetrack
