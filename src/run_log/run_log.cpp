/*
 * Keeps a log of the program's runs, one line of tab-separated fields for each, and answers from
 * it how a file came to be. For writing, a callback fills an entry, the time is added, and the
 * formatted line is appended to the log file. For reading, the whole log is parsed into entries in
 * file order and searched from the end, so the latest run that wrote a file wins. The formatter
 * and the parser share one field order and must change together. A failure to log is reported on
 * the console and not returned to the caller.
 */
#include "run_log/run_log.h"

#include <cerrno>
#include <cstdio>
#include <new>

#include "messages/list_text.h"
#include "messages/messages.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "report/page_text.h"

namespace pricetrack::run_log {
namespace {

// A tab or a line break in a name would split the entry: such a character, which only an odd
// file name holds, is written as a space. Nothing else changes, so a Windows path reads as typed.
void append_field(std::string& line, std::string_view field) {
  for (const char c : field) line.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
}

// Empty fields are kept, since a field is known by its position: two tabs in a row give an empty
// string between them, and an empty line gives one empty field.
std::vector<std::string> fields_of(std::string_view line) {
  std::vector<std::string> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.emplace_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// Needs at least four fields, which parse_run_log checks, and moves the strings out of `fields`.
RunEntry entry_of(std::vector<std::string>& fields) {
  RunEntry entry;
  entry.time = std::move(fields[0]);
  entry.command = std::move(fields[1]);
  entry.written = std::move(fields[2]);
  // An -o line has one input and then the date and its source; a shorter line leaves those two
  // empty. For other commands the rest of the line is inputs.
  if (entry.command == "-o") {
    entry.inputs.push_back(std::move(fields[3]));
    if (fields.size() > 4) entry.list_date = std::move(fields[4]);
    if (fields.size() > 5) entry.date_source = std::move(fields[5]);
  } else {
    for (std::size_t i = 3; i < fields.size(); ++i) entry.inputs.push_back(std::move(fields[i]));
  }
  return entry;
}

int write_line(const std::string& line) {
  fs::File log;
  int error = fs::open_for_appending(std::string(log_name), log);
  if (error == 0) error = fs::write_all(log, line.data(), line.size());
  // The file is closed even after a failed write, but the first error is the one returned.
  const int close_error = log.is_open() ? fs::close_file(log) : 0;
  return error != 0 ? error : close_error;
}

}  // namespace

std::string format_entry(const RunEntry& entry) {
  std::string line;
  append_field(line, entry.time);
  for (const std::string* field : {&entry.command, &entry.written}) {
    line.push_back('\t');
    append_field(line, *field);
  }
  for (const std::string& input : entry.inputs) {
    line.push_back('\t');
    append_field(line, input);
  }
  // Both fields are written even when empty, so the source stays at index 5. This holds only for
  // an entry with exactly one input.
  if (entry.command == "-o") {
    line.push_back('\t');
    append_field(line, entry.list_date);
    line.push_back('\t');
    append_field(line, entry.date_source);
  }
  line.append(fs::line_end);
  return line;
}

std::vector<RunEntry> parse_run_log(std::string_view content) {
  std::vector<RunEntry> entries;
  while (!content.empty()) {
    const std::size_t newline = content.find('\n');
    std::string_view line = content.substr(0, newline);
    content.remove_prefix(newline == std::string_view::npos ? content.size() : newline + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::vector<std::string> fields = fields_of(line);
    // Blank lines and lines cut short before the first input are skipped without an error.
    if (fields.size() >= 4) entries.push_back(entry_of(fields));
  }
  return entries;
}

std::string read_run_log() {
  std::string content;
  fs::File log;
  if (fs::open_for_reading(std::string(log_name), log) != 0) return content;
  // Part of a log is not used: a read error gives the same empty text as a log that cannot be
  // opened.
  if (fs::read_to_end(log, content) != 0) content.clear();
  return content;
}

std::string current_time() {
  const clock::LocalTime time = clock::local_time(clock::now());
  // The sign is printed apart, because division and remainder would each carry it: -210 minutes
  // must read -03:30.
  const int offset = time.offset_minutes < 0 ? -time.offset_minutes : time.offset_minutes;
  // Eight ints of up to 11 characters, seven single characters and the final zero make exactly 96
  // bytes.
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", time.year, time.month,
                time.day, time.hour, time.minute, time.second, time.offset_minutes < 0 ? '-' : '+',
                offset / 60, offset % 60);
  return text;
}

std::string name_as_utf8(std::string_view name) {
  if (is_utf8_text(name)) return std::string(name);
  report::Utf8Names converted;
  report::convert_names(std::span<const std::string_view>(&name, 1), converted);
  return converted.names.empty() ? std::string() : std::string(converted.names.front());
}

void log_run_filled_by(void* fill, void (*call_fill)(void* fill, RunEntry& entry)) {
  int error = 0;
  try {
    RunEntry entry;
    call_fill(fill, entry);
    // Set after the callback, so the time is that of the entry's completion and replaces one the
    // callback may have set.
    entry.time = current_time();
    error = write_line(format_entry(entry));
  } catch (const std::bad_alloc&) {
    // Not an edge: see log_run.
    error = ENOMEM;
  }
  if (error != 0) console::report(msg::run_log_failed, {log_name}, error);
}

// Tries the sources in a fixed order: the header, the list's name, then the time the open file was
// last changed. `list` is touched only in the last case, and if that time cannot be read the
// dating stays empty.
ListDating date_of_list(ListDate header_date, std::string_view list_name, fs::File& list) {
  if (header_date.known()) return {header_date, date_from_header};
  if (const ListDate named = date_in_text(list_name); named.known()) return {named, date_from_name};
  std::int64_t seconds = 0;
  if (clock::modification_time(list, seconds) != 0) return {};
  const clock::LocalTime time = clock::local_time(seconds);
  const ListDate changed{time.year, time.month, time.day};
  return {changed, changed.known() ? date_from_modification : std::string_view()};
}

void log_price_list_run(std::string_view list_name, std::string_view count_file,
                        const ListDating& dating) {
  log_run([&](RunEntry& entry) {
    entry.command = "-o";
    entry.written = std::string(count_file);
    entry.inputs.push_back(name_as_utf8(list_name));
    // An unknown date becomes an empty field here.
    entry.list_date = iso_date(dating.date);
    entry.date_source = std::string(dating.source);
  });
}

// Searches backwards from just below `before`, so passing a found `at` as the next `before` gives
// the run before it. `at` is left alone when nothing matches, and the pointer lasts only as long
// as `entries` is unchanged.
const RunEntry* maker_of(const std::vector<RunEntry>& entries, std::size_t before,
                         std::string_view command, std::string_view written, std::size_t& at) {
  for (std::size_t i = before; i-- > 0;) {
    if (entries[i].command == command && entries[i].written == written) {
      at = i;
      return &entries[i];
    }
  }
  return nullptr;
}

std::string count_file_origin(std::string_view log, std::string_view count_file) {
  const std::vector<RunEntry> entries = parse_run_log(log);
  std::size_t at = 0;
  const RunEntry* counting = maker_of(entries, entries.size(), "-o", count_file, at);
  if (counting == nullptr || counting->inputs.empty()) return {};
  std::string origin = "(";
  origin += name_as_utf8(counting->inputs.front());
  // An empty or impossible date is left out: the result is "(list.csv, 02.11.2026)" with a date
  // and "(list.csv)" without.
  if (const ListDate date = parse_iso_date(counting->list_date); date.known()) {
    origin += ", " + readable_date(date);
  }
  return origin + ")";
}

}  // namespace pricetrack::run_log
