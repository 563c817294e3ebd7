// Data files through the -a and -c merge. The input holds up to four files, split where the
// bytes 0x1E 0x1E stand. Each output must equal what a plain map of names gives, with every
// line taken apart by the rules of keyed lines worked out here on their own; and every name,
// written with write_keyed_line, must read back unchanged through split_keyed_line.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "create_result/create_result.h"
#include "fuzz_support.h"
#include "keyed_files/keyed_files.h"

namespace {

constexpr std::string_view file_marker = "\x1e\x1e";
constexpr std::size_t max_files = 4;

std::vector<std::string> split_files(std::string_view input) {
  std::vector<std::string> files;
  while (files.size() + 1 < max_files) {
    const std::size_t marker = input.find(file_marker);
    if (marker == std::string_view::npos) break;
    files.emplace_back(input.substr(0, marker));
    input.remove_prefix(marker + file_marker.size());
  }
  files.emplace_back(input);
  return files;
}

// A line taken apart: a line that begins with a double quote names the bytes up to the last
// `",` that stands at byte 2 or later; any other line (and one without such a `",`) names the
// bytes up to its first comma, and a line without a comma has the value 0.
std::pair<std::string, std::int32_t> split_line(const std::string& line) {
  if (line.starts_with('"')) {
    for (std::size_t comma = line.size(); comma-- > 2;) {
      if (line[comma] == ',' && line[comma - 1] == '"') {
        return {line.substr(1, comma - 2), fuzz::leading_number(std::string_view(line).substr(comma + 1))};
      }
    }
  }
  const std::size_t comma = line.find(',');
  if (comma == std::string::npos) return {line, 0};
  return {line.substr(0, comma), fuzz::leading_number(std::string_view(line).substr(comma + 1))};
}

// Every name with the value of each file (0 where a file does not name it); a name that
// comes again in one file keeps its later value.
using Merged = std::map<std::string, std::vector<std::int32_t>>;

Merged merge_by_map(const std::vector<std::string>& files) {
  Merged merged;
  for (std::size_t slot = 0; slot < files.size(); ++slot) {
    for (const fuzz::TextLine& line : fuzz::lines_of(files[slot])) {
      if (line.text.empty()) continue;
      const auto [name, value] = split_line(line.text);
      auto& values = merged[name];
      values.resize(files.size(), 0);
      values[slot] = value;
    }
  }
  return merged;
}

std::int32_t average(const std::vector<std::int32_t>& values) {
  std::int64_t sum = 0;
  std::int64_t nonzero = 0;
  for (const std::int32_t value : values) {
    sum += value;
    if (value != 0) ++nonzero;
  }
  return nonzero == 0 ? 0 : static_cast<std::int32_t>(sum / nonzero);
}

std::string expected_output(const Merged& merged, bool table) {
  pricetrack::OutputFile output;
  if (pricetrack::open_output("expected", output) != 0) fuzz::fail("cannot write expected");
  for (const auto& [name, values] : merged) {
    if (table) {
      pricetrack::write_table_row(output, name, values);
    } else {
      pricetrack::write_keyed_line(output, name, average(values));
    }
  }
  pricetrack::close_output(output);
  return fuzz::read_file("expected");
}

void check_names_read_back(const Merged& merged, std::string_view input) {
  std::vector<std::string> names;
  for (const auto& entry : merged) names.push_back(entry.first);
  std::string whole(input);
  std::erase(whole, '\n');
  names.push_back(whole);

  pricetrack::OutputFile output;
  if (pricetrack::open_output("names", output) != 0) fuzz::fail("cannot write names");
  for (std::size_t i = 0; i < names.size(); ++i) {
    pricetrack::write_keyed_line(output, names[i], static_cast<std::int32_t>(i) - 1);
  }
  pricetrack::close_output(output);
  const auto lines = fuzz::lines_of(fuzz::read_file("names"));
  if (lines.size() != names.size()) fuzz::fail("a written name spans lines");
  for (std::size_t i = 0; i < names.size(); ++i) {
    const pricetrack::KeyedLine keyed = pricetrack::split_keyed_line(lines[i].text);
    if (lines[i].text.substr(keyed.name_start, keyed.name_length) != names[i] ||
        keyed.value != static_cast<std::int32_t>(i) - 1) {
      fuzz::fail("a name written with write_keyed_line reads back changed");
    }
  }
}

// Runs -a or -c over the files 1 to n written with `extension`; the output's bytes.
std::string run_command(const std::vector<std::string>& files, std::string_view input_extension,
                        std::string_view output_extension) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    fuzz::write_file(std::to_string(i + 1) + std::string(input_extension), files[i]);
  }
  fuzz::remove("files.dat");
  const std::string output = "1" + std::string(output_extension);
  fuzz::remove(output);
  const std::vector<std::string> words = {"pricetrack", output_extension == ".adat" ? "-a" : "-c",
                                          "1-" + std::to_string(files.size())};
  const int status = pricetrack::exit_value(pricetrack::create_result(words, 1, output_extension));
  fuzz::take_output();
  if (status != 0) fuzz::fail("the merge ended with " + std::to_string(status));
  return fuzz::read_file(output);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_scratch_folder();
  fuzz::catch_output();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> files = split_files(input);
  const Merged merged = merge_by_map(files);
  // One input in four is read in blocks of a few bytes, which cut its lines anywhere.
  const std::size_t block_size = size % 4 == 0 ? 1 + size % 5 : std::size_t{1} << 16;
  fuzz::set_block_size(block_size);
  const std::string average_file = run_command(files, ".tdat", ".adat");
  const std::string table = run_command(files, ".adat", ".csv");
  fuzz::set_block_size(std::size_t{1} << 16);
  if (average_file != expected_output(merged, false)) fuzz::fail("the average file differs from the merge by a map");
  if (table != expected_output(merged, true)) fuzz::fail("the result table differs from the merge by a map");
  check_names_read_back(merged, input);
  return 0;
}
