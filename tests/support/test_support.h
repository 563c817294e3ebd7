// Helpers shared by the unit tests: a scratch folder per test, files written and read whole, the
// size of the blocks the tests read in.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pricetrack::testing_support {

// Makes a fresh folder, enters it, and on destruction returns to the previous folder and
// removes it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::string& bytes);

// A message of the tool with its "%s" and "%d" filled in order.
std::string filled(std::string_view format, const std::vector<std::string>& values);
std::string read_file(const std::filesystem::path& path);

// The size of the blocks in which the unit tests read and write files: three bytes, so that
// every line is cut by block ends, unless a `BlockSizeForTest` sets another.
extern std::size_t io_block_bytes;

// Reads and writes in blocks of `bytes` for the life of the object: the tool's own size shows
// the paths that work on a line inside its block.
class BlockSizeForTest {
 public:
  explicit BlockSizeForTest(std::size_t bytes) : previous_(io_block_bytes) { io_block_bytes = bytes; }
  ~BlockSizeForTest() { io_block_bytes = previous_; }
  BlockSizeForTest(const BlockSizeForTest&) = delete;
  BlockSizeForTest& operator=(const BlockSizeForTest&) = delete;

 private:
  std::size_t previous_;
};

}  // namespace pricetrack::testing_support
