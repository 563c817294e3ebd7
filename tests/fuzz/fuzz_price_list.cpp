// A whole price list through the -o run, once with the tool's large blocks and once with
// blocks of a few bytes. Both must end alike, print alike and write the same count file, and
// every line of that file must read back as the name and value it was written from.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "keyed_files/keyed_files.h"
#include "main/commands.h"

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
  outcome.status = pricetrack::exit_value(pricetrack::create_temp_file("p.csv"));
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
  return 0;
}
