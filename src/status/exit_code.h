// The outcome of a run as the process reports it in its exit code. Every command and every
// operation that can end a run returns one of these and passes a failure up unchanged.
#pragma once

namespace pricetrack {

enum class ExitCode : int {
  ok = 0,             // done; also a declined overwrite and a file list that opens no file
  bad_input = 1,      // a bad argument or input, a file that does not open, a failed write to
                      // standard output or standard error
  no_memory = 2,      // memory exhausted
  output_failed = 3,  // an output file or the system file could not be created, written,
                      // closed or updated
  warnings = 4,       // --check: the price list reads, but holds something suspicious
};

constexpr int exit_value(ExitCode code) { return static_cast<int>(code); }

}  // namespace pricetrack
