// The system file "files.dat": one run counter per kind of output file, the run number and
// output file name taken from it, and the counter's update through "files.dat.bak", which also
// puts the run's output in place. A run holds the lock "files.dat.lock" from the opening until
// the update is over, so that runs in one folder never take the same number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/output_file.h"
#include "status/exit_code.h"

namespace pricetrack {

// The two users of the system file differ in what they print and when they close it.
enum class SystemFileCaller { price_list_run, averaging };

inline constexpr std::string_view temp_file_key = "last_temp_file";
inline constexpr std::string_view average_file_key = "last_average_file";
inline constexpr std::string_view result_file_key = "last_result_file";

struct SystemFile {
  SystemFileCaller caller = SystemFileCaller::price_list_run;
  fs::File lock;
  fs::File reading;         // "files.dat", from the opening to the lookup or the update
  std::int32_t run_number = 0;
};

// An output written under a temporary name beside its final one (see `temporary_prefix`) and
// put in place whole, so that a run that fails or is killed leaves the old file, or none.
struct PendingOutput {
  std::string final_name;
  std::string temporary_name;  // empty once put in place

  PendingOutput() = default;
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  ~PendingOutput();  // a temporary file never put in place is removed
};

// The temporary files of outputs are named "~pricetrack-", the final name, "-", a number and
// ".tmp". Those of a run that was killed are removed by the next run that takes the lock.
inline constexpr std::string_view temporary_prefix = "~pricetrack-";
inline constexpr std::string_view temporary_suffix = ".tmp";

// Creates the temporary file of `final_name` and opens `output` on it; 0 or the error number,
// EISDIR for a folder and EACCES for a file this user may not write under that name. Called
// under the lock.
int open_pending_output(const std::string& final_name, PendingOutput& pending, OutputFile& output);

// Puts the written and closed output in place of its final name: 0 or the error number.
int put_in_place(PendingOutput& pending);

// The lock of the folder, for a run that writes an output without a number; temporary files
// left by killed runs are removed. output_failed when the lock cannot be had (reported).
ExitCode lock_folder_for_writing(fs::File& lock);

// Takes the lock and opens "files.dat", creating it with three zero counters only when it is
// missing; output_failed (reported) for a lock that cannot be had, a leftover backup, and a
// files.dat that cannot be made, read or is protected from writing. Like every function here it
// throws std::bad_alloc when memory runs out, the lock and files released on the way.
ExitCode open_system_file(SystemFile& system_file, SystemFileCaller caller);

// Reads the counter of `key` and gives the output file name: the run number followed by
// `extension` (such as ".tdat"); output_failed (reported).
ExitCode next_file_name(SystemFile& system_file, std::string_view key, std::string_view extension,
                        std::string& file_name);

// Records the run number as the counter of `key`; called once the output file is complete:
// output_failed (reported); memory running out leaves files.dat untouched. The lock is kept until
// `system_file` goes, so that the run's line in the run log follows under it.
ExitCode update_system_file(SystemFile& system_file, std::string_view key);

// The same, and the written and closed `output` is put in place within the update: both happen,
// or neither (output_failed, reported, the old file and the old counter kept).
ExitCode update_system_file(SystemFile& system_file, std::string_view key, PendingOutput& output);

// The counter of `key` as it stands, read under the lock and left unchanged: the number of the
// newest output file of that kind, 0 when none was written (also when there is no files.dat).
// bad_input when files.dat cannot be read, output_failed after an update that did not finish
// (each reported).
ExitCode newest_file_number(std::string_view key, std::int32_t& counter);

// Takes the lock of files.dat, where the folder has its lock file, for a run that changes no
// counter but adds a line to the run log; one that cannot be had leaves `lock` closed.
void hold_lock_if_present(fs::File& lock);

}  // namespace pricetrack
