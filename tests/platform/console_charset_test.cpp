// The console in the character set of the user's terminal: the overwrite question seen and
// answered on a pseudo-terminal under real locales of several sets, and replies piped in from
// files and programs whose set nobody knows.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "messages/cp866.h"
#include "support/test_support.h"
#include "support/tool_run.h"

namespace pricetrack {
namespace {

using testing_support::in_charset;
using testing_support::read_file;
using testing_support::run_tool;
using testing_support::Sink;
using testing_support::ToolRun;
using testing_support::write_file;

constexpr const char* old_count_file = "old,1\n";
constexpr const char* new_count_file = "01. Mebel,12\n01.01 Divany,12\n";

// A folder where p.csv was counted into 1.tdat before, so that counting it again asks first.
void write_counted_list() {
  write_file("p.csv", "Supplier\n;;;;;;\n01. Mebel;;\n01.01 Divany;;\n100;Divan;a;pc;10;12;\n");
  write_file("1.tdat", old_count_file);
  write_file("files.dat", "last_temp_file 0\nlast_average_file 0\nlast_result_file 0\n");
}

// What `-o p.csv` shows up to the question, and after it when the reply continues.
const std::string question =
    "Обработка файла \"p.csv\"...\n"
    "Файл 1.tdat уже существует.\n"
    "Данный файл уже был обработан - продолжение уничтожит все данные в нём.\n"
    "Продолжить обработку [Y/n]? ";
const std::string counted =
    "Обработка файла завершена (\"p.csv\")\n"
    "Всего 12 позиций\n"
    "Результат записан в файл: 1.tdat\n";

struct Reply {
  const char* typed;  // UTF-8, typed in the terminal's set
  bool declines;
};
// The N key types т in the Russian layout; a mistaken decline loses nothing, so only a clear
// yes replaces the file.
constexpr Reply replies[] = {
    {"нет", true}, {"н", true},    {"Н", true},   {"т", true},  {"Т", true},  {"n", true},
    {" нет", true}, {"отмена", true}, {"1", true}, {"???", true}, {"да", false}, {"Да", false},
    {"y", false},  {" д", false},  {"", false},
};

struct Terminal {
  const char* locale;
  const char* charset;  // what the terminal shows
};

void PrintTo(const Terminal& terminal, std::ostream* out) { *out << terminal.locale; }

class TerminalUnderLocale : public testing::TestWithParam<Terminal> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testing_support::test_locales().empty())
        << "localedef could not make the ru_RU locales (Debian package locales)";
  }
};

TEST_P(TerminalUnderLocale, ShowsTheQuestionInItsSetAndReadsTheReplyInIt) {
  const Terminal terminal = GetParam();
  for (const Reply& reply : replies) {
    SCOPED_TRACE(std::string("reply \"") + reply.typed + "\"");
    testing_support::ScratchDir scratch;
    write_counted_list();
    ToolRun run;
    run.words = {"-o", "p.csv"};
    run.environment = {std::string("LC_ALL=") + terminal.locale};
    run.terminal = true;
    run.input = in_charset(std::string(reply.typed) + "\n", terminal.charset);
    const auto shown = run_tool(run);
    EXPECT_EQ(shown.exit_code, 0);
    EXPECT_EQ(shown.out, in_charset(question + (reply.declines ? "" : counted), terminal.charset));
    EXPECT_EQ(read_file("1.tdat"), reply.declines ? old_count_file : new_count_file);
  }
}

// What a help file holds that not every set can show: "№" (not in KOI8-R) and a box-drawing
// character (not in CP1251 or ISO-8859-5).
TEST_P(TerminalUnderLocale, ShowsACharacterItsSetLacksAsAQuestionMark) {
  const Terminal terminal = GetParam();
  const std::string charset = terminal.charset;
  testing_support::ScratchDir scratch;
  write_file("help.txt", std::string(cp866("Справка № 5 ╬ ё\n")));
  ToolRun run;
  run.words = {"--help"};
  run.environment = {std::string("LC_ALL=") + terminal.locale};
  run.terminal = true;
  const auto shown = run_tool(run);
  const std::string expected = charset == "KOI8-R"   ? "Справка ? 5 ╬ ё\n"
                               : charset == "UTF-8" ? "Справка № 5 ╬ ё\n"
                                                    : "Справка № 5 ? ё\n";
  EXPECT_EQ(shown.exit_code, 0);
  EXPECT_NE(shown.out.find("\n\n" + in_charset(expected, terminal.charset)), std::string::npos) << shown.out;
}

// A C or POSIX locale (ssh without a forwarded locale, cron, containers) says nothing of the
// terminal, and terminals today show UTF-8.
INSTANTIATE_TEST_SUITE_P(Sets, TerminalUnderLocale,
                         testing::Values(Terminal{"ru_RU.KOI8-R", "KOI8-R"}, Terminal{"ru_RU.CP1251", "CP1251"},
                                         Terminal{"ru_RU.ISO-8859-5", "ISO-8859-5"},
                                         Terminal{"ru_RU.UTF-8", "UTF-8"}, Terminal{"C", "UTF-8"},
                                         Terminal{"POSIX", "UTF-8"}),
                         [](const testing::TestParamInfo<Terminal>& info) {
                           std::string name = info.param.locale;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(TerminalWithPricetrackCharset, TheVariableWinsOverTheLocale) {
  ASSERT_FALSE(testing_support::test_locales().empty());
  for (const Reply& reply : {Reply{"т", true}, Reply{"да", false}}) {
    SCOPED_TRACE(reply.typed);
    testing_support::ScratchDir scratch;
    write_counted_list();
    ToolRun run;
    run.words = {"-o", "p.csv"};
    run.environment = {"LC_ALL=ru_RU.UTF-8", "PRICETRACK_CHARSET=KOI8-R"};
    run.terminal = true;
    run.input = in_charset(std::string(reply.typed) + "\n", "KOI8-R");
    const auto shown = run_tool(run);
    EXPECT_EQ(shown.out, in_charset(question + (reply.declines ? "" : counted), "KOI8-R"));
    EXPECT_EQ(read_file("1.tdat"), reply.declines ? old_count_file : new_count_file);
  }
}

// "pricetrack -o p.csv > log.txt" at a terminal: the question shows on the terminal, where the
// reply is typed, as well as in the log; with standard error redirected too it goes to the
// terminal itself.
TEST(QuestionOnTheTerminal, ShowsWhereTheReplyIsTypedWhenOutputIsRedirected) {
  ASSERT_FALSE(testing_support::test_locales().empty());
  const std::string asked = question.substr(question.find("Файл"));
  for (const bool err_off_terminal : {false, true}) {
    for (const Reply& reply : {Reply{"нет", true}, Reply{"да", false}}) {
      SCOPED_TRACE(std::string(err_off_terminal ? "> log 2> errors, " : "> log, ") + reply.typed);
      testing_support::ScratchDir scratch;
      write_counted_list();
      ToolRun run;
      run.words = {"-o", "p.csv"};
      run.environment = {"LC_ALL=ru_RU.KOI8-R"};
      run.terminal = true;
      run.out_off_terminal = true;
      run.err_off_terminal = err_off_terminal;
      run.input = in_charset(std::string(reply.typed) + "\n", "KOI8-R");
      const auto shown = run_tool(run);
      EXPECT_EQ(shown.exit_code, 0);
      EXPECT_EQ(shown.out, in_charset(asked, "KOI8-R"));
      EXPECT_EQ(shown.off_terminal_out, in_charset(question + (reply.declines ? "" : counted), "CP866"));
      EXPECT_EQ(shown.off_terminal_err, "");
      EXPECT_EQ(read_file("1.tdat"), reply.declines ? old_count_file : new_count_file);
    }
  }
}

// A reply from a pipe or a file may be in any set a user's text comes in: it replaces the file
// only when it says yes in one of them and no in none. Standard output, a pipe, keeps the CP866 bytes unless the variable names
// a set.
TEST(PipedReply, DeclinesInAnySetItMayBeIn) {
  ASSERT_FALSE(testing_support::test_locales().empty());
  struct Case {
    const char* locale;
    const char* variable;  // PRICETRACK_CHARSET, "" for none
    std::string reply;
    bool declines;
  };
  const std::string byte_order_mark = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"C", "", in_charset("нет\n", "CP866"), true},
      {"C", "", "нет\n", true},
      {"C", "", byte_order_mark + "нет\n", true},
      {"C", "", in_charset("т\n", "CP866"), true},
      {"C", "", byte_order_mark + "Т\n", true},
      {"ru_RU.KOI8-R", "", in_charset("нет\n", "KOI8-R"), true},
      {"ru_RU.CP1251", "", in_charset("нет\n", "CP1251"), true},
      {"ru_RU.CP1251", "", in_charset("Т\n", "CP1251"), true},
      {"ru_RU.UTF-8", "", in_charset("нет\n", "CP866"), true},
      {"C", "KOI8-R", in_charset("нет\n", "KOI8-R"), true},
      {"C", "", in_charset("да\n", "CP866"), false},
      {"C", "", byte_order_mark + "да\n", false},
      {"ru_RU.KOI8-R", "", in_charset("да\n", "KOI8-R"), false},
      {"ru_RU.CP1251", "", in_charset("да\n", "CP1251"), false},
      {"C", "", in_charset(" нет\n", "CP866"), true},
      {"C", "", " нет\n", true},
      {"C", "", in_charset("отмена\n", "CP866"), true},
      {"C", "", "отмена\n", true},
      {"C", "", "???\n", true},
      {"C", "", "1\n", true},
      {"C", "", "\xFF\xFE\n", true},
      {"ru_RU.UTF-8", "", in_charset("да\n", "CP866"), false},
      {"C", "", "да\n", false},
      {"C", "", "y\n", false},
      {"C", "", "\n", false},
  };
  for (const Case& piped : cases) {
    SCOPED_TRACE(std::string(piped.locale) + " " + piped.variable + " reply " + testing::PrintToString(piped.reply));
    testing_support::ScratchDir scratch;
    write_counted_list();
    ToolRun run;
    run.words = {"-o", "p.csv"};
    run.environment = {std::string("LC_ALL=") + piped.locale};
    if (*piped.variable != '\0') run.environment.push_back(std::string("PRICETRACK_CHARSET=") + piped.variable);
    run.input = piped.reply;
    const auto shown = run_tool(run);
    EXPECT_EQ(shown.exit_code, 0);
    const char* shown_set = *piped.variable != '\0' ? piped.variable : "CP866";
    EXPECT_EQ(shown.out, in_charset(question + (piped.declines ? "" : counted), shown_set));
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(read_file("1.tdat"), piped.declines ? old_count_file : new_count_file);
  }
}

}  // namespace
}  // namespace pricetrack
