#include "overwrite/overwrite_question.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "messages/cp866.h"
#include "support/test_support.h"

namespace pricetrack {
namespace {

TEST(Reply, OnlyAClearYesReplaces) {
  for (const char* reply : {"\n", "\r\n", "y\n", "Y", "yes", "  y\n", "\tY", "да\n", "Да", "ДА", " да\n", "д"}) {
    EXPECT_TRUE(reply_accepts(reply)) << reply;
  }
  // "???" is what an ASCII pipe makes of "нет"; a reply cut at the length kept, all blanks so
  // far, is no empty line.
  for (const char* reply : {"", "n\n", "N", "no", "нет\n", " нет\n", "Нет", "т\n", "отмена\n", "1\n", "???\n",
                            "   ", " \n", "\xD0", "ь", "р", "ok", "+"}) {
    EXPECT_FALSE(reply_accepts(reply)) << reply;
  }
}

TEST(Reply, ReadingsInSeveralSetsReplaceOnlyWhenNoneSaysNo) {
  using Readings = std::vector<std::string>;
  EXPECT_TRUE(readings_accept(Readings{"да\n", "╨┤╨░\n"}));  // UTF-8 "да" read as UTF-8 and CP866
  EXPECT_TRUE(readings_accept(Readings{"\n"}));
  EXPECT_FALSE(readings_accept(Readings{}));                 // bytes that no set decodes
  EXPECT_FALSE(readings_accept(Readings{"нет\n", "╨╜╨╡╤é\n"}));
  EXPECT_FALSE(readings_accept(Readings{"дно\n", "тно\n"}));  // one byte, "д" in one set, "т" in another
  EXPECT_FALSE(readings_accept(Readings{"???\n"}));
}

// A shell reads its next line from the input the tool read its reply from: the whole reply is
// taken, and not a byte more, so that neither the rest of a long reply nor the line after it
// goes astray.
TEST(Reply, TheWholeLineIsReadAndNothingAfterIt) {
  testing_support::ScratchDir scratch;
  testing_support::write_file("p.csv", std::string(cp866(";;;;;;\n01. Мебель;;\n100;Диван;a;шт;10;12;\n")));
  testing_support::write_file("1.tdat", "kept\n");
  const std::string command = std::string("{ printf 'нет, не надо, оставьте этот файл как есть\\nnext line\\n' | { '") +
                              PRICETRACK_BINARY + "' -o p.csv >/dev/null; read rest; echo \"$rest\"; }; } > shell.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(testing_support::read_file("shell.txt"), "next line\n");
  EXPECT_EQ(testing_support::read_file("1.tdat"), "kept\n");
}

}  // namespace
}  // namespace pricetrack
