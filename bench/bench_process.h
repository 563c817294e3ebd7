// Starting one program of the benchmark and measuring it: wall time, exit status and the peak
// resident memory that the kernel reports for the child through wait4.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct RunRequest {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH when it holds no slash
  std::string dir = ".";          // working directory of the child
  std::string stdout_path = "/dev/null";  // empty: the runner's own stream
  std::string stderr_path = "/dev/null";
  double timeout_seconds = 0;     // 0: wait for ever
};

struct RunResult {
  bool started = false;
  bool timed_out = false;
  int exit_code = -1;  // -1 when the child died of a signal
  int signal = 0;
  double seconds = 0;
  long max_rss_kib = 0;
};

// Standard input of the child is /dev/null, so a question from the tool reads end of file.
RunResult run_process(const RunRequest& request);

// Lifts the soft limit of open files to the hard limit: a merge of 10,000 files holds them
// all open at once.
void raise_open_file_limit();

// The output of a finished child as text ("exit 1", "signal 11", "timeout"); empty for 0.
std::string describe_failure(const RunResult& result);

}  // namespace bench
