#include "platform/file_system.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace pricetrack::fs {
namespace {

#ifdef _WIN32
constexpr int read_flags = _O_RDONLY | _O_BINARY;
constexpr int write_flags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY;
int sys_open(const char* path, int flags) {
  const int descriptor = _open(path, flags, _S_IREAD | _S_IWRITE);
  // The platform refuses to open a folder as a file and calls it a denied access.
  if (descriptor < 0 && errno == EACCES) {
    struct _stat64 info;
    if (_stat64(path, &info) == 0 && (info.st_mode & _S_IFDIR) != 0) errno = EISDIR;
  }
  return descriptor;
}
int sys_close(int descriptor) { return _close(descriptor); }
bool is_directory(int descriptor) {
  struct _stat64 info;
  return _fstat64(descriptor, &info) == 0 && (info.st_mode & _S_IFDIR) != 0;
}
#else
constexpr int read_flags = O_RDONLY | O_CLOEXEC;
constexpr int write_flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
int sys_open(const char* path, int flags) {
  int descriptor;
  do {
    descriptor = ::open(path, flags, 0666);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}
int sys_close(int descriptor) { return ::close(descriptor); }
bool is_directory(int descriptor) {
  struct stat info;
  return fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode);
}
#endif

int open_with(const std::string& path, int flags, File& file) {
  File opened;
  opened.descriptor = sys_open(path.c_str(), flags);
  if (!opened.is_open()) return errno;
  if (is_directory(opened.descriptor)) return EISDIR;
  file = std::move(opened);
  return 0;
}

}  // namespace

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (is_open()) sys_close(descriptor);
    descriptor = other.descriptor;
    other.descriptor = -1;
  }
  return *this;
}

File::~File() {
  if (is_open()) sys_close(descriptor);
}

int open_for_reading(const std::string& path, File& file) { return open_with(path, read_flags, file); }

int create_for_writing(const std::string& path, File& file) {
  return open_with(path, write_flags, file);
}

long long read_block(File& file, char* buffer, std::size_t size) {
#ifdef _WIN32
  const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
  return _read(file.descriptor, buffer, chunk);
#else
  ssize_t count;
  do {
    count = ::read(file.descriptor, buffer, size);
  } while (count < 0 && errno == EINTR);
  return count;
#endif
}

int write_all(File& file, const char* bytes, std::size_t size) {
  while (size > 0) {
#ifdef _WIN32
    const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    const int written = _write(file.descriptor, bytes, chunk);
#else
    const ssize_t written = ::write(file.descriptor, bytes, size);
    if (written < 0 && errno == EINTR) continue;
#endif
    if (written < 0) return errno;
    if (written == 0) return EIO;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int close_file(File& file) {
  if (!file.is_open()) return 0;
  const int descriptor = file.descriptor;
  file.descriptor = -1;
  // A close interrupted by a signal has still released the descriptor on the systems the tool
  // runs on; closing it again could close a file opened meanwhile.
  if (sys_close(descriptor) != 0 && errno != EINTR) return errno;
  return 0;
}

bool name_exists(const std::string& path) {
#ifdef _WIN32
  struct _stat64 info;
  return _stat64(path.c_str(), &info) == 0;
#else
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
#endif
}

int rename_no_replace(const std::string& from, const std::string& to) {
#ifdef _WIN32
  // The platform's rename never replaces an existing file.
  if (std::rename(from.c_str(), to.c_str()) != 0) return errno;
  return 0;
#else
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system refuses the flag: a hard link cannot replace a file either.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    return error;
  }
  return 0;
#endif
}

int remove_file(const std::string& path) {
  if (std::remove(path.c_str()) != 0) return errno;
  return 0;
}

int lock_exclusive(const std::string& path, File& lock) {
  File opened;
#ifdef _WIN32
  opened.descriptor = _open(path.c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (!opened.is_open()) return errno;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(opened.descriptor));
  OVERLAPPED whole_file = {};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole_file)) return EACCES;
#else
  opened.descriptor = sys_open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC);
  if (!opened.is_open()) return errno;
  int result;
  do {
    result = flock(opened.descriptor, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return errno;
#endif
  lock = std::move(opened);
  return 0;
}

std::size_t open_file_allowance() {
  // Standard streams, the system file, its lock and backup, the output file, with room to spare.
  constexpr std::size_t reserved = 32;
#ifdef _WIN32
  // The runtime's table of descriptors has a fixed size; the standard streams stand in it too.
  constexpr std::size_t limit = 2048;
#else
  struct rlimit limits;
  if (getrlimit(RLIMIT_NOFILE, &limits) != 0) return 0;
  if (limits.rlim_cur < limits.rlim_max) {
    rlimit raised = limits;
    raised.rlim_cur = limits.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limits = raised;
  }
  const std::size_t limit = limits.rlim_cur == RLIM_INFINITY ? (1u << 20)
                                                              : static_cast<std::size_t>(limits.rlim_cur);
#endif
  return limit > reserved ? limit - reserved : 0;
}

}  // namespace pricetrack::fs
