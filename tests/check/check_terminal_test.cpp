// A Windows-1251 price list explained where a user reads it: on terminals of other sets and on a
// pipe, its names are shown in the set of the messages, and its control bytes, which would clear
// the screen or colour what follows, as "?"; the count file keeps the list's own bytes.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "support/tool_run.h"

namespace pricetrack {
namespace {

using testing_support::in_charset;
using testing_support::run_tool;
using testing_support::ToolRun;

// "Прайс", the header row, "01. Мебель № 1" and "01.01 Диваны" followed by the sequences that
// clear the screen and turn the text red, and a comma that -o warns of; in Windows-1251.
const std::string price_list =
    "\xCF\xF0\xE0\xE9\xF1\n;;;;;;\n"
    "\xCA\xEE\xE4;\xCD\xE0\xE8\xEC\xE5\xED\xEE\xE2\xE0\xED\xE8\xE5;A;B;C;\xCE\xF1\xF2\xE0\xF2\xEE\xEA\n"
    "01. \xCC\xE5\xE1\xE5\xEB\xFC \xB9 1;;;;;\n"
    "01.01 \xC4\xE8\xE2\xE0\xED\xFB\x1b[2J\x1b[31m,;;;;;\n"
    "100;a;b;c;d;5\n";

struct Shown {
  const char* locale;   // "" for a pipe
  const char* charset;  // what the messages are shown in
};

class ListNamesWhereTheyAreRead : public testing::TestWithParam<Shown> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testing_support::test_locales().empty())
        << "localedef could not make the ru_RU locales (Debian package locales)";
  }
};

TEST_P(ListNamesWhereTheyAreRead, ShowsNamesInTheMessagesSetAndControlsAsQuestionMarks) {
  const Shown shown = GetParam();
  const bool terminal = *shown.locale != '\0';
  // KOI8-R has no "№".
  const std::string number_sign = std::string(shown.charset) == "KOI8-R" ? "?" : "№";
  const std::string category = "01. Мебель " + number_sign + " 1";
  const std::string subcategory = "01.01 Диваны?[2J?[31m,";
  testing_support::ScratchDir scratch;
  testing_support::write_file("p.csv", price_list);

  ToolRun check;
  check.words = {"--check", "p.csv"};
  check.environment = {std::string("LC_ALL=") + (terminal ? shown.locale : "C")};
  check.terminal = terminal;
  const auto checked = run_tool(check);
  EXPECT_EQ(checked.exit_code, 4);
  const std::string expected_check =
      "Строки файла результата: 2\n" + category + ",5\n\"" + subcategory + "\",5\nПредупреждения:\n" +
      "Имя категории или подкатегории оканчивается кавычкой или разделителем (поле в кавычках разорвано "
      "переносом строки, или столбцы разделены другим знаком): 1\n" +
      "  строка 5: \"" + subcategory + "\"\n";
  EXPECT_NE(checked.out.find(in_charset("Проверка файла \"p.csv\"...\n", shown.charset)), std::string::npos)
      << checked.out;
  EXPECT_TRUE(checked.out.ends_with(in_charset(expected_check, shown.charset))) << checked.out;
  EXPECT_EQ(checked.out.find('\x1b'), std::string::npos);

  ToolRun open = check;
  open.words = {"-o", "p.csv"};
  const auto opened = run_tool(open);
  EXPECT_EQ(opened.exit_code, 0);
  const std::string warning = "Предупреждение: имя категории или подкатегории оканчивается кавычкой или "
                              "разделителем: 1, первое - строка 5: \"" + subcategory + "\"\n";
  const std::string& warned = terminal ? opened.out : opened.err;
  EXPECT_NE(warned.find(in_charset(warning, shown.charset)), std::string::npos) << warned;
  EXPECT_EQ(warned.find('\x1b'), std::string::npos);
  EXPECT_EQ(testing_support::read_file("1.tdat"),
            "01. \xCC\xE5\xE1\xE5\xEB\xFC \xB9 1,5\n\"01.01 \xC4\xE8\xE2\xE0\xED\xFB\x1b[2J\x1b[31m,\",5\n");
}

INSTANTIATE_TEST_SUITE_P(Streams, ListNamesWhereTheyAreRead,
                         testing::Values(Shown{"ru_RU.UTF-8", "UTF-8"}, Shown{"ru_RU.KOI8-R", "KOI8-R"},
                                         Shown{"", "CP866"}),
                         [](const testing::TestParamInfo<Shown>& info) {
                           const std::string charset = info.param.charset;
                           return charset == "UTF-8" ? std::string("Utf8Terminal")
                                  : charset == "KOI8-R" ? std::string("Koi8rTerminal")
                                                        : std::string("Pipe");
                         });

}  // namespace
}  // namespace pricetrack
