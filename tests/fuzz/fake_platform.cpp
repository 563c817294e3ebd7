/*
 * Serves file and console calls from memory, with one shared platform object deciding which names
 * open and recording what happens. Opening hands out a descriptor and enters it in the open set;
 * closing, destroying or overwriting a File takes it out again. Messages are filled in and
 * appended to a single text, so a target can compare the whole run afterwards.
 */
#include "fake_platform.h"

#include <cerrno>

#include "fuzz_support.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace fuzz::fake {

// Set exists before any name is opened or looked up, since calling an empty std::function throws.
// Reset this only while no File is open, or its later release would count as a second close.
Platform platform;

namespace {

// Descriptors only count upwards within a run, so a repeated close cannot hit a newer file's
// number by chance.
void release(int descriptor) {
  if (platform.open_now.erase(descriptor) != 1) fuzz::fail("a file was closed twice");
}

// Both %s and %d take the next value whatever its kind, so "%s: %d" with "a" and 5 gives "a: 5".
// Other percent signs are copied as they stand.
std::string filled(std::string_view format, std::initializer_list<pricetrack::console::Arg> args) {
  std::string text;
  auto arg = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')) {
      if (arg == args.end()) fuzz::fail("a message with fewer values than places");
      text += arg->is_number ? std::to_string(arg->number) : std::string(arg->text);
      ++arg;
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

}  // namespace
}  // namespace fuzz::fake

namespace pricetrack::fs {

using fuzz::fake::platform;

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (is_open()) fuzz::fake::release(descriptor);
    descriptor = other.descriptor;
    // Without this the source's destructor would release the same descriptor again.
    other.descriptor = -1;
  }
  return *this;
}

File::~File() {
  if (is_open()) fuzz::fake::release(descriptor);
}

int open_for_reading(const std::string& path, File& file) {
  if (!platform.exists(path)) return ENOENT;
  File opened;
  opened.descriptor = platform.next_descriptor++;
  platform.open_now.insert(opened.descriptor);
  // Measured before the assignment below, so a file that the target File still holds counts as
  // open too.
  if (platform.open_now.size() > platform.most_open) platform.most_open = platform.open_now.size();
  platform.opened.push_back(path);
  file = std::move(opened);
  return 0;
}

int create_for_writing(const std::string&, File&) { return EROFS; }
int create_new(const std::string&, File&) { return EROFS; }
// Success with a count of zero makes each opened file look empty.
int read_block(File&, char*, std::size_t, std::size_t& count) {
  count = 0;
  return 0;
}
int write_all(File&, const char*, std::size_t) { return EROFS; }

int close_file(File& file) {
  if (!file.is_open()) return 0;
  fuzz::fake::release(file.descriptor);
  // Marks the File closed, so a further close_file or the destructor does not release it twice.
  file.descriptor = -1;
  return 0;
}

bool name_exists(const std::string& path) { return platform.exists(path); }
int rename_no_replace(const std::string&, const std::string&) { return EROFS; }
int remove_file(const std::string&) { return EROFS; }
int open_lock_file(const std::string&, File&) { return EROFS; }
int try_lock_exclusive(File&) { return EROFS; }
int lock_exclusive(File&) { return EROFS; }
int sync_file(File&) { return 0; }
void start_writing_out(File&, long long, std::size_t) {}
int sync_working_folder() { return 0; }
int replace_file(const std::string&, const std::string&) { return EROFS; }
bool is_read_only(const std::string&) { return false; }
std::size_t open_file_allowance() { return platform.allowance; }
// No folder to guess near names from: a name that does not open gets its report alone.
std::string working_folder() { return "/fake"; }
std::string program_folder() { return ""; }
std::vector<std::string> file_names(const std::string&) { return {}; }

}  // namespace pricetrack::fs

namespace pricetrack::console {

using fuzz::fake::platform;

void print(Stream stream, std::string_view format, std::initializer_list<Arg> args) {
  platform.console += (stream == Stream::out ? "out: " : "err: ") + fuzz::fake::filled(format, args) + "\n";
}

void put_line(std::string_view text) { platform.console += "out: " + std::string(text) + "\n"; }

// The error appears as its number, not as system text, so an expected message can be built from
// ENOENT alone.
void report(std::string_view format, std::initializer_list<Arg> args, int error_number) {
  platform.console += "err: " + fuzz::fake::filled(format, args) + " (" + std::to_string(error_number) + ")\n";
}

void print_cp866(Stream stream, std::string_view bytes) { print(stream, bytes, {}); }

bool read_reply(std::vector<std::string>&, std::size_t) { return false; }

ExitCode finish(ExitCode code) { return code; }

}  // namespace pricetrack::console
