// The signals of the process: a closed pipe must not end a run, and a request to stop waits
// while the system file is being replaced, so that no folder is left half-updated by Ctrl+C,
// a closed terminal or a service manager stopping the tool.
#pragma once

namespace pricetrack::signals {

// For the whole run: a write to a closed pipe fails with EPIPE instead of ending the process.
void ignore_broken_pipe();

// While one of these lives, SIGINT, SIGTERM and SIGHUP (on Windows: Ctrl+C, Ctrl+Break and the
// console's closing) are held; one that came meanwhile takes effect when the last hold ends.
class TerminationHold {
 public:
  TerminationHold();
  ~TerminationHold();
  TerminationHold(const TerminationHold&) = delete;
  TerminationHold& operator=(const TerminationHold&) = delete;

 private:
  bool held_ = false;
};

}  // namespace pricetrack::signals
