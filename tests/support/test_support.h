// Helpers shared by the unit tests: a scratch folder per test, files written and read whole.
#pragma once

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

}  // namespace pricetrack::testing_support
