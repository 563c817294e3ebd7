// The run log "files.log": one line for each run that wrote a file, appended once the run has
// been recorded in files.dat, and read back to tell which price lists, of which dates, lie
// behind a count file, an average file or a result table.
#pragma once

#include <string>
#include <type_traits>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "run_log/list_date.h"

namespace pricetrack::run_log {

inline constexpr std::string_view log_name = "files.log";

// Where the date of a price list was found, in the words the log keeps.
inline constexpr std::string_view date_from_header = "header";
inline constexpr std::string_view date_from_name = "name";
inline constexpr std::string_view date_from_modification = "modified";

// One line of the log. Every field is UTF-8 text.
struct RunEntry {
  std::string time;                 // ISO 8601, local time with its offset from UTC
  std::string command;              // "-o", "-a", "-c", "--report"
  std::string written;              // the file the run wrote
  std::vector<std::string> inputs;  // -o: the price list as named; otherwise the files read
  std::string list_date;            // -o: the list's date, "2026-11-02"
  std::string date_source;          // -o: one of the date_from_ words
};

// The entry as a line of the log, its line end included: the fields parted by tabs, a tab or a
// line break inside a field written as a space. Throws std::bad_alloc.
std::string format_entry(const RunEntry& entry);

// The entries of a log, in its order; a line with fewer than four fields is passed over.
// Throws std::bad_alloc.
std::vector<RunEntry> parse_run_log(std::string_view content);

// The log of the working folder; empty when there is none or it cannot be read, since the log
// only adds to what the tool shows. Throws std::bad_alloc.
std::string read_run_log();

// The time now as the log writes it: "2026-11-02T09:15:04+03:00".
std::string current_time();

// The last entry before `before` in which `command` wrote `written`, its index in `at`: the run
// that made the file as it is now, since a later run of the same number wrote over an earlier
// one. Null when there is none.
const RunEntry* maker_of(const std::vector<RunEntry>& entries, std::size_t before,
                         std::string_view command, std::string_view written, std::size_t& at);

// Where the count file `count_file` ("1.tdat") came from, as the overwrite question shows it:
// "(price_2026-11-02.csv, 02.11.2026)", or "(price.csv)" without a date; empty when the log
// `log` does not know the file. Throws std::bad_alloc.
std::string count_file_origin(std::string_view log, std::string_view count_file);

// A file name as the log keeps it: as it is when it is UTF-8, otherwise read in the set the
// report reads names in. Throws std::bad_alloc.
std::string name_as_utf8(std::string_view name);

// Adds the line of a run whose entry `fill(entry)` makes (-a, -c, --report; -o through
// log_price_list_run), its time set to now; the caller holds the lock of files.dat, and the log
// is created when missing. Not an edge although it catches: the log is written once the run's
// files are complete and recorded in files.dat, so a line that cannot be made or written, for
// want of memory too, gets one warning on standard error and changes neither the exit code nor
// files.dat.
template <typename Fill>
void log_run(Fill&& fill);

// What log_run does, with `fill` reached through `call_fill`: the one body of every kind of line.
void log_run_filled_by(void* fill, void (*call_fill)(void* fill, RunEntry& entry));

template <typename Fill>
void log_run(Fill&& fill) {
  using FillType = std::remove_reference_t<Fill>;
  log_run_filled_by(&fill, [](void* context, RunEntry& entry) { (*static_cast<FillType*>(context))(entry); });
}

// The date of a price list and where it was found: in its header lines, else in its name, else
// the day the file was last changed.
struct ListDating {
  ListDate date;
  std::string_view source;  // one of the date_from_ words; empty without any date
};
// Throws std::bad_alloc: a date lost for want of memory would give the log another source.
ListDating date_of_list(ListDate header_date, std::string_view list_name, fs::File& list);

// The line of a price-list run that wrote `count_file`, added as `log_run` adds it.
void log_price_list_run(std::string_view list_name, std::string_view count_file,
                        const ListDating& dating);

}  // namespace pricetrack::run_log
