/*
 * Holds the state the fuzz targets share for the life of the process: the scratch folder, the file
 * that catches standard output, and the block size the tool gets through
 * `pricetrack::io_block_size`. Entering the scratch folder comes first, because the catching file
 * is placed inside it and relative paths then resolve there. Each catch of the output also reopens
 * the file for the next one. Checks that do not hold end in `fail`, which does not return.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/io_block_size.h"

namespace fuzz {
namespace {

std::filesystem::path scratch;
std::size_t block_size = std::size_t{1} << 20;
std::string output_path;

// Steps out of the folder before deleting it, and drops errors because this runs at exit.
void remove_scratch() {
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

void enter_scratch_folder() {
  if (!scratch.empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "pricetrack-fuzz-XXXXXX").string();
  // `mkdtemp` replaces the X's in place, so `pattern` holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) fail("no scratch folder");
  scratch = pattern;
  std::filesystem::current_path(scratch);
  std::atexit(remove_scratch);
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

void remove(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

void catch_output() {
  output_path = (scratch / "stdout").string();
  const int in = open("/dev/null", O_RDONLY);
  if (in < 0 || dup2(in, 0) < 0) fail("no /dev/null");
  close(in);
  // The first call does the redirecting itself; its result is of no use here.
  take_output();
}

std::string take_output() {
  // Text still in the stdio buffer must reach the old file now, or it would be counted as output
  // of the next run.
  std::fflush(stdout);
  std::string caught = read_file(output_path);
  if (caught == "<missing>") caught.clear();
  const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || dup2(out, 1) < 0) fail("cannot catch standard output");
  close(out);
  return caught;
}

std::vector<TextLine> lines_of(std::string_view bytes) {
  std::vector<TextLine> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t newline = bytes.find('\n', start);
    const std::size_t end = newline == std::string_view::npos ? bytes.size() : newline;
    std::string text(bytes.substr(start, end - start));
    const bool ended = newline != std::string_view::npos;
    // A CR is dropped only before an LF: "a\r\nb\r" gives "a" with an end and "b\r" without one.
    if (ended && !text.empty() && text.back() == '\r') text.pop_back();
    lines.push_back({std::move(text), ended});
    start = end + 1;
  }
  return lines;
}

std::int32_t leading_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The cap lies outside the 32-bit range yet keeps the next multiplication far from overflow:
    // 9999999999 stops at 4294967296 and is then clamped to 2147483647.
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t{1} << 32);
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX));
}

void set_block_size(std::size_t size) { block_size = size; }

void fail(const std::string& what) {
  std::fprintf(stderr, "\nFINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz

namespace pricetrack {

std::size_t io_block_size() { return fuzz::block_size; }

}  // namespace pricetrack
