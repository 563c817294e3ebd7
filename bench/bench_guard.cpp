// Guards the benchmark's inputs against results that depend on block boundaries: runs `-o`,
// `-a` and `-c` over a small generated price list and data files once with each given build
// of the tool, each in a scratch folder of its own, and fails unless every run completes and
// both folders end with the same files, byte for byte, and the runs printed the same bytes.
//
//   bench_guard --work DIR --tool A --tool B
//
// The generators are taken from the guard's own folder.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_process.h"

namespace fs = std::filesystem;

namespace {

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every file of a folder tree with its bytes, keyed by its path inside the folder.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = read_bytes(entry.path());
  return files;
}

bool run_or_report(const bench::RunRequest& request, const std::string& what) {
  bench::RunResult result = bench::run_process(request);
  std::string failure = bench::describe_failure(result);
  if (failure.empty()) return true;
  std::printf("FAIL %s: %s\n", what.c_str(), failure.c_str());
  return false;
}

bool copy_inputs(const fs::path& from, const fs::path& to, int first, int last, const char* ext) {
  std::error_code error;
  for (int i = first; i <= last; ++i) {
    std::string name = std::to_string(i) + ext;
    fs::copy_file(from / name, to / name, fs::copy_options::overwrite_existing, error);
    if (error) {
      std::printf("FAIL copying %s: %s\n", name.c_str(), error.message().c_str());
      return false;
    }
  }
  return true;
}

// The three commands in a row, as a user runs them: the count file of `-o` joins four
// generated count files for `-a`, and the average file joins three generated ones for `-c`.
bool run_tool(const std::string& tool, const fs::path& work, const fs::path& scratch) {
  fs::create_directories(scratch);
  struct Step {
    std::vector<std::string> args;
    const char* inputs_ext;  // copied in before the step
    const char* inputs_from;
    int first, last;
  };
  const Step steps[] = {
      {{"-o", "../price_list.csv"}, nullptr, nullptr, 0, 0},
      {{"-a", "1-5"}, ".tdat", "counts", 2, 5},
      {{"-c", "1-4"}, ".adat", "averages", 2, 4},
  };
  int number = 0;
  for (const Step& step : steps) {
    ++number;
    if (step.inputs_ext != nullptr && !copy_inputs(work / step.inputs_from, scratch, step.first, step.last, step.inputs_ext))
      return false;
    bench::RunRequest request;
    request.argv = {tool};
    request.argv.insert(request.argv.end(), step.args.begin(), step.args.end());
    request.dir = scratch.string();
    // Printed text goes next to the scratch folder, where both folders are compared whole.
    request.stdout_path = (scratch / ("step" + std::to_string(number) + ".stdout")).string();
    request.stderr_path = (scratch / ("step" + std::to_string(number) + ".stderr")).string();
    request.timeout_seconds = 600;
    if (!run_or_report(request, tool + " " + step.args[0])) return false;
  }
  return true;
}

std::string without_times(const std::string& log) {
  std::string kept;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    end = end == std::string::npos ? log.size() : end + 1;
    const std::size_t tab = log.find('\t', start);
    kept.append(log, tab < end ? tab : start, end - (tab < end ? tab : start));
    start = end;
  }
  return kept;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> tools;
  fs::path work;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string arg = argv[i];
    if (arg == "--tool") tools.push_back(fs::absolute(argv[i + 1]).string());
    if (arg == "--work") work = fs::absolute(argv[i + 1]);
  }
  if (tools.size() != 2 || work.empty()) {
    std::fprintf(stderr, "usage: bench_guard --work DIR --tool A --tool B\n");
    return 2;
  }
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return 2;
  self[length] = '\0';
  const std::string helpers = fs::path(self).parent_path().string();

  std::error_code ignored;
  fs::remove_all(work, ignored);
  fs::create_directories(work / "counts");
  fs::create_directories(work / "averages");
  // Average files with CR LF line ends, so that the short blocks also split CR LF pairs there.
  const std::vector<std::vector<std::string>> generators = {
      {helpers + "/bench_gen_price", (work / "price_list.csv").string(), "1M"},
      {helpers + "/bench_gen_data", (work / "counts").string(), "5", "300", "--ext", ".tdat"},
      {helpers + "/bench_gen_data", (work / "averages").string(), "4", "300", "--ext", ".adat", "--eol", "crlf"},
  };
  for (const auto& generator : generators) {
    bench::RunRequest request;
    request.argv = generator;
    request.stderr_path.clear();
    if (!run_or_report(request, generator[0])) return 1;
  }

  std::vector<std::map<std::string, std::string>> results;
  for (std::size_t i = 0; i < tools.size(); ++i) {
    fs::path scratch = work / ("run" + std::to_string(i + 1));
    if (!run_tool(tools[i], work, scratch)) return 1;
    results.push_back(snapshot(scratch));
  }

  // The run log holds the time of each run, its first field, which two runs cannot share.
  for (auto& result : results) {
    if (auto log = result.find("files.log"); log != result.end()) log->second = without_times(log->second);
  }

  bool same = true;
  for (const auto& [name, bytes] : results[0]) {
    auto other = results[1].find(name);
    if (other == results[1].end()) {
      std::printf("FAIL %s: left by %s only\n", name.c_str(), tools[0].c_str());
      same = false;
    } else if (other->second != bytes) {
      std::size_t at = 0;
      while (at < bytes.size() && at < other->second.size() && bytes[at] == other->second[at]) ++at;
      std::printf("FAIL %s differs from byte %zu on (%zu and %zu bytes)\n", name.c_str(), at, bytes.size(),
                  other->second.size());
      same = false;
    }
  }
  for (const auto& [name, bytes] : results[1]) {
    if (results[0].count(name) == 0) {
      std::printf("FAIL %s: left by %s only\n", name.c_str(), tools[1].c_str());
      same = false;
    }
  }
  if (!same) return 1;
  std::printf("same %zu files and printed text from both builds\n", results[0].size());
  fs::remove_all(work, ignored);
  return 0;
}
