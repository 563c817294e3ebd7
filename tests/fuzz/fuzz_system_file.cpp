// A files.dat through the lookup and the update. The first input byte picks the command
// (-o, -a or -c), the rest is the file. The run number must come from the first counter line
// of the command's key, and the update must give that line the run number, append it when
// there is none, and leave every other line as it was.
#include <cstdint>
#include <limits>
#include <string>

#include "fuzz_support.h"
#include "system_file/system_file.h"

namespace {

using pricetrack::SystemFileCaller;

struct Command {
  std::string_view key;
  std::string_view extension;
  SystemFileCaller caller;
};

constexpr Command commands[] = {
    {pricetrack::temp_file_key, ".tdat", SystemFileCaller::price_list_run},
    {pricetrack::average_file_key, ".adat", SystemFileCaller::averaging},
    {pricetrack::result_file_key, ".csv", SystemFileCaller::averaging},
};

bool is_counter_line(const std::string& text, std::string_view key) {
  return text.starts_with(key) && text.find(' ') != std::string::npos;
}

// The file as the update must leave it, given the run number.
std::string updated(std::string_view old_file, std::string_view key, std::int32_t run_number) {
  std::string expected;
  bool counter_written = false;
  bool last_ended = true;
  const std::string counter_line = std::string(key) + " " + std::to_string(run_number) + "\n";
  for (const fuzz::TextLine& line : fuzz::lines_of(old_file)) {
    if (!counter_written && is_counter_line(line.text, key)) {
      expected += counter_line;
      counter_written = true;
      continue;
    }
    expected += line.text;
    if (line.ended) expected += "\n";
    last_ended = line.ended;
  }
  if (!counter_written) expected += (last_ended ? "" : "\n") + counter_line;
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_scratch_folder();
  fuzz::catch_output();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Command& command = commands[data[0] % 3];
  const std::string_view old_file(reinterpret_cast<const char*>(data) + 1, size - 1);
  fuzz::remove("files.dat.bak");
  fuzz::write_file("files.dat", old_file);

  std::int32_t counter = 0;
  for (const fuzz::TextLine& line : fuzz::lines_of(old_file)) {
    if (is_counter_line(line.text, command.key)) {
      counter = fuzz::leading_number(std::string_view(line.text).substr(line.text.find(' ')));
      break;
    }
  }

  pricetrack::SystemFile system_file;
  if (pricetrack::open_system_file(system_file, command.caller) != pricetrack::ExitCode::ok) fuzz::fail("files.dat did not open");
  std::string name;
  const int status =
      pricetrack::exit_value(pricetrack::next_file_name(system_file, command.key, command.extension, name));
  if (counter == std::numeric_limits<std::int32_t>::max()) {
    if (status != 3) fuzz::fail("a counter at the largest value gave a run number");
    return 0;
  }
  if (status != 0) fuzz::fail("the lookup failed");
  if (name != std::to_string(counter + 1) + std::string(command.extension)) fuzz::fail("wrong run number: " + name);
  if (pricetrack::update_system_file(system_file, command.key) != pricetrack::ExitCode::ok) fuzz::fail("the update failed");
  fuzz::take_output();
  if (fuzz::exists("files.dat.bak")) fuzz::fail("the backup was left");
  if (fuzz::read_file("files.dat") != updated(old_file, command.key, counter + 1)) {
    fuzz::fail("the update changed more than the counter line");
  }
  return 0;
}
