// Measures the tool against the cheapest pass over the same bytes: `-o` on generated price
// lists against a memchr line count, `-a` and `-c` on generated count and average files
// against `cat` of the same files. Prints one table of medians, throughputs, ratios and peak
// memory, then says for each target figure whether this run reached it. A slow machine only
// makes the figures worse: no run fails the benchmark.
//
//   bench_runner --tool PATH [--mode quick|full] [--price-sizes 10M,100M,1G]
//                [--data KxN,KxN...] [--report-table NxP|none] [--workbook-items N|0] [--runs 5]
//                [--timeout SECONDS] [--budget SECONDS] [--work DIR] [--keep]
//                [--xls-workbooks GENERATOR] [--xls-items N]
//
// `--report` is drawn from a result table of N names and P periods (10000x100 unless told),
// made by `-c` from P generated average files; its reference is `cat` of that table.
//
// With --xls-workbooks (the script bench/gen_workbooks.py) `-o` reads one sheet of N items
// (300000 unless told, cut to the 65,536 rows an .xls sheet holds) saved as .xls, against `-o`
// on the same sheet saved as .xlsx.
//
// `-o` on an .xlsx workbook of N items (300000 unless told, about 10 MB) has as its reference
// bench_inflate, zlib inflating every part of the same file and nothing else.
//
// The generators, bench_memchr and bench_inflate are taken from the runner's own folder.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bench_process.h"

namespace fs = std::filesystem;
using bench::RunResult;
using bench::RunRequest;

namespace {

struct Options {
  std::string tool;
  std::string helpers;  // folder of bench_gen_price, bench_gen_data, bench_memchr
  // parse_options makes this and tool absolute, since the children run in other working
  // directories.
  std::string work;
  std::vector<std::string> price_sizes;
  std::vector<std::pair<long, long>> data_sets;  // K files x N names
  long report_names = 10000;   // the report's table: names (rows) x periods (columns); 0: none
  long report_periods = 100;
  long workbook_items = 300000;  // 0: no workbook row
  int runs = 5;
  double timeout = 900;  // one run of one program
  double budget = 150;   // one row: no new round starts after this many seconds
  bool keep = false;
  std::string mode = "quick";
  std::string xls_generator;  // bench/gen_workbooks.py; empty: no .xls row
  long xls_items = 300000;
};

// One program measured several times.
struct Samples {
  // One entry per run, failed and timed-out runs included, so the median has to be read together
  // with failure.
  std::vector<double> seconds;
  long max_rss_kib = 0;
  std::string failure;  // the first failure seen, if any
};

// The memory figure is the highest of all runs, not a median. The failure text is taken over only
// while none is stored, so a later good run does not wipe it.
void add_sample(Samples& samples, const RunResult& result) {
  samples.seconds.push_back(result.seconds);
  samples.max_rss_kib = std::max(samples.max_rss_kib, result.max_rss_kib);
  std::string failure = bench::describe_failure(result);
  if (samples.failure.empty()) samples.failure = failure;
}

// Takes a copy because it sorts. With an even count the two middle values are averaged: 1, 2, 3,
// 10 gives (2 + 3) / 2 = 2.5. No values give NAN, which makes every comparison with a target
// false, so the verdict printers sort out rows without samples first.
double median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Row {
  std::string command;  // "-o", "-a", "-c"
  std::string input;    // "price list 1G", "1000 x 10000"
  long files = 0;
  long names = 0;
  double megabytes = 0;
  Samples tool;
  // Also "inflat" or ".xlsx". The verdict printers pick their rows by this exact text, since three
  // kinds of row share the command "-o".
  std::string reference;  // "memchr", "cat"
  Samples ref;
  double bound_mib = 0;   // memory allowed to `-a`/`-c`; 0: none
  // Not only for display: trustworthy() takes any text here as a sign that the figures do not
  // count.
  std::string notes;
};

double tool_median(const Row& row) { return median(row.tool.seconds); }
double ref_median(const Row& row) { return median(row.ref.seconds); }
double ratio(const Row& row) { return tool_median(row) / ref_median(row); }
double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

// Empty parts are dropped, so "10M,,1G" gives two parts.
std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, by))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// Reads blank-separated key=value words from the captured output of a generator. Words without '='
// are skipped, a repeated key keeps its last value, and a file that cannot be opened gives an
// empty map.
std::map<std::string, std::string> read_stats(const std::string& path) {
  std::map<std::string, std::string> stats;
  std::ifstream in(path);
  std::string token;
  while (in >> token) {
    auto equals = token.find('=');
    if (equals != std::string::npos) stats[token.substr(0, equals)] = token.substr(equals + 1);
  }
  return stats;
}

// The pattern must take exactly one double; longer text is cut at 63 characters.
std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// Clears the folder before a timed run, so that an output found afterwards was written by that run
// and nothing in files.dat carries over. A missing file is no error, as in the first round.
void remove_outputs(const std::string& dir, const char* output) {
  std::error_code ignored;
  fs::remove(fs::path(dir) / output, ignored);
  fs::remove(fs::path(dir) / "files.dat", ignored);
  fs::remove(fs::path(dir) / "files.dat.bak", ignored);
}

bool output_written(const std::string& dir, const char* output) {
  std::error_code ignored;
  return fs::exists(fs::path(dir) / output, ignored);
}

// Joins notes with "; " and drops empty text as well as text already contained in the notes, so
// callers can pass a failure unchecked and a problem repeated in every round is noted once.
void note(Row& row, const std::string& text) {
  if (text.empty() || row.notes.find(text) != std::string::npos) return;
  if (!row.notes.empty()) row.notes += "; ";
  row.notes += text;
}

// Runs `reference` and `tool` by turns, each after `clear`, until the runs or the time budget
// are used up or the tool times out; a tool run that ends well must leave `written` in
// `folder`, else the row says `missing`. True when the tool timed out.
bool run_by_turns(const Options& options, Row& row, const RunRequest& reference, const RunRequest& tool,
                  const std::function<void()>& clear, const std::string& folder, const char* written,
                  const char* missing) {
  // Holds the seconds spent so far, not a start time. The budget is tested only before a round:
  // with 150 s and rounds of 60 s the tests see 0, 60 and 120, so three rounds run and the fourth,
  // at 180, does not.
  double started = 0;
  for (int round = 0; round < options.runs && started <= options.budget; ++round) {
    // The reference needs a cleared folder too, because in measure_xls it is the tool itself.
    clear();
    RunResult r = bench::run_process(reference);
    add_sample(row.ref, r);
    // Removes what the reference may have written, or output_written could take the reference's
    // file for the tool's.
    clear();
    RunResult t = bench::run_process(tool);
    add_sample(row.tool, t);
    started += r.seconds + t.seconds;
    // The timed-out run is already among the samples, so the row keeps it and its failure text. A
    // timeout of the reference does not end the loop.
    if (t.timed_out) return true;
    if (bench::describe_failure(t).empty() && !output_written(folder, written)) note(row, missing);
  }
  return false;
}

// Runs a generator; false (with a message) when it fails.
bool generate(const std::vector<std::string>& argv, const std::string& stats_path, double& seconds) {
  RunRequest request;
  request.argv = argv;
  // What the generator prints becomes the stats file that read_stats can parse later.
  request.stdout_path = stats_path;
  // An empty path leaves the generator on the runner's own error stream, so its messages are seen.
  request.stderr_path.clear();
  RunResult result = bench::run_process(request);
  seconds = result.seconds;
  if (!bench::describe_failure(result).empty()) {
    std::printf("  generator %s failed: %s\n", argv[0].c_str(), bench::describe_failure(result).c_str());
    return false;
  }
  return true;
}

// Generates one list, then times `-o` on it against the line count. gave_up is set here on a
// timeout but not cleared; main reads it to skip the sizes that follow.
Row measure_price_list(const Options& options, const std::string& size, bool& gave_up) {
  Row row;
  row.command = "-o";
  row.input = "price list " + size;
  row.reference = "memchr";
  std::string dir = options.work + "/price-" + size;
  std::string scratch = dir + "/run";
  fs::create_directories(scratch);
  std::string price = fs::absolute(dir + "/price_list.csv").string();
  double generate_seconds = 0;
  if (!generate({options.helpers + "/bench_gen_price", price, size}, dir + "/stats.txt", generate_seconds)) {
    note(row, "not generated");
    return row;
  }
  row.megabytes = static_cast<double>(fs::file_size(price)) / 1e6;
  std::printf("  price list %s: %.1f MB generated in %.1f s\n", size.c_str(), row.megabytes, generate_seconds);
  std::fflush(stdout);

  RunRequest ref;
  ref.argv = {options.helpers + "/bench_memchr", price};
  ref.timeout_seconds = options.timeout;
  bench::run_process(ref);  // brings the file into the page cache

  RunRequest tool;
  tool.argv = {options.tool, "-o", price};
  tool.dir = scratch;
  tool.stderr_path = dir + "/stderr.txt";
  tool.timeout_seconds = options.timeout;
  if (run_by_turns(options, row, ref, tool, [&] { remove_outputs(scratch, "1.tdat"); }, scratch, "1.tdat",
                   "no count file written")) {
    gave_up = true;
  }
  note(row, row.tool.failure);
  // Done per size, so that without --keep the large inputs do not pile up on the disk.
  if (!options.keep) fs::remove_all(dir);
  return row;
}

// Rows for `-a` and `-c` over K files of N names, their runs interleaved with those of `cat`
// so that a noisy neighbour hits both sides of each ratio alike.
std::vector<Row> measure_data_set(const Options& options, long files, long names, double idle_rss_mib,
                                  bool& gave_up) {
  std::string label = std::to_string(files) + " x " + std::to_string(names);
  std::string dir = options.work + "/data-" + std::to_string(files) + "x" + std::to_string(names);
  // Each command has a folder of its own: `-a` writes 1.adat, which is also the name of an input
  // of `-c`.
  std::string count_dir = dir + "/a";
  std::string average_dir = dir + "/c";
  fs::create_directories(count_dir);
  fs::create_directories(average_dir);

  Row average, combine;
  average.command = "-a";
  combine.command = "-c";
  for (Row* row : {&average, &combine}) {
    row->input = label;
    row->files = files;
    row->names = names;
    row->reference = "cat";
  }
  double seconds_a = 0, seconds_c = 0;
  std::string k = std::to_string(files), n = std::to_string(names);
  // If the first generator fails the second is not started, and both rows are given up together.
  if (!generate({options.helpers + "/bench_gen_data", count_dir, k, n, "--ext", ".tdat"}, dir + "/a.txt", seconds_a) ||
      !generate({options.helpers + "/bench_gen_data", average_dir, k, n, "--ext", ".adat"}, dir + "/c.txt", seconds_c)) {
    note(average, "not generated");
    note(combine, "not generated");
    return {average, combine};
  }
  for (auto [row, stats_file] : {std::pair{&average, "/a.txt"}, std::pair{&combine, "/c.txt"}}) {
    auto stats = read_stats(dir + stats_file);
    // A missing key is inserted empty by operator[] and atof reads it as 0. For 10000 distinct
    // names of 200000 bytes in 1000 files, the bound is (400000 + 40000000) / 1048576 = 38.5 MiB,
    // plus the idle size and 8.
    double distinct = std::atof(stats["distinct"].c_str());
    double name_bytes = std::atof(stats["name_bytes"].c_str());
    row->megabytes = std::atof(stats["bytes"].c_str()) / 1e6;
    // Twice the names' bytes, 4 bytes per value slot, and a fixed few MB (taken as 8 MiB) over
    // the tool's own size.
    row->bound_mib = (2 * name_bytes + 4 * distinct * static_cast<double>(files)) / (1024.0 * 1024.0) +
                     idle_rss_mib + 8;
  }
  std::printf("  %s: %.1f MB of count files and %.1f MB of average files generated in %.1f s\n", label.c_str(),
              average.megabytes, combine.megabytes, seconds_a + seconds_c);
  std::fflush(stdout);

  // The files are named relative to request.dir, which keeps the argument list short when there
  // are thousands of them. The output goes to /dev/null by the request's default.
  auto cat_of = [&](const std::string& in, const char* ext) {
    RunRequest request;
    request.argv = {"cat"};
    for (long i = 1; i <= files; ++i) request.argv.push_back(std::to_string(i) + ext);
    request.dir = in;
    request.timeout_seconds = options.timeout;
    return request;
  };
  auto tool_in = [&](const std::string& in, const char* command) {
    RunRequest request;
    request.argv = {options.tool, command, "1-" + k};
    request.dir = in;
    request.stderr_path = dir + "/stderr.txt";
    request.timeout_seconds = options.timeout;
    return request;
  };
  RunRequest cat_a = cat_of(count_dir, ".tdat"), cat_c = cat_of(average_dir, ".adat");
  RunRequest tool_a = tool_in(count_dir, "-a"), tool_c = tool_in(average_dir, "-c");
  // Two unmeasured passes bring both sets into the page cache, so the first timed round does not
  // pay for reading the disk.
  bench::run_process(cat_a);
  bench::run_process(cat_c);

  bool stop_a = false, stop_c = false;
  double started = 0;
  // The two commands share one budget: with 150 s and rounds of 80 s, the tests see 0 and 80, and
  // 160 ends the loop after two rounds.
  for (int round = 0; round < options.runs && started <= options.budget && !(stop_a && stop_c); ++round) {
    for (auto [row, cat, tool, in, output, stop] :
         {std::tuple{&average, &cat_a, &tool_a, count_dir, "1.adat", &stop_a},
          std::tuple{&combine, &cat_c, &tool_c, average_dir, "1.csv", &stop_c}}) {
      if (*stop) continue;
      RunResult r = bench::run_process(*cat);
      add_sample(row->ref, r);
      // One clearing per turn is enough here, since `cat` writes nothing into the folder. The
      // removed names are outputs only, 1.adat for `-a` and 1.csv for `-c`, so the generated
      // inputs stay.
      remove_outputs(in, output);
      RunResult t = bench::run_process(*tool);
      add_sample(row->tool, t);
      started += r.seconds + t.seconds;
      // stop ends this command within this set; gave_up makes main skip the sets after it.
      if (t.timed_out) *stop = gave_up = true;
      if (bench::describe_failure(t).empty() && !output_written(in, output)) note(*row, "no output file written");
    }
  }
  note(average, average.tool.failure);
  note(combine, combine.tool.failure);
  if (!options.keep) fs::remove_all(dir);
  return {average, combine};
}

// The row of `--report`: a result table of `names` names over `periods` average files, made once
// by `-c`, drawn again and again, each run beside a `cat` of the table.
Row measure_report(const Options& options, long names, long periods) {
  Row row;
  // A label for the table and for print_report_verdict; the tool itself is called with `--report`.
  row.command = "-r";
  row.input = std::to_string(names) + " x " + std::to_string(periods) + " tbl";
  row.names = names;
  row.files = periods;
  row.reference = "cat";
  std::string dir = options.work + "/report-" + std::to_string(names) + "x" + std::to_string(periods);
  fs::create_directories(dir);
  double seconds = 0;
  if (!generate({options.helpers + "/bench_gen_data", dir, std::to_string(periods), std::to_string(names), "--ext",
                 ".adat"},
                dir + "/stats.txt", seconds)) {
    note(row, "not generated");
    return row;
  }
  RunRequest combine;
  combine.argv = {options.tool, "-c", "1-" + std::to_string(periods)};
  combine.dir = dir;
  combine.stderr_path = dir + "/stderr.txt";
  combine.timeout_seconds = options.timeout;
  const RunResult combined = bench::run_process(combine);
  // Exit code 0 alone is not enough: the table must also be there, because file_size below throws
  // on a missing file.
  if (!bench::describe_failure(combined).empty() || !output_written(dir, "1.csv")) {
    note(row, "no result table: -c " + bench::describe_failure(combined));
    return row;
  }
  row.megabytes = static_cast<double>(fs::file_size(fs::path(dir) / "1.csv")) / 1e6;
  std::printf("  result table %s: %.1f MB made in %.1f s\n", row.input.c_str(), row.megabytes,
              seconds + combined.seconds);
  std::fflush(stdout);

  RunRequest cat;
  cat.argv = {"cat", "1.csv"};
  cat.dir = dir;
  cat.timeout_seconds = options.timeout;
  RunRequest report;
  report.argv = {options.tool, "--report", "1"};
  report.dir = dir;
  report.stderr_path = dir + "/stderr.txt";
  report.timeout_seconds = options.timeout;
  bench::run_process(cat);
  // Clears both drawn files but leaves 1.csv, which was made only once and is needed again in
  // every round.
  const auto remove_report = [&] {
    std::error_code ignored;
    fs::remove(fs::path(dir) / "1.html", ignored);
    fs::remove(fs::path(dir) / "1.xlsx", ignored);
  };
  run_by_turns(options, row, cat, report, remove_report, dir, "1.html", "no page written");
  note(row, row.tool.failure);
  std::error_code ignored;
  // The page left by the last round is measured. The overload with an error code does not throw on
  // a missing file and clears the code on success, so the same variable serves the workbook below.
  const auto page_bytes = fs::file_size(fs::path(dir) / "1.html", ignored);
  if (!ignored) note(row, format("page %.1f MB", static_cast<double>(page_bytes) / 1e6));
  const auto workbook_bytes = fs::file_size(fs::path(dir) / "1.xlsx", ignored);
  if (!ignored) note(row, format("workbook %.1f MB", static_cast<double>(workbook_bytes) / 1e6));
  if (!options.keep) fs::remove_all(dir);
  return row;
}

// The row of `-o` on a workbook: the tool against zlib inflating the workbook's parts.
Row measure_workbook(const Options& options, long items) {
  Row row;
  row.command = "-o";
  // Integer division: 300000 items read as "300k", 1500 as "1k".
  row.input = "xlsx " + std::to_string(items / 1000) + "k items";
  // Six letters to fit the table's reference column; print_workbook_verdict compares with this
  // exact spelling.
  row.reference = "inflat";
  std::string dir = options.work + "/workbook-" + std::to_string(items);
  std::string scratch = dir + "/run";
  fs::create_directories(scratch);
  std::string book = fs::absolute(dir + "/price.xlsx").string();
  double seconds = 0;
  if (!generate({options.helpers + "/bench_gen_workbook", book, std::to_string(items)}, dir + "/stats.txt", seconds)) {
    note(row, "not generated");
    return row;
  }
  row.megabytes = static_cast<double>(fs::file_size(book)) / 1e6;
  std::printf("  workbook of %ld items: %.1f MB generated in %.1f s\n", items, row.megabytes, seconds);
  std::fflush(stdout);
  RunRequest ref;
  ref.argv = {options.helpers + "/bench_inflate", book};
  ref.stdout_path = dir + "/inflated.txt";
  ref.timeout_seconds = options.timeout;
  bench::run_process(ref);
  RunRequest tool;
  tool.argv = {options.tool, "-o", book};
  tool.dir = scratch;
  tool.stderr_path = dir + "/stderr.txt";
  tool.timeout_seconds = options.timeout;
  // The answer about a timeout is not needed, as there is one workbook only and no larger one to
  // skip.
  run_by_turns(options, row, ref, tool, [&] { remove_outputs(scratch, "1.tdat"); }, scratch, "1.tdat",
               "no count file written");
  note(row, row.tool.failure);
  if (!options.keep) fs::remove_all(dir);
  return row;
}

// The column widths of the heading and of the rows must be changed together. Rows without samples
// are printed too, with nan for the medians and the figures drawn from them, and their notes say
// why.
void print_table(const std::vector<Row>& rows) {
  std::printf("\n%-3s %-17s %9s %4s %9s %8s %-6s %8s %8s %7s %7s %9s %9s  %s\n", "cmd", "input", "MB", "runs",
              "median s", "MB/s", "ref", "ref s", "ref MB/s", "x ref", "tput %", "RSS MiB", "bound MiB", "notes");
  for (const Row& row : rows) {
    // For 100 MB, 0.5 s for the tool and 0.25 s for the reference give 200 and 400 MB/s, x ref
    // 2.00 and tput 50.0.
    double t = tool_median(row), r = ref_median(row);
    std::printf("%-3s %-17s %9.1f %4zu %9.3f %8.0f %-6s %8.3f %8.0f %7.2f %7.1f %9.1f %9s  %s\n",
                row.command.c_str(), row.input.c_str(), row.megabytes, row.tool.seconds.size(), t,
                row.megabytes / t, row.reference.c_str(), r, row.megabytes / r, t / r, 100 * r / t,
                mib(row.tool.max_rss_kib), row.bound_mib > 0 ? format("%.1f", row.bound_mib).c_str() : "-",
                row.notes.c_str());
  }
  std::printf("(median of the runs; MB = 10^6 bytes; x ref = tool time / reference time; tput %% = tool\n"
              " throughput as a share of the reference's; RSS = peak resident memory of the tool; bound =\n"
              " 2 x distinct names' bytes + 4 bytes per value slot + the tool's idle RSS + 8 MiB)\n");
}

// Gives the first row with at least one sample, or null. The pointer is into rows, so it holds
// only while that vector is unchanged.
const Row* find_row(const std::vector<Row>& rows, const std::string& command, long files, long names) {
  for (const Row& row : rows)
    if (row.command == command && row.files == files && row.names == names && !row.tool.seconds.empty()) return &row;
  return nullptr;
}

const char* verdict(bool holds) { return holds ? "holds" : "MISSES"; }

// A figure measured on a tool that wrote nothing or failed says nothing about the tool.
bool trustworthy(const Row& row) { return row.notes.empty(); }

void print_verdicts(const std::vector<Row>& rows) {
  std::printf("\nTarget figures:\n");
  const Row* largest = nullptr;
  long min_rss = 0, max_rss = 0;
  for (const Row& row : rows) {
    // Workbook and .xls rows also carry "-o", so the reference tells the price lists apart.
    if (row.command != "-o" || row.reference != "memchr" || row.tool.seconds.empty()) continue;
    if (largest == nullptr || row.megabytes > largest->megabytes) largest = &row;
    // 0 stands for no value yet, so the first row sets the minimum.
    min_rss = min_rss == 0 ? row.tool.max_rss_kib : std::min(min_rss, row.tool.max_rss_kib);
    max_rss = std::max(max_rss, row.tool.max_rss_kib);
  }
  if (largest == nullptr) {
    std::printf("- -o throughput: not measured\n");
  } else {
    // Every price list of 100 MB and more, where the fixed cost of a run no longer counts.
    for (const Row& row : rows) {
      // Rows under 100 MB are passed over, except the largest one, so that a run with small sizes
      // still gets a verdict. With lists of 10 and 50 MB only the 50 MB one is judged.
      if (row.command != "-o" || row.reference != "memchr" || row.tool.seconds.empty() ||
          (row.megabytes < 100 && &row != largest)) {
        continue;
      }
      // The inverse of the time ratio: 1.25 times the reference's time is 80% of its throughput,
      // and exactly 2 times still meets the 50%.
      double share = 100 / ratio(row);
      std::printf("- -o at %s: %.0f%% of the memchr count's throughput (target >= 50%%): %s%s\n",
                  row.input.c_str(), share, verdict(share >= 50), trustworthy(row) ? "" : " (not valid: see notes)");
    }
    // Independent of size is taken as a spread of at most 2048 KiB, or 2 MiB, between the smallest
    // and the largest peak.
    std::printf("- -o memory: peak RSS %.1f to %.1f MiB over all sizes (target: independent of size): %s\n",
                mib(min_rss), mib(max_rss), verdict(max_rss - min_rss <= 2048));
  }
  for (const char* command : {"-a", "-c"}) {
    // 1,000 files of 10,000 names, and 100,000 names over 100 files.
    const double target_at_10k = std::string(command) == "-a" ? 2.0 : 2.5;
    // Both commands share the limit of 4.0 for 100,000 names; only the limit for 10,000 names
    // differs.
    for (auto [files, names, target] : {std::tuple{1000L, 10000L, target_at_10k}, std::tuple{100L, 100000L, 4.0}}) {
      const Row* row = find_row(rows, command, files, names);
      if (row == nullptr) {
        std::printf("- %s over %ld x %ld: not measured (full mode)\n", command, files, names);
      } else {
        std::printf("- %s over %ld x %ld: %.2f x cat (target <= %.1f): %s%s\n", command, files, names, ratio(*row),
                    target, verdict(ratio(*row) <= target), trustworthy(*row) ? "" : " (not valid: see notes)");
      }
    }
    // Cost per file at 10,000 names, for growing K.
    std::string growth;
    // The cost per file at the smallest and at the largest measured K from 100 up. K=10 is printed
    // but not judged, since a run's fixed cost weighs more on few files.
    double first_cost = 0, last_cost = 0;
    for (long files : {10L, 100L, 1000L, 10000L}) {
      const Row* r = find_row(rows, command, files, 10000);
      if (r == nullptr) continue;
      // Milliseconds per file: a median of 2 s over 1000 files gives 2.000 ms.
      double cost = tool_median(*r) / static_cast<double>(files) * 1000;
      if (first_cost == 0 && files >= 100) first_cost = cost;
      if (files >= 100) last_cost = cost;
      growth += " K=" + std::to_string(files) + ": " + format("%.3f", cost) + " ms";
    }
    // The judgement waits for the K=10000 row. It allows half as much again per file: with 2.0 ms
    // at the start, up to 3.0 ms holds.
    if (first_cost > 0 && last_cost > 0 && find_row(rows, command, 10000, 10000) != nullptr) {
      std::printf("- %s linear in K (time per file at N=10000:%s): %s\n", command, growth.c_str(),
                  verdict(last_cost <= 1.5 * first_cost));
    } else {
      std::printf("- %s linear in K (time per file at N=10000:%s): K=10000 not measured\n", command, growth.c_str());
    }
    // One row over its bound fails the whole line. worst is the largest share used: a peak of 40
    // MiB under a bound of 50 gives 80%, and more than 100% means a miss.
    bool all_within = true, any = false;
    double worst = 0;
    for (const Row& r : rows) {
      if (r.command != command || r.tool.seconds.empty() || r.bound_mib <= 0) continue;
      any = true;
      all_within = all_within && mib(r.tool.max_rss_kib) <= r.bound_mib;
      worst = std::max(worst, mib(r.tool.max_rss_kib) / r.bound_mib);
    }
    if (any) {
      std::printf("- %s memory within the bound on every input: %s (largest share of the bound %.0f%%)\n", command,
                  verdict(all_within), 100 * worst);
    }
  }
}

// The page size is a note of the report's row, not a sign that something went wrong.
void print_report_verdict(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    if (row.command != "-r") continue;
    if (row.tool.seconds.empty()) {
      std::printf("- --report over %s: not measured (%s)\n", row.input.c_str(), row.notes.c_str());
      continue;
    }
    // trustworthy() cannot be used, because the notes of a good report row hold the page size.
    // Only a failed run or a missing page spoils the figure.
    const bool clean = row.tool.failure.empty() && row.notes.find("no page") == std::string::npos;
    std::printf("- --report over %ld names x %ld periods: %.3f s, %.1f x cat of the table (target: well under "
                "1 s, taken as 0.5 s): %s%s\n",
                row.names, row.files, tool_median(row), ratio(row), verdict(tool_median(row) < 0.5),
                clean ? "" : " (not valid: see notes)");
  }
}

std::string own_folder(const char* argv0) {
  char path[4096];
  // readlink adds no terminating zero, so one byte is kept free for it.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) {
    path[length] = '\0';
    return fs::path(path).parent_path().string();
  }
  return fs::absolute(argv0).parent_path().string();
}

bool parse_options(int argc, char** argv, Options& options) {
  options.helpers = own_folder(argv[0]);
  options.work = "bench-work";
  // Kept as text until the whole command line is read, because the defaults for an empty text
  // depend on --mode, which may come after them.
  std::string price_sizes, data_sets, report_table;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument and moves i past it. At the end of the line it gives an empty text,
    // which --tool and --mode refuse and the lists answer with their defaults.
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--tool") options.tool = value();
    else if (arg == "--mode") options.mode = value();
    else if (arg == "--price-sizes") price_sizes = value();
    else if (arg == "--data") data_sets = value();
    else if (arg == "--report-table") report_table = value();
    else if (arg == "--workbook-items") options.workbook_items = std::atol(value().c_str());
    else if (arg == "--runs") options.runs = std::max(1, std::atoi(value().c_str()));
    else if (arg == "--timeout") options.timeout = std::atof(value().c_str());
    else if (arg == "--budget") options.budget = std::atof(value().c_str());
    else if (arg == "--work") options.work = value();
    else if (arg == "--keep") options.keep = true;
    else if (arg == "--xls-workbooks") options.xls_generator = value();
    else if (arg == "--xls-items") options.xls_items = std::atol(value().c_str());
    else {
      std::fprintf(stderr, "bench_runner: unknown argument \"%s\"\n", arg.c_str());
      return false;
    }
  }
  if (options.mode != "quick" && options.mode != "full") {
    std::fprintf(stderr, "bench_runner: --mode is quick or full\n");
    return false;
  }
  bool full = options.mode == "full";
  if (price_sizes.empty()) price_sizes = full ? "10M,100M,1G" : "10M,100M";
  if (data_sets.empty()) {
    data_sets = full ? "10x10000,100x10000,1000x10000,10000x10000,10x100000,100x100000,1000x100000"
                     : "10x10000,100x10000,10x100000";
  }
  // The word none leaves the list empty, and main's loop then has nothing to do.
  if (price_sizes != "none") options.price_sizes = split(price_sizes, ',');
  if (data_sets != "none") {
    for (const auto& set : split(data_sets, ',')) {
      auto x = set.find('x');
      // "1000x10000" gives 1000 and 10000. Without an x, substr takes the whole text as K and N
      // becomes 0, which is refused, as is text that atol reads as 0.
      long k = std::atol(set.substr(0, x).c_str());
      long n = x == std::string::npos ? 0 : std::atol(set.substr(x + 1).c_str());
      if (k <= 0 || n <= 0) {
        std::fprintf(stderr, "bench_runner: a data set is written KxN, as 1000x10000\n");
        return false;
      }
      options.data_sets.emplace_back(k, n);
    }
  }
  if (report_table == "none") {
    // 0 names tell main to leave the report row out.
    options.report_names = 0;
  } else if (!report_table.empty()) {
    auto x = report_table.find('x');
    options.report_names = std::atol(report_table.substr(0, x).c_str());
    options.report_periods = x == std::string::npos ? 0 : std::atol(report_table.substr(x + 1).c_str());
    if (options.report_names <= 0 || options.report_periods <= 0) {
      std::fprintf(stderr, "bench_runner: the report's table is written NxP, as 10000x100\n");
      return false;
    }
  }
  if (options.tool.empty()) {
    std::fprintf(stderr, "bench_runner: --tool PATH is required\n");
    return false;
  }
  // Resolved against the current folder, so a bare tool name means a file there and is not
  // searched on PATH.
  options.tool = fs::absolute(options.tool).string();
  options.work = fs::absolute(options.work).string();
  return true;
}

}  // namespace

// `-o` on a sheet saved as .xls, its reference `-o` on the same sheet saved as .xlsx.
Row measure_xls(const Options& options) {
  Row row;
  row.command = "-o";
  row.input = "sheet .xls";
  row.reference = ".xlsx";
  const std::string dir = fs::absolute(options.work + "/xls").string();
  const std::string scratch = dir + "/run";
  fs::create_directories(scratch);
  double seconds = 0;
  if (!generate({"python3", options.xls_generator, dir, std::to_string(options.xls_items)}, dir + "/stats.txt",
                seconds)) {
    note(row, "not generated");
    return row;
  }
  const auto stats = read_stats(dir + "/stats.txt");
  row.megabytes = static_cast<double>(fs::file_size(dir + "/price.xls")) / 1e6;
  std::printf("  sheet of %s items: %.1f MB .xls, %.1f MB .xlsx, made in %.1f s\n",
              stats.count("items") ? stats.at("items").c_str() : "?", row.megabytes,
              static_cast<double>(fs::file_size(dir + "/price.xlsx")) / 1e6, seconds);
  RunRequest xlsx;
  xlsx.argv = {options.tool, "-o", dir + "/price.xlsx"};
  xlsx.dir = scratch;
  xlsx.timeout_seconds = options.timeout;
  // Copied before stderr_path is set, so the limit and the folder are the same on both sides and
  // only the .xls runs leave their messages in a file.
  RunRequest xls = xlsx;
  xls.argv = {options.tool, "-o", dir + "/price.xls"};
  xls.stderr_path = dir + "/stderr.txt";
  run_by_turns(options, row, xlsx, xls, [&] { remove_outputs(scratch, "1.tdat"); }, scratch, "1.tdat",
               "no count file written");
  note(row, row.tool.failure);
  // The reference is a run of the tool as well, so its failure spoils the ratio too. When both
  // fail alike, note() keeps the text once.
  note(row, row.ref.failure);
  if (!options.keep) fs::remove_all(dir);
  return row;
}

void print_xls_verdict(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    if (row.reference != ".xlsx" || row.tool.seconds.empty()) continue;
    std::printf("- -o on a sheet as .xls: %.2f x the same sheet as .xlsx (target <= 2): %s%s\n", ratio(row),
                verdict(ratio(row) <= 2), trustworthy(row) ? "" : " (not valid: see notes)");
  }
}

// Picks the row by its reference text, as the command is "-o" for price lists too. 5 s against 2 s
// of inflating gives 2.50 and holds.
void print_workbook_verdict(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    if (row.reference != "inflat" || row.tool.seconds.empty()) continue;
    std::printf("- -o on %s: %.2f x zlib inflating its parts (target <= 3): %s%s; peak RSS %.1f MiB\n",
                row.input.c_str(), ratio(row), verdict(ratio(row) <= 3), trustworthy(row) ? "" : " (not valid: see notes)",
                mib(row.tool.max_rss_kib));
  }
}

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) return 2;
  // Done before the first child starts, as children inherit the limit.
  bench::raise_open_file_limit();
  // Line buffering shows each progress line at once even when the output goes to a pipe or file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  std::ifstream load_file("/proc/loadavg");
  std::string load;
  std::getline(load_file, load);
  std::printf("pricetrack benchmark, %s mode: %ld cores, load average %s\n", options.mode.c_str(),
              sysconf(_SC_NPROCESSORS_ONLN), load.c_str());
  std::printf("tool %s\nwork folder %s; up to %d runs per row, median quoted\n", options.tool.c_str(),
              options.work.c_str(), options.runs);
  std::string sets;
  for (auto [k, n] : options.data_sets) sets += " " + std::to_string(k) + "x" + std::to_string(n);
  std::string sizes;
  for (const auto& size : options.price_sizes) sizes += " " + size;
  std::printf("price lists:%s; data sets (files x names):%s\n", sizes.empty() ? " none" : sizes.c_str(),
              sets.empty() ? " none" : sets.c_str());

  fs::create_directories(options.work);
  // The peak memory of a `-h` run stands for the tool's own size in the bound of every `-a` and
  // `-c` row, so it is measured before them.
  RunRequest idle;
  idle.argv = {options.tool, "-h"};
  idle.dir = options.work;
  RunResult idle_result = bench::run_process(idle);
  double idle_rss = mib(idle_result.max_rss_kib);
  std::printf("idle RSS of the tool (-h): %.1f MiB\n\n", idle_rss);

  std::vector<Row> rows;
  bool gave_up = false;
  for (const auto& size : options.price_sizes) {
    if (gave_up) {
      std::printf("  price list %s: skipped, a smaller size timed out\n", size.c_str());
      continue;
    }
    rows.push_back(measure_price_list(options, size, gave_up));
  }
  // A timeout on a price list says nothing about `-a` and `-c`, so the data sets start afresh.
  gave_up = false;
  for (auto [files, names] : options.data_sets) {
    if (gave_up) {
      std::printf("  %ld x %ld: skipped, a smaller data set timed out\n", files, names);
      continue;
    }
    for (Row& row : measure_data_set(options, files, names, idle_rss, gave_up)) rows.push_back(row);
  }
  if (options.report_names > 0) rows.push_back(measure_report(options, options.report_names, options.report_periods));
  if (options.workbook_items > 0) rows.push_back(measure_workbook(options, options.workbook_items));
  if (!options.xls_generator.empty()) rows.push_back(measure_xls(options));
  print_table(rows);
  print_verdicts(rows);
  print_report_verdict(rows);
  print_workbook_verdict(rows);
  print_xls_verdict(rows);
  // Removes the work folder with all it holds, so --work should name a folder of the benchmark's
  // own.
  if (!options.keep) {
    std::error_code ignored;
    fs::remove_all(options.work, ignored);
  }
  // Code 2 is for bad arguments; a missed target still ends with 0.
  return 0;
}
