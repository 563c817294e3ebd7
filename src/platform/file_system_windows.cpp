#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_system.h"
#include "platform/file_system_native.h"

namespace pricetrack::fs {
namespace native {

int open_descriptor(const std::string& path, Access access) {
  const int flags = access == Access::read ? _O_RDONLY | _O_BINARY
                                           : _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY;
  const int descriptor = _open(path.c_str(), flags, _S_IREAD | _S_IWRITE);
  // The platform refuses to open a folder as a file and calls it a denied access.
  if (descriptor < 0 && errno == EACCES) {
    struct _stat64 info;
    if (_stat64(path.c_str(), &info) == 0 && (info.st_mode & _S_IFDIR) != 0) errno = EISDIR;
  }
  return descriptor;
}

int close_descriptor(int descriptor) { return _close(descriptor); }

bool is_directory(int descriptor) {
  struct _stat64 info;
  return _fstat64(descriptor, &info) == 0 && (info.st_mode & _S_IFDIR) != 0;
}

namespace {

// The runtime moves at most an int's worth of bytes per call.
unsigned chunk_of(std::size_t size) {
  return size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
}

}  // namespace

long long read_some(int descriptor, char* buffer, std::size_t size) {
  return _read(descriptor, buffer, chunk_of(size));
}

long long write_some(int descriptor, const char* bytes, std::size_t size) {
  return _write(descriptor, bytes, chunk_of(size));
}

}  // namespace native

bool name_exists(const std::string& path) {
  struct _stat64 info;
  return _stat64(path.c_str(), &info) == 0;
}

int rename_no_replace(const std::string& from, const std::string& to) {
  // The platform's rename never replaces an existing file.
  if (std::rename(from.c_str(), to.c_str()) != 0) return errno;
  return 0;
}

int remove_file(const std::string& path) {
  if (std::remove(path.c_str()) != 0) return errno;
  return 0;
}

int lock_exclusive(const std::string& path, File& lock) {
  File opened;
  opened.descriptor = _open(path.c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (!opened.is_open()) return errno;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(opened.descriptor));
  OVERLAPPED whole_file = {};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole_file)) return EACCES;
  lock = std::move(opened);
  return 0;
}

std::size_t open_file_allowance() {
  // Standard streams, the system file, its lock and backup, the output file, with room to spare.
  constexpr std::size_t reserved = 32;
  // The runtime's table of descriptors has a fixed size; the standard streams stand in it too.
  constexpr std::size_t limit = 2048;
  return limit - reserved;
}

}  // namespace pricetrack::fs
