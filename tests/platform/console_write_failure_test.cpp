// Standard output or error that cannot be written (a full disk, a pipe whose reader has gone):
// the run still finishes its files, then says so once and ends with a failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "support/test_support.h"
#include "support/tool_run.h"

namespace pricetrack {
namespace {

using testing_support::read_file;
using testing_support::run_tool;
using testing_support::Sink;
using testing_support::ToolRun;
using testing_support::write_file;

std::string output_failure(int error_number) {
  return std::string(msg::standard_output_failed) + ": " + std::strerror(error_number) + "\n";
}

TEST(WriteFailure, IsReportedOnceAfterTheFilesAreDone) {
  struct Case {
    const char* title;
    std::vector<std::string> words;
    std::vector<std::string> environment;
    Sink out;
    Sink err;
    int exit_code;
    std::string err_text;  // when standard error is a pipe
    bool counted;          // p.csv counted into 1.tdat, files.dat numbering it
  };
  const Case cases[] = {
      {"usage to a full disk", {"-h"}, {}, Sink::full_device, Sink::pipe, 1, output_failure(ENOSPC), false},
      {"usage to a closed pipe", {"-h"}, {}, Sink::closed_pipe, Sink::pipe, 1, output_failure(EPIPE), false},
      {"count to a full disk", {"-o", "p.csv"}, {}, Sink::full_device, Sink::pipe, 1, output_failure(ENOSPC), true},
      {"count to a closed pipe", {"-o", "p.csv"}, {}, Sink::closed_pipe, Sink::pipe, 1, output_failure(EPIPE), true},
      // A run that fails on its own keeps its code.
      {"check with warnings", {"--check", "p.csv"}, {}, Sink::full_device, Sink::pipe, 4, output_failure(ENOSPC), false},
      // With standard error gone too there is nowhere to say it; the code still does.
      {"count, both streams full", {"-o", "p.csv"}, {}, Sink::full_device, Sink::full_device, 1, "", true},
      {"charset notice to a full disk", {"-o", "p.csv"}, {"PRICETRACK_CHARSET=no-such-set"}, Sink::pipe,
       Sink::full_device, 1, "", true},
      {"nothing to write on error", {"-o", "p.csv"}, {}, Sink::pipe, Sink::full_device, 0, "", true},
  };
  for (const Case& failing : cases) {
    SCOPED_TRACE(failing.title);
    testing_support::ScratchDir scratch;
    // --check is given a quantity written as "1,5", which it warns of.
    const std::string quantity = failing.words[0] == "--check" ? "1,5" : "12";
    write_file("p.csv", "Supplier\n;;;;;;\n01. Mebel;;\n01.01 Divany;;\n100;Divan;a;pc;10;" + quantity + ";\n");
    ToolRun run;
    run.words = failing.words;
    run.environment = failing.environment;
    run.out = failing.out;
    run.err = failing.err;
    const auto result = run_tool(run);
    EXPECT_EQ(result.exit_code, failing.exit_code);
    if (failing.err == Sink::pipe) {
      EXPECT_EQ(result.err, failing.err_text);
    }
    if (failing.counted) {
      EXPECT_EQ(read_file("1.tdat"), "01. Mebel,12\n01.01 Divany,12\n");
      EXPECT_EQ(read_file("files.dat"), "last_temp_file 1\nlast_average_file 0\nlast_result_file 0\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists("1.tdat"));
    }
  }
}

}  // namespace
}  // namespace pricetrack
