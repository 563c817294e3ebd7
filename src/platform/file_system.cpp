/*
 * Turns the native descriptor calls into operations on an owned `File` that give 0 or an error
 * number. The four opening functions differ only in the access they pass to `open_with`. A `File`
 * alone owns its descriptor, with -1 for none, so whatever takes or closes a descriptor must leave
 * -1 behind. The device name check works on the text of the path and touches no file.
 */
#include "platform/file_system.h"

#include <cerrno>

#include "platform/file_system_native.h"

namespace pricetrack::fs {
namespace {

int open_with(const std::string& path, native::Access access, File& file) {
  // Opened into a local first: on failure the caller's `file` keeps what it held, and a
  // directory's descriptor is closed on return.
  File opened;
  if (const int error = native::open_descriptor(path, access, opened.descriptor); error != 0) {
    return error;
  }
  if (native::is_directory(opened.descriptor)) return EISDIR;
  file = std::move(opened);
  return 0;
}

}  // namespace

bool names_a_device(std::string_view path) {
  // "AUX:" names the device as "AUX" does.
  if (path.ends_with(':')) path.remove_suffix(1);
  std::size_t start = path.size();
  while (start > 0 && path[start - 1] != '\\' && path[start - 1] != '/' && path[start - 1] != ':') {
    --start;
  }
  std::string_view stem = path.substr(start);
  // Cut at the first dot, not the last: "C:\logs\nul .tar.gz" leaves "nul ", then "nul" without
  // the blank, and matches as "NUL".
  stem = stem.substr(0, stem.find('.'));
  // Windows drops the blanks at the end of a name before it looks for a device.
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string upper;
  for (const char c : stem) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
      upper == "CONOUT$") {
    return true;
  }
  if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
  // "COM" alone leaves an empty number and "COM10" leaves two characters, so neither is a device.
  const std::string_view number = std::string_view(upper).substr(3);
  // The superscript digits one to three (in UTF-8) count as the digits.
  return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

File& File::operator=(File&& other) noexcept {
  // Without this check, assigning a file to itself would close its descriptor and lose it.
  if (this != &other) {
    if (is_open()) native::close_descriptor(descriptor);
    descriptor = other.descriptor;
    other.descriptor = -1;
  }
  return *this;
}

File::~File() {
  if (is_open()) native::close_descriptor(descriptor);
}

int open_for_reading(const std::string& path, File& file) {
  return open_with(path, native::Access::read, file);
}

int create_for_writing(const std::string& path, File& file) {
  return open_with(path, native::Access::write, file);
}

int create_new(const std::string& path, File& file) {
  return open_with(path, native::Access::create_new, file);
}

int open_for_appending(const std::string& path, File& file) {
  return open_with(path, native::Access::append, file);
}

int read_block(File& file, char* buffer, std::size_t size, std::size_t& count) {
  count = 0;
  const long long got = native::read_some(file.descriptor, buffer, size);
  if (got < 0) return errno;
  count = static_cast<std::size_t>(got);
  return 0;
}

int read_to_end(File& file, std::string& content) {
  char block[16384];
  for (;;) {
    std::size_t count = 0;
    if (const int error = read_block(file, block, sizeof block, count); error != 0) return error;
    // Only a count of 0 ends the loop; a short block does not. After an error `content` keeps the
    // blocks read so far.
    if (count == 0) return 0;
    content.append(block, count);
  }
}

int seek_file(File& file, long long offset) {
  return native::seek_descriptor(file.descriptor, offset, false) < 0 ? errno : 0;
}

int seek_file_end(File& file, long long& size) {
  size = native::seek_descriptor(file.descriptor, 0, true);
  if (size < 0) {
    size = 0;
    return errno;
  }
  return 0;
}

int write_all(File& file, const char* bytes, std::size_t size) {
  // One call may take only part: of 10 bytes with 4 written, the next round offers the last 6.
  while (size > 0) {
    const long long written = native::write_some(file.descriptor, bytes, size);
    if (written < 0) return errno;
    // Zero bytes written sets no errno, and trying again could loop forever.
    if (written == 0) return EIO;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int close_file(File& file) {
  if (!file.is_open()) return 0;
  const int descriptor = file.descriptor;
  // Cleared before the close, so that even after a failure the destructor does not close the
  // number again.
  file.descriptor = -1;
  // A close interrupted by a signal has still released the descriptor on the systems the tool
  // runs on; closing it again could close a file opened meanwhile.
  if (native::close_descriptor(descriptor) != 0 && errno != EINTR) return errno;
  return 0;
}

}  // namespace pricetrack::fs
