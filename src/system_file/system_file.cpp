#include "system_file/system_file.h"

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <limits>
#include <new>
#include <thread>

#include "keyed_files/keyed_files.h"
#include "messages/messages.h"
#include "platform/console.h"
#include "platform/output_file.h"
#include "platform/signals.h"
#include "status/reports.h"

namespace pricetrack {
namespace {

const std::string system_file_name = "files.dat";
const std::string lock_name = system_file_name + ".lock";

// The file that holds the counters: files.dat, or the file a link of that name points to, which
// is then updated in its own folder so that the link stays. Its backup stands beside it. Found
// at each opening, under the lock.
std::string counters_file = system_file_name;
std::string counters_backup = system_file_name + ".bak";

const std::string& counters_path() { return counters_file; }
const std::string& backup_path() { return counters_backup; }

bool locate_counters() {
  try {
    counters_file = fs::link_target(system_file_name);
    counters_backup = counters_file + ".bak";
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

constexpr ExitCode failure = ExitCode::output_failed;

// Reads the rest of an open file into `content`: 0 or the error number (ENOMEM when the
// content does not fit in memory).
int read_whole(fs::File& file, std::string& content) {
  content.clear();
  try {
    return fs::read_to_end(file, content);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

struct TextLine {
  std::string_view text;  // without its line end
  bool has_line_end = false;
};

// Hands out the lines of `content` one by one; LF and CR LF end a line.
bool next_line(std::string_view content, std::size_t& position, TextLine& line) {
  if (position >= content.size()) return false;
  const std::size_t newline = content.find('\n', position);
  const std::size_t end = newline == std::string_view::npos ? content.size() : newline;
  std::string_view text = content.substr(position, end - position);
  line.has_line_end = newline != std::string_view::npos;
  if (line.has_line_end && !text.empty() && text.back() == '\r') text.remove_suffix(1);
  line.text = text;
  position = end + 1;
  return true;
}

// The line that holds the counter: it begins with the key and holds a space.
bool is_key_line(std::string_view line, std::string_view key) {
  return line.starts_with(key) && line.find(' ') != std::string_view::npos;
}

// The number on the first key line of `key`; 0 without one.
std::int32_t counter_in(std::string_view content, std::string_view key) {
  std::size_t position = 0;
  TextLine line;
  while (next_line(content, position, line)) {
    if (is_key_line(line.text, key)) return leading_number(line.text.substr(line.text.find(' ')));
  }
  return 0;
}

int create_system_file(OutputFile& output) {
  if (const int error = open_output(counters_path(), output); error != 0) return error;
  for (const std::string_view key : {temp_file_key, average_file_key, result_file_key}) {
    write_text(output, key);
    write_text(output, " 0");
    write_line_end(output);
  }
  // A short write shows when the file is read back. On the disk it must be whole, though: an
  // empty files.dat after a crash would hand out number 1 again and overwrite its output.
  close_output_durably(output);
  fs::sync_working_folder();
  return 0;
}

// Another run in this folder holds the lock mostly while it waits at its overwrite question,
// which can take a person minutes: after a short wait the run says why it stands still.
constexpr auto quiet_wait = std::chrono::seconds(1);
constexpr auto lock_poll = std::chrono::milliseconds(50);

// A files.dat that holds each of the three counters on a key line whose number reads: what a
// finished update leaves. One cut short by a crash lacks its last lines, or is empty.
bool holds_every_counter(const std::string& name) {
  fs::File file;
  std::string content;
  if (fs::open_for_reading(name, file) != 0 || read_whole(file, content) != 0) return false;
  for (const std::string_view key : {temp_file_key, average_file_key, result_file_key}) {
    bool found = false;
    std::size_t position = 0;
    TextLine line;
    while (!found && next_line(content, position, line)) {
      if (!is_key_line(line.text, key)) continue;
      std::string_view number = line.text.substr(line.text.find(' '));
      number.remove_prefix(std::min(number.find_first_not_of(" \t"), number.size()));
      if (number.starts_with('-') || number.starts_with('+')) number.remove_prefix(1);
      found = !number.empty() && number.front() >= '0' && number.front() <= '9';
      if (!found) return false;
    }
    if (!found) return false;
  }
  return true;
}

std::string whole_content(const std::string& name) {
  fs::File file;
  std::string content;
  if (fs::open_for_reading(name, file) == 0) read_whole(file, content);
  return content;
}

// The update of a run killed after its new files.dat was complete may not have put its output
// in place: the counter that went up by one names it, and its temporary file, complete before
// the update began, still stands.
void put_interrupted_output_in_place() {
  const std::string updated = whole_content(counters_path());
  const std::string backup = whole_content(backup_path());
  const std::pair<std::string_view, std::string_view> kinds[] = {
      {temp_file_key, ".tdat"}, {average_file_key, ".adat"}, {result_file_key, ".csv"}};
  for (const auto& [key, extension] : kinds) {
    const std::int32_t counter = counter_in(updated, key);
    if (counter != std::int64_t{counter_in(backup, key)} + 1) continue;
    const std::string final_name = std::to_string(counter) + std::string(extension);
    std::string temporary;
    if (fs::find_name_like(std::string(temporary_prefix) + final_name + "-", temporary_suffix, temporary)) {
      fs::replace_file(temporary, final_name);
    }
  }
}

// A backup left by an update that a crash or a kill cut short is dealt with here, under the
// lock: beside a complete files.dat only its removal was left; beside a missing or cut files.dat
// it is the last complete copy and goes back in place. Only when neither is complete does the
// run stop, for a person to look.
ExitCode finish_interrupted_update() {
  if (!fs::name_exists(backup_path())) return ExitCode::ok;
  if (holds_every_counter(counters_path())) {
    put_interrupted_output_in_place();
    if (fs::remove_file(backup_path()) == 0) {
      fs::sync_working_folder();
      console::print(console::Stream::err, msg::backup_removed);
      return ExitCode::ok;
    }
  } else if (holds_every_counter(backup_path())) {
    if (fs::replace_file(backup_path(), counters_path()) == 0) {
      fs::sync_working_folder();
      console::print(console::Stream::err, msg::backup_restored);
      return ExitCode::ok;
    }
  }
  console::put_line(msg::backup_left_over);
  return failure;
}

// Takes the lock of files.dat, saying so when another run keeps it waiting: 0 or the error number.
int wait_for_lock(fs::File& lock) {
  int error = fs::open_lock_file(lock_name, lock);
  if (error == 0) error = fs::try_lock_exclusive(lock);
  for (auto waited = std::chrono::milliseconds(0); error == EWOULDBLOCK && waited < quiet_wait;
       waited += lock_poll) {
    std::this_thread::sleep_for(lock_poll);
    error = fs::try_lock_exclusive(lock);
  }
  if (error == EWOULDBLOCK) {
    console::print(console::Stream::err, msg::waiting_for_lock);
    error = fs::lock_exclusive(lock);
  }
  return error;
}

// Every run that numbers its output holds the lock from the opening to the end of the update;
// without it two runs could take one number, so a lock that cannot be had stops the run.
ExitCode take_lock(fs::File& lock) {
  if (const int error = wait_for_lock(lock); error != 0) {
    return report_with_hint(msg::lock_failed, {lock_name}, error);
  }
  return ExitCode::ok;
}

// Every temporary output is made under the lock, so those found once it is had were left by runs
// that were killed.
void remove_leftover_outputs() { fs::remove_names_like(temporary_prefix, temporary_suffix); }

// Makes the missing files.dat with three zero counters and opens it.
ExitCode create_and_open(SystemFile& system_file) {
  OutputFile created;
  if (!reserve_output_buffer(created)) return report_no_memory();
  const int create_error = create_system_file(created);
  const int error =
      create_error != 0 ? create_error : fs::open_for_reading(counters_path(), system_file.reading);
  if (error != 0) {
    report_open_failed(system_file_name, error);
    if (create_error != 0) print_access_hint(create_error);
    return failure;
  }
  return ExitCode::ok;
}

}  // namespace

PendingOutput::~PendingOutput() {
  if (!temporary_name.empty()) fs::remove_file(temporary_name);
}

int open_pending_output(const std::string& final_name, PendingOutput& pending, OutputFile& output) {
  // What could not be written under the final name is not replaced by a rename either: a folder,
  // or a file its owner protected from writing.
  {
    fs::File probe;
    if (fs::open_for_reading(final_name, probe) == EISDIR) return EISDIR;
  }
  if (const int error = fs::check_replaceable(final_name); error != 0) return error;
  try {
    pending.final_name = final_name;
    // A number that another file holds is passed over; the lock keeps other runs from taking one
    // meanwhile.
    for (int number = 1;; ++number) {
      std::string name = std::string(temporary_prefix) + final_name + "-" + std::to_string(number) +
                         std::string(temporary_suffix);
      const int error = open_new_output(name, output);
      if (error == EEXIST && number < 1000) continue;
      if (error != 0) return error;
      pending.temporary_name = std::move(name);
      // A file that is replaced keeps who may read and write it.
      fs::copy_permissions(final_name, output.file);
      return 0;
    }
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

int put_in_place(PendingOutput& pending) {
  if (const int error = fs::replace_file(pending.temporary_name, pending.final_name); error != 0) return error;
  pending.temporary_name.clear();
  return 0;
}

ExitCode lock_folder_for_writing(fs::File& lock) {
  if (const ExitCode status = take_lock(lock); status != ExitCode::ok) return status;
  if (!locate_counters()) return report_no_memory();
  // Beside a backup a temporary file may be the output of an update that the next numbering
  // run finishes.
  if (!fs::name_exists(backup_path())) remove_leftover_outputs();
  return ExitCode::ok;
}

ExitCode open_system_file(SystemFile& system_file, SystemFileCaller caller) {
  system_file.caller = caller;
  if (const ExitCode status = take_lock(system_file.lock); status != ExitCode::ok) return status;
  if (!locate_counters()) return report_no_memory();
  if (const ExitCode status = finish_interrupted_update(); status != ExitCode::ok) return status;
  remove_leftover_outputs();

  const int error = fs::open_for_reading(counters_path(), system_file.reading);
  if (error == ENOENT) {
    // Averaging reports every input it cannot open, files.dat among them.
    if (caller == SystemFileCaller::averaging) {
      report_open_failed(system_file_name, error);
    }
    return create_and_open(system_file);
  }
  // Only a missing files.dat is made anew: zero counters in place of one that merely cannot be
  // read now would hand out numbers whose files exist.
  if (error != 0) {
    report_open_failed(system_file_name, error);
    return failure;
  }
  // The update replaces files.dat by a new file: one that its user protected would lose its
  // protection, and on Windows its backup could not be removed.
  if (fs::is_read_only(counters_path())) {
    console::put_line(msg::system_file_read_only);
    return failure;
  }
  return ExitCode::ok;
}

ExitCode next_file_name(SystemFile& system_file, std::string_view key, std::string_view extension,
                        std::string& file_name) {
  std::string content;
  if (const int error = read_whole(system_file.reading, content); error != 0) {
    if (error == ENOMEM) return report_no_memory();
    console::report(msg::system_file_failed, error);
    return failure;
  }

  const std::int32_t counter = counter_in(content, key);
  if (counter == std::numeric_limits<std::int32_t>::max()) {
    console::report(msg::system_file_failed, EOVERFLOW);
    return failure;
  }
  system_file.run_number = counter + 1;
  file_name = std::to_string(system_file.run_number) + std::string(extension);

  if (system_file.caller == SystemFileCaller::averaging) {
    if (const int error = fs::close_file(system_file.reading); error != 0) {
      console::report(msg::system_file_failed, error);
      return failure;
    }
  }
  return ExitCode::ok;
}

namespace {

// Where an update stopped. Before the commit a failure puts the old files.dat back.
enum class UpdateStep { back_up, read_backup, create, write, put_in_place, commit, done };

struct UpdateOutcome {
  UpdateStep stopped_at = UpdateStep::done;
  int error = 0;
};

// Copies `content` into the open new files.dat, the first counter line of `key` replaced by
// `run_number`, and puts it on the disk; 0 or the error number.
int write_counters(std::string_view content, std::string_view key, std::int32_t run_number,
                   OutputFile& updated) {
  const auto write_counter = [&] {
    write_text(updated, key);
    write_text(updated, " ");
    write_number(updated, run_number);
    write_line_end(updated);
  };
  bool counter_written = false;
  bool last_line_ended = true;
  std::size_t position = 0;
  TextLine line;
  while (next_line(content, position, line)) {
    if (!counter_written && is_key_line(line.text, key)) {
      write_counter();
      counter_written = true;
      continue;
    }
    write_text(updated, line.text);
    if (line.has_line_end) write_line_end(updated);
    last_line_ended = line.has_line_end;
  }
  if (!counter_written) {
    if (!last_line_ended) write_line_end(updated);
    write_counter();
  }
  return close_output_durably(updated);
}

int read_backup(std::string& content) {
  fs::File backup;
  int error = fs::open_for_reading(backup_path(), backup);
  if (error == 0) error = read_whole(backup, content);
  return error;
}

// Back up, write, flush, put the output in place, commit. Until the commit files.dat.bak is the
// one complete copy of the counters; a step that fails renames it back, so the folder stays as
// it was. Only a crash (or a rename back that fails too) can leave the backup, and the next run
// finishes the update from what it finds.
UpdateOutcome replace_system_file(std::string_view key, std::int32_t run_number, std::string& content,
                                  OutputFile& updated, PendingOutput* output) {
  UpdateOutcome outcome;
  const auto stop = [&outcome](UpdateStep step, int error) {
    outcome.stopped_at = step;
    outcome.error = error;
    return outcome;
  };
  if (const int error = fs::rename_no_replace(counters_path(), backup_path()); error != 0) {
    return stop(UpdateStep::back_up, error);
  }
  UpdateStep step = UpdateStep::read_backup;
  int error = read_backup(content);
  if (error == 0) {
    step = UpdateStep::create;
    error = open_output(counters_path(), updated);
    // The counters of a shared folder stay as writable for the others as they were.
    if (error == 0) fs::copy_permissions(backup_path(), updated.file);
  }
  if (error == 0) {
    step = UpdateStep::write;
    error = write_counters(content, key, run_number, updated);
  }
  if (error == 0) error = fs::sync_working_folder();
  if (error == 0 && output != nullptr) {
    step = UpdateStep::put_in_place;
    error = put_in_place(*output);
  }
  if (error != 0) {
    if (fs::replace_file(backup_path(), counters_path()) == 0) fs::sync_working_folder();
    return stop(step, error);
  }

  if (error = fs::remove_file(backup_path()); error != 0) return stop(UpdateStep::commit, error);
  // A removal lost in a crash brings the backup back, which the next run reports.
  fs::sync_working_folder();
  return outcome;
}

}  // namespace

namespace {

ExitCode update_with(SystemFile& system_file, std::string_view key, PendingOutput* output) {
  const bool price_list_run = system_file.caller == SystemFileCaller::price_list_run;
  if (price_list_run) {
    if (const int error = fs::close_file(system_file.reading); error != 0) {
      console::report(msg::system_file_failed, error);
      return failure;
    }
  }

  // The memory the update needs is had before files.dat is moved away.
  OutputFile updated;
  std::string content;
  try {
    content.reserve(4096);
  } catch (const std::bad_alloc&) {
    return report_no_memory();
  }
  if (!reserve_output_buffer(updated)) return report_no_memory();

  UpdateOutcome outcome;
  {
    // Ctrl+C, a closed terminal or a stop request waits for the commit. Nothing in here prints:
    // a print to a closed or stalled standard output cannot stop the update half-way.
    signals::TerminationHold hold;
    outcome = replace_system_file(key, system_file.run_number, content, updated, output);
  }

  // The result line is printed once the new counter has been committed.
  const bool committed = outcome.stopped_at == UpdateStep::commit || outcome.stopped_at == UpdateStep::done;
  if (committed && price_list_run) {
    console::print(console::Stream::out, msg::count_file_written, {system_file.run_number});
  }
  switch (outcome.stopped_at) {
    case UpdateStep::back_up:
    case UpdateStep::read_backup:
    case UpdateStep::create:
      if (outcome.error == ENOMEM) return report_no_memory();
      return report_with_hint(msg::system_file_failed, outcome.error);
    case UpdateStep::write:
      return report_with_hint(msg::system_file_update_failed, outcome.error);
    case UpdateStep::put_in_place:
      return report_with_hint(msg::report_replace_failed, {output->final_name}, outcome.error);
    case UpdateStep::commit:
      console::report(msg::backup_remove_failed, outcome.error);
      break;
    case UpdateStep::done:
      break;
  }
  // The lock stays with `system_file` until the run has added its line to the run log.
  return ExitCode::ok;
}

}  // namespace

ExitCode update_system_file(SystemFile& system_file, std::string_view key) {
  return update_with(system_file, key, nullptr);
}

ExitCode update_system_file(SystemFile& system_file, std::string_view key, PendingOutput& output) {
  return update_with(system_file, key, &output);
}

void hold_lock_if_present(fs::File& lock) {
  if (fs::name_exists(lock_name)) wait_for_lock(lock);
}

ExitCode newest_file_number(std::string_view key, std::int32_t& counter) {
  counter = 0;
  if (!locate_counters()) return report_no_memory();
  // A folder where nothing ran yet gets no lock file from a mere look.
  if (!fs::name_exists(counters_path()) && !fs::name_exists(backup_path())) return ExitCode::ok;
  fs::File lock;
  // A look changes nothing, so without the lock it goes on alone; with it, it finishes an update
  // that was cut short, as every run that writes does, for the counters to be read.
  const bool locked = wait_for_lock(lock) == 0;
  if (fs::name_exists(backup_path())) {
    if (!locked) {
      console::put_line(msg::backup_left_over);
      return failure;
    }
    if (const ExitCode status = finish_interrupted_update(); status != ExitCode::ok) return status;
  }
  fs::File reading;
  std::string content;
  int error = fs::open_for_reading(counters_path(), reading);
  if (error == ENOENT) return ExitCode::ok;
  if (error == 0) error = read_whole(reading, content);
  if (error != 0) {
    report_open_failed(system_file_name, error);
    return ExitCode::bad_input;
  }
  counter = counter_in(content, key);
  return ExitCode::ok;
}

}  // namespace pricetrack
