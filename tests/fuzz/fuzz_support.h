// What the fuzz targets share: a scratch folder entered once per process, whole files written
// and read, standard output caught, and the block size of the tool's reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Makes a fresh folder, enters it, and removes it when the process ends.
void enter_scratch_folder();

void write_file(const std::string& path, std::string_view bytes);
// The bytes of the file, or "<missing>" when it cannot be read.
std::string read_file(const std::string& path);
bool exists(const std::string& path);
void remove(const std::string& path);

// Standard output goes to a file from here on, standard input reads nothing; `take_output`
// gives what was written since the last call and starts afresh.
void catch_output();
std::string take_output();

// The lines of a file as the tool reads them: LF and CR LF end a line, a last line without a
// line end counts; with each line whether it had an end.
struct TextLine {
  std::string text;
  bool ended = false;
};
std::vector<TextLine> lines_of(std::string_view bytes);

// The number that `text` begins with by the rules of atoi, kept within 32 bits: worked out here
// on its own, to check the tool's reading of numbers.
std::int32_t leading_number(std::string_view text);

// The size of the tool's read and write blocks until it is set again.
void set_block_size(std::size_t size);

// Stops the process with a message on standard error: the fuzzer reports it as a finding.
[[noreturn]] void fail(const std::string& what);

}  // namespace fuzz
