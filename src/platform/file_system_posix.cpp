#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/file_system.h"
#include "platform/file_system_native.h"

namespace pricetrack::fs {
namespace native {

namespace {

int open_flags(const char* path, int flags) {
  int descriptor;
  do {
    descriptor = ::open(path, flags, 0666);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

}  // namespace

int open_descriptor(const std::string& path, Access access, int& descriptor) {
  const int flags = access == Access::read     ? O_RDONLY | O_CLOEXEC
                    : access == Access::write  ? O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC
                    : access == Access::append ? O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC
                                               : O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  descriptor = open_flags(path.c_str(), flags);
  return descriptor < 0 ? errno : 0;
}

int close_descriptor(int descriptor) { return ::close(descriptor); }

bool is_directory(int descriptor) {
  struct stat info;
  return fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode);
}

long long read_some(int descriptor, char* buffer, std::size_t size) {
  ssize_t count;
  do {
    count = ::read(descriptor, buffer, size);
  } while (count < 0 && errno == EINTR);
  return count;
}

long long write_some(int descriptor, const char* bytes, std::size_t size) {
  ssize_t count;
  do {
    count = ::write(descriptor, bytes, size);
  } while (count < 0 && errno == EINTR);
  return count;
}

long long seek_descriptor(int descriptor, long long offset, bool from_end) {
  return ::lseek(descriptor, static_cast<off_t>(offset), from_end ? SEEK_END : SEEK_SET);
}

}  // namespace native

bool name_exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

int rename_no_replace(const std::string& from, const std::string& to) {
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
}

int remove_file(const std::string& path) {
  if (std::remove(path.c_str()) != 0) return errno;
  return 0;
}

int open_lock_file(const std::string& path, File& lock) {
  File opened;
  opened.descriptor = native::open_flags(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC);
  if (opened.is_open()) {
    lock = std::move(opened);
    return 0;
  }
  const int error = errno;
  if (error != EACCES && error != EPERM && error != EROFS) return error;
  // A missing lock file in a folder that may not be written is still the folder's fault.
  opened.descriptor = native::open_flags(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (!opened.is_open()) return error;
  lock = std::move(opened);
  return 0;
}

namespace {

int lock_with(File& lock, int operation) {
  int result;
  do {
    result = flock(lock.descriptor, operation);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

}  // namespace

int try_lock_exclusive(File& lock) { return lock_with(lock, LOCK_EX | LOCK_NB); }

int lock_exclusive(File& lock) { return lock_with(lock, LOCK_EX); }

int sync_file(File& file) {
  int result;
  do {
    result = ::fsync(file.descriptor);
  } while (result != 0 && errno == EINTR);
  return result == 0 || errno == EINVAL ? 0 : errno;
}

void start_writing_out(File& file, long long offset, std::size_t size) {
#if defined(__linux__)
  ::sync_file_range(file.descriptor, offset, static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
#else
  (void)file;
  (void)offset;
  (void)size;
#endif
}

int sync_working_folder() {
  File folder;
  folder.descriptor = native::open_flags(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!folder.is_open()) return errno;
  const int error = sync_file(folder);
  const int close_error = close_file(folder);
  return error != 0 ? error : close_error;
}

int replace_file(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return errno;
  return 0;
}

std::string link_target(const std::string& path) {
  std::string current = path;
  // As many links as the system itself follows before it gives up with ELOOP.
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    char target[4096];
    const ssize_t size = readlink(current.c_str(), target, sizeof target);
    if (size <= 0 || static_cast<std::size_t>(size) == sizeof target) return current;
    std::string next(target, static_cast<std::size_t>(size));
    // A relative target is relative to the folder of the link.
    if (next.front() != '/') {
      if (const std::size_t slash = current.rfind('/'); slash != std::string::npos) {
        next.insert(0, current, 0, slash + 1);
      }
    }
    current = std::move(next);
  }
  return current;
}

bool is_read_only(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  // Protected means that nobody may write it. A file of a shared folder that merely belongs to
  // another user is replaced through the folder, and keeps its bits and group.
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

namespace {

// Calls `act` with each name of the working folder that begins with `prefix` and ends with
// `suffix` until it returns false.
template <typename Act>
void for_names_like(std::string_view prefix, std::string_view suffix, Act act) {
  DIR* folder = opendir(".");
  if (folder == nullptr) return;
  while (const dirent* entry = readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix) &&
        !act(entry->d_name)) {
      break;
    }
  }
  closedir(folder);
}

}  // namespace

void remove_names_like(std::string_view prefix, std::string_view suffix) {
  for_names_like(prefix, suffix, [](const char* name) {
    ::unlink(name);
    return true;
  });
}

bool find_name_like(std::string_view prefix, std::string_view suffix, std::string& found) {
  bool any = false;
  for_names_like(prefix, suffix, [&](const char* name) {
    found = name;
    any = true;
    return false;
  });
  return any;
}

void copy_permissions(const std::string& model, File& file) {
  struct stat info;
  if (stat(model.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  // The group goes first, as a change of group may clear the set-group bit. A user outside the
  // old group cannot give it, and the file then keeps the group the system chose.
  [[maybe_unused]] const int group_kept = fchown(file.descriptor, static_cast<uid_t>(-1), info.st_gid);
  [[maybe_unused]] const int bits_kept = fchmod(file.descriptor, info.st_mode & 07777);
}

int check_replaceable(const std::string& path) {
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return 0;
  return errno == EACCES || errno == EPERM ? EACCES : 0;
}

std::size_t open_file_allowance() {
  // Standard streams, the system file, its lock and backup, the output file, with room to spare.
  constexpr std::size_t reserved = 32;
  struct rlimit limits;
  if (getrlimit(RLIMIT_NOFILE, &limits) != 0) return 0;
  if (limits.rlim_cur < limits.rlim_max) {
    rlimit raised = limits;
    raised.rlim_cur = limits.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limits = raised;
  }
  const std::size_t limit = limits.rlim_cur == RLIM_INFINITY
                                ? (1u << 20)
                                : static_cast<std::size_t>(limits.rlim_cur);
  return limit > reserved ? limit - reserved : 0;
}

std::string working_folder() {
  std::string path(256, '\0');
  for (;;) {
    if (getcwd(path.data(), path.size()) != nullptr) {
      path.resize(path.find('\0'));
      return path;
    }
    if (errno != ERANGE) return ".";
    path.resize(path.size() * 2);
  }
}

std::string program_folder() {
  // Linux names the running program's file here; elsewhere the folder stays unknown.
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return "";
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::vector<std::string> file_names(const std::string& folder) {
  std::vector<std::string> names;
  const std::string path = folder.empty() ? "." : folder;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(path.c_str()), closedir);
  if (!listing) return names;
  while (const dirent* entry = readdir(listing.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    if (stat((folder + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    names.push_back(name);
  }
  return names;
}

}  // namespace pricetrack::fs
