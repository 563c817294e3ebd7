// A whole price list through the -o run, once with the tool's large blocks and once with
// blocks of a few bytes. Both must end alike, print alike and write the same count file, and
// every line of that file must read back as the name and value it was written from. --check on
// the same list must show that count file as a pipe shows it (its names read in the list's
// set, UTF-8 or Windows-1251, in CP866 with "?" for controls) and write nothing.
#include <algorithm>
#include <cstdint>
#include <string>

#include "check/check_price_list.h"
#include "create_tdat/price_list_count.h"
#include "fuzz_support.h"
#include "keyed_files/keyed_files.h"
#include "messages/cp866.h"
#include "messages/list_text.h"
#include "messages/messages.h"

namespace {

struct Outcome {
  int status = 0;
  std::string out;
  std::string count_file;
  std::string system_file;
};

Outcome run_price_list(const std::string& price_list, std::size_t block_size) {
  fuzz::remove("1.tdat");
  fuzz::remove("files.dat");
  fuzz::write_file("p.csv", price_list);
  fuzz::set_block_size(block_size);
  Outcome outcome;
  outcome.status = pricetrack::exit_value(pricetrack::count_price_list("p.csv"));
  outcome.out = fuzz::take_output();
  outcome.count_file = fuzz::read_file("1.tdat");
  outcome.system_file = fuzz::read_file("files.dat");
  return outcome;
}

void check_lines_read_back(const std::string& count_file) {
  pricetrack::OutputFile rewritten;
  if (pricetrack::open_output("rewritten.tdat", rewritten) != 0) fuzz::fail("cannot write rewritten.tdat");
  for (const fuzz::TextLine& line : fuzz::lines_of(count_file)) {
    if (!line.ended) fuzz::fail("a count-file line without its line end");
    const pricetrack::KeyedLine keyed = pricetrack::split_keyed_line(line.text);
    pricetrack::write_keyed_line(rewritten, std::string_view(line.text).substr(keyed.name_start, keyed.name_length),
                                 keyed.value);
  }
  pricetrack::close_output(rewritten);
  if (fuzz::read_file("rewritten.tdat") != count_file) {
    fuzz::fail("a count-file line does not read back as it was written");
  }
}

std::size_t line_count(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) count += c == '\n';
  return count;
}

std::string shown_on_a_pipe(const std::string& count_file, pricetrack::TextCharset charset) {
  std::string shown;
  for (std::size_t at = 0; at < count_file.size();) {
    const char32_t c = pricetrack::next_character(count_file, at, charset);
    if (c == U'\n' || c == U'\t' || (c >= 0x20 && c < 0x7F)) {
      shown.push_back(static_cast<char>(c));
      continue;
    }
    const auto& table = pricetrack::cp866_upper_half;
    const auto* found = std::find(table.begin(), table.end(), c);
    shown.push_back(found == table.end() || (c >= 0x80 && c <= 0x9F) ? '?'
                                                                       : static_cast<char>(0x80 + (found - table.begin())));
  }
  return shown;
}

void check_explains_the_run(const Outcome& run) {
  fuzz::remove("1.tdat");
  fuzz::remove("files.dat");
  const int status = pricetrack::exit_value(pricetrack::check_price_list("p.csv"));
  const std::string out = fuzz::take_output();
  if (fuzz::exists("1.tdat") || fuzz::exists("files.dat")) fuzz::fail("--check wrote a file");
  if (run.status == 1) {
    if (status != 1) fuzz::fail("--check read a list that -o could not: " + std::to_string(status));
    return;
  }
  if (status != 0 && status != 4) fuzz::fail("--check ended with " + std::to_string(status));
  std::string heading(pricetrack::msg::check_count_file_heading);
  heading.replace(heading.find("%d"), 2, std::to_string(line_count(run.count_file)));
  const std::string tail(status == 0 ? std::string_view(pricetrack::msg::check_no_warnings)
                                     : std::string_view(pricetrack::msg::check_warnings_heading));
  // The list's set is told by every name and line the run keeps, not by the count file alone.
  if (out.find(heading + shown_on_a_pipe(run.count_file, pricetrack::TextCharset::utf8) + tail) == std::string::npos &&
      out.find(heading + shown_on_a_pipe(run.count_file, pricetrack::TextCharset::cp1251) + tail) == std::string::npos) {
    fuzz::fail("--check does not show the count file of -o");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_scratch_folder();
  fuzz::catch_output();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string price_list(reinterpret_cast<const char*>(data), size);
  const Outcome large = run_price_list(price_list, std::size_t{1} << 16);
  if (large.status != 0 && large.status != 1) fuzz::fail("the -o run ended with " + std::to_string(large.status));
  const Outcome small = run_price_list(price_list, 1 + size % 7);
  if (small.status != large.status || small.out != large.out || small.count_file != large.count_file ||
      small.system_file != large.system_file) {
    fuzz::fail("the -o run depends on where a block ends");
  }
  fuzz::set_block_size(std::size_t{1} << 16);
  if (large.status == 0) check_lines_read_back(large.count_file);
  check_explains_the_run(large);
  return 0;
}
