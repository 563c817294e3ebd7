// The count files that price lists give: one table of price lists, each with the count file
// and the summary it must produce.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "create_tdat/price_list_count.h"
#include "messages/messages.h"
#include "support/test_support.h"

namespace pricetrack {
namespace {

using testing_support::read_file;
using testing_support::filled;
using testing_support::ScratchDir;
using testing_support::write_file;

struct PriceOutcome {
  int status;
  std::string out;
  std::string err;
  std::optional<std::string> count_file;
};

// Writes the list as p.csv, counts it and gathers what the run printed and left. Both file names
// are relative, so each call needs a working folder of its own: a 1.tdat left by an earlier run
// would be taken for this one's.
PriceOutcome run_price_list(const std::string& price_list) {
  write_file("p.csv", price_list);
  // Capturing starts right before the run and must be ended by the two GetCaptured calls after it,
  // as GoogleTest allows only one open capture of each stream.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = exit_value(count_price_list("p.csv"));
  PriceOutcome outcome{status, testing::internal::GetCapturedStdout(),
                       testing::internal::GetCapturedStderr(), std::nullopt};
  // Stays empty when the run made no file, which keeps that apart from a count file without a byte
  // in it.
  if (std::filesystem::exists("1.tdat")) outcome.count_file = read_file("1.tdat");
  return outcome;
}

struct PriceCase {
  const char* what;
  std::string price_list;
  std::string count_file;
  // The sum of all items, those before the first category included, expected where the list ends
  // with a subcategory open and a positive total. For the list that begins with 00.01 it is 2 + 3
  // + 4 = 9, though its only category has 7.
  std::optional<int> summary_total;  // absent: no summary
  // Compared as a whole, so a case that leaves it out also demands that the run warns of nothing.
  std::string err = {};               // the warnings on standard error
};

// A warning of the run on p.csv and the pointer to --check that ends the warnings.
std::string warned(std::string_view format, const std::vector<std::string>& values) {
  // The hint is added once, so this fits a run with a single kind of warning. In the list with
  // commas the values include 3, the line of the item, then the field 12.5 as written and 125 as
  // read.
  return filled(format, values) + filled(msg::check_hint, {"p.csv"});
}

// The texts in the order the run must print them: the file being processed, the summary if there
// is one, the count file's number. That number is 1, as each case runs in a fresh folder.
std::string expected_out(const PriceCase& c) {
  std::string out = filled(msg::processing_file, {"p.csv"});
  if (c.summary_total) out += filled(msg::price_summary, {"p.csv", std::to_string(*c.summary_total)});
  return out + filled(msg::count_file_written, {"1"});
}

const std::string head = "ООО Поставщик\nПрайс-лист\n;;;;;;;;;\n";

// Each item adds to the open category and the open subcategory: in the first case 12 and 3 give
// Диваны 15, and with the 10 of Столы the category has 25. The first category line does not close
// a subcategory opened before it, so 00.01 takes 2 + 3 = 5 while Мебель takes 3 + 4 = 7. A later
// category line does close one that has a positive total: Столы stays at 10 when Свет takes 1000.
TEST(PriceRun, CountsCategoriesAndSubcategoriesInTheirOrder) {
  // Used both in an item's description and in a section's name, which must reach the count file
  // uncut.
  const std::string long_text(5000, 'x');
  // Quantities are chosen so that a wrong total betrays its cause. In the unit code case only 007
  // and -5 count, 1 + 2 = 3, and any other line taken in would add 100, 400, 800 or 1600. In the
  // case of the open quote, 02. раздвижной is still part of item 100, so 01. X gets 7 + 1 = 8 and
  // no second category appears.
  const std::vector<PriceCase> cases = {
      {"categories with subcategories",
       head + "01. Мебель;;;\n01.01 Диваны;;;\n100;Диван;a;шт;10;12;x\n101;Софа;a;шт;10;3 шт;x\n"
              "01.02 Столы;;;\n102;Стол;a;шт;10;>10;x\n02. Свет;;;\n200;Лампа;a;шт;5;1 000;x\n",
       "01. Мебель,25\n01.01 Диваны,15\n01.02 Столы,10\n02. Свет,1000\n", std::nullopt},
      {"header lines before the separator are never classified",
       "01. Шапка;;;\n100;a;b;c;d;99\n;;;;\n01. Мебель;;\n100;a;b;c;d;1\n", "01. Мебель,1\n",
       std::nullopt, warned(msg::warn_sections_before_separator, {"3", "1", "1", std::string(cp866("01. Шапка;;;"))})},
      {"the list ends inside a subcategory with a positive total",
       head + "01. Мебель;;\n01.01 Диваны;;\n100;a;b;c;d;4\n", "01. Мебель,4\n01.01 Диваны,4\n", 4},
      {"a subcategory whose items are all 0 prints no summary",
       head + "01. Мебель;;\n100;a;b;c;d;4\n01.01 Диваны;;\n101;a;b;c;d;0\n",
       "01. Мебель,4\n01.01 Диваны,0\n", std::nullopt},
      {"a category line while the subcategory total is 0 leaves it counting",
       head + "01. A;;\n01.01 A1;;\n02. B;;\n100;a;b;c;d;6\n", "01. A,0\n01.01 A1,0\n02. B,6\n", 6},
      {"subcategories before the first category are written after it",
       head + "00.01 Ранняя;;\n100;a;b;c;d;2\n01. Мебель;;\n101;a;b;c;d;3\n01.01 Диваны;;\n"
              "102;a;b;c;d;4\n",
       "01. Мебель,7\n00.01 Ранняя,5\n01.01 Диваны,4\n", 9},
      {"no category line: only the subcategories, at the end",
       head + "01.01 A;;\n100;a;b;c;d;2\n01.02 B;;\n", "01.01 A,2\n01.02 B,0\n", std::nullopt,
       warned(msg::warn_no_categories, {})},
      {"no sections at all: an empty count file", head + "100;a;b;c;d;2\nnote\n", "", std::nullopt,
       warned(msg::warn_no_categories, {})},
      {"items before the first category count only for the summary",
       head + "01.01 A;;\n100;a;b;c;d;2\n01. X;;\n01.02 B;;\n101;a;b;c;d;3\n",
       "01. X,3\n01.01 A,2\n01.02 B,3\n", 5},
      {"items before the first subcategory count for the category alone",
       head + "01. X;;\n100;a;b;c;d;2\n01.01 A;;\n101;a;b;c;d;3\n02. Y;;\n03. Y;;\n03. Y;;\n",
       "01. X,5\n01.01 A,3\n02. Y,0\n03. Y,0\n03. Y,0\n", std::nullopt},
      {"names with a comma are quoted; a quoted name ends at its first inner quote",
       ";;;;\n\"01. Стулья, табуреты\";;\n100;a;b;c;d;1\n\"02. Кресло \"\"Люкс\"\"\";;\n"
       "01.01 Кресла,мягкие;;\n",
       "\"01. Стулья, табуреты\",1\n02. Кресло ,0\n\"01.01 Кресла,мягкие\",0\n", std::nullopt},
      {"a quoted field holds the separator",
       head + "01. X;;\n100;\"Стол; раздвижной\";\"a;b\";шт;5;7;\n", "01. X,7\n", std::nullopt},
      {"a quoted field goes on in the next physical line, which is not classified",
       head + "01. X;;\n100;\"Стол\n02. раздвижной\";a;шт;5;7;\n101;b;c;d;e;1\n", "01. X,8\n",
       std::nullopt},
      {"a continuation line that begins with the closing quote",
       head + "01. X;;\n100;a;\"b\n\";c;d;9;\n", "01. X,9\n", std::nullopt},
      {"a closed quoted field at a line end ends the record; the next line stands alone",
       head + "01. X;;\n100;a;\"b\"\n02. Y;c;d;9;\n101;a;b;c;d;2\n", "01. X,0\n02. Y,2\n", std::nullopt},
      {"a record that ends before its sixth column adds nothing",
       head + "01. X;;\n100;a;b;c;d\n101;a\n102\n103;a;b;c;d;\n104;a;b;c;d;5\n", "01. X,5\n",
       std::nullopt},
      {"a quantity in double quotes", head + "01. X;;\n100;a;b;c;d;\"7 шт; около\";x\n", "01. X,7\n",
       std::nullopt},
      {"item lines are told by their unit code",
       head + "01. X;;\n0;a;b;c;d;100\n007;a;b;c;d;1\n-5;a;b;c;d;2\n12a;a;b;c;d;400\n"
              "\"12\";a;b;c;d;800\n;a;b;c;d;1600\n",
       "01. X,3\n", std::nullopt},
      {"a long description stays one line",
       head + "01. X;;\n100;" + long_text + ";b;c;d;5;\n01. " + long_text + "\n",
       "01. X,5\n01. " + long_text + ",0\n", std::nullopt},
      {"a section line without a separator gives a name without its line end",
       head + "01. Мебель\n01.01 Диваны\n100;a;b;c;d;3", "01. Мебель,3\n01.01 Диваны,3\n", 3},
      {"CR LF line ends read like LF",
       "Шапка\r\n;;;;;;\r\n01. Мебель;;\r\n01.01 Диваны;;\r\n100;\"a\r\nb\";c;d;e;5\r\n",
       "01. Мебель,5\n01.01 Диваны,5\n", 5},
      {"the comma as separator", ",,,,,\n01. X,,\n100,a,\"b,c\",d,e,12.5\n", "01. X,125\n", std::nullopt,
       warned(msg::warn_split_quantity, {"1", "3", "12.5", "125"})},
      {"the tab as separator", "\t\t\t\t\n01. X\t\n100\ta\tb\tc\td\t1,5\n", "01. X,15\n", std::nullopt,
       warned(msg::warn_split_quantity, {"1", "3", "1,5", "15"})},
      {"another punctuation byte as separator", "----\n01. X-\n100-a-b-c-d-3\n", "01. X,3\n",
       std::nullopt, warned(msg::warn_odd_separator, {"-", "1"})},
      {"the separator line as the last line", "head\n;;;;", "", std::nullopt,
       warned(msg::warn_no_categories_no_items, {})},
      {"totals stop at the largest value",
       head + "01. X;;\n01.01 A;;\n100;a;b;c;d;2147483000\n101;a;b;c;d;99999999999\n",
       "01. X,2147483647\n01.01 A,2147483647\n", 2147483647},
      {"a section that stops at the largest value leaves the next ones their own totals",
       head + "01. X;;\n01.01 A;;\n100;a;b;c;d;2147483000\n101;a;b;c;d;1000\n01.02 B;;\n102;a;b;c;d;5\n"
              "02. Y;;\n103;a;b;c;d;7\n",
       "01. X,2147483647\n01.01 A,2147483647\n01.02 B,5\n02. Y,7\n", std::nullopt},
  };
  for (const PriceCase& c : cases) {
    // A new folder for each case, so that the count file is number 1 every time and none is left
    // from the case before.
    ScratchDir scratch;
    const PriceOutcome outcome = run_price_list(c.price_list);
    EXPECT_EQ(outcome.status, 0) << c.what;
    EXPECT_EQ(outcome.count_file.value_or("<none>"), c.count_file) << c.what;
    EXPECT_EQ(outcome.out, expected_out(c)) << c.what;
    EXPECT_EQ(outcome.err, c.err) << c.what;
  }
}

TEST(PriceRun, ListWithoutSeparatorLineLeavesNoCountFile) {
  // An empty file, lines that each just miss being a separator line (mixed bytes in ,,;; and only
  // three in ;;;), and blank lines alone.
  for (const std::string price_list : {"", "a;b;c\n,,;;\n;;;\n", "\n\n"}) {
    ScratchDir scratch;
    const PriceOutcome outcome = run_price_list(price_list);
    EXPECT_EQ(outcome.status, 1);
    // The complaint goes to standard output, and no line about a written count file follows it.
    EXPECT_EQ(outcome.out, filled(msg::processing_file, {"p.csv"}) + std::string(msg::no_separator) +
                               "\n" + std::string(msg::supported_separators) + "\n");
    EXPECT_FALSE(outcome.count_file);
    // The system file is made all the same, but its counters stay at 0: a list that fails uses up
    // no file number.
    EXPECT_EQ(read_file("files.dat"), "last_temp_file 0\nlast_average_file 0\nlast_result_file 0\n");
  }
}

}  // namespace
}  // namespace pricetrack
