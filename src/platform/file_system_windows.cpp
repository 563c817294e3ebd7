#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/file_system.h"
#include "platform/file_system_native.h"
#include "platform/wide_names_windows.h"

// Every name goes to the wide calls, so that the system's code pages never stand between a
// name and its file. A name's conversion that finds no memory throws std::bad_alloc, as every
// allocation does, up to the command's edge.

namespace pricetrack::fs {
namespace {

// The runtime moves at most an int's worth of bytes per call.
unsigned chunk_of(std::size_t size) {
  return size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
}

// The descriptor of `path` opened with the runtime's `flags`, or -1 with errno set: the
// runtime's own call, wrapped.
int open_wide(const std::string& path, int flags) {
  return _wopen(wide::native_path(path).c_str(), flags, _S_IREAD | _S_IWRITE);
}

bool is_folder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide::native_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The system's own reason for the last failed call of the runtime, where the runtime's errno
// would say only "Permission denied".
int with_sharing(int error) {
  const unsigned long reason = _doserrno;
  if (reason == ERROR_SHARING_VIOLATION || reason == ERROR_LOCK_VIOLATION) return file_in_use_error;
  return error;
}

bool holds_wildcard(const std::string& path) {
  return path.find_first_of("*?") != std::string::npos;
}

}  // namespace

namespace native {

int open_descriptor(const std::string& path, Access access, int& descriptor) {
  descriptor = -1;
  // Reading a device waits for it (AUX) or reads nothing (NUL), and a run would go on from there.
  if (access == Access::read && names_a_device(path)) return device_name_error;
  const int flags = access == Access::read     ? _O_RDONLY | _O_BINARY
                    : access == Access::write  ? _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY
                    : access == Access::append ? _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY
                                               : _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
  _doserrno = 0;  // a reason left by an earlier call must not be taken for this one's
  descriptor = open_wide(path, flags);
  if (descriptor >= 0) return 0;
  const int error = errno;
  // The platform refuses to open a folder as a file and calls it a denied access.
  if (error == EACCES && is_folder(path)) return EISDIR;
  if (holds_wildcard(path)) return no_match_error;
  return with_sharing(error);
}

int close_descriptor(int descriptor) { return _close(descriptor); }

bool is_directory(int descriptor) {
  struct _stat64 info;
  return _fstat64(descriptor, &info) == 0 && (info.st_mode & _S_IFDIR) != 0;
}

long long read_some(int descriptor, char* buffer, std::size_t size) {
  return _read(descriptor, buffer, chunk_of(size));
}

long long write_some(int descriptor, const char* bytes, std::size_t size) {
  return _write(descriptor, bytes, chunk_of(size));
}

long long seek_descriptor(int descriptor, long long offset, bool from_end) {
  return _lseeki64(descriptor, offset, from_end ? SEEK_END : SEEK_SET);
}

}  // namespace native

bool name_exists(const std::string& path) {
  return GetFileAttributesW(wide::native_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int rename_no_replace(const std::string& from, const std::string& to) {
  const std::wstring wide_from = wide::native_path(from);
  const std::wstring wide_to = wide::native_path(to);
  // The platform's rename never replaces an existing file.
  _doserrno = 0;
  if (_wrename(wide_from.c_str(), wide_to.c_str()) != 0) return with_sharing(errno);
  return 0;
}

int remove_file(const std::string& path) {
  const std::wstring wide_path = wide::native_path(path);
  _doserrno = 0;
  if (_wremove(wide_path.c_str()) != 0) return with_sharing(errno);
  return 0;
}

int open_lock_file(const std::string& path, File& lock) {
  File opened;
  opened.descriptor = open_wide(path, _O_RDWR | _O_CREAT | _O_BINARY);
  if (!opened.is_open()) {
    const int error = errno;
    if (error != EACCES) return error;
    // A missing lock file in a folder that may not be written is still the folder's fault.
    opened.descriptor = open_wide(path, _O_RDONLY | _O_BINARY);
    if (!opened.is_open()) return error;
  }
  lock = std::move(opened);
  return 0;
}

namespace {

int lock_with(File& lock, DWORD flags) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(lock.descriptor));
  OVERLAPPED whole_file = {};
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, 1, 0, &whole_file)) return 0;
  return GetLastError() == ERROR_LOCK_VIOLATION ? EWOULDBLOCK : EACCES;
}

}  // namespace

int try_lock_exclusive(File& lock) { return lock_with(lock, LOCKFILE_FAIL_IMMEDIATELY); }

int lock_exclusive(File& lock) { return lock_with(lock, 0); }

int sync_file(File& file) {
  if (_commit(file.descriptor) != 0 && errno != EINVAL) return errno;
  return 0;
}

// Windows writes a file's bytes out soon by itself; there is nothing to ask for.
void start_writing_out(File&, long long, std::size_t) {}

// NTFS journals its folders: a rename or a new name outlives a crash without being asked.
int sync_working_folder() { return 0; }

int replace_file(const std::string& from, const std::string& to) {
  if (MoveFileExW(wide::native_path(from).c_str(), wide::native_path(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  const DWORD reason = GetLastError();
  if (reason == ERROR_SHARING_VIOLATION || reason == ERROR_LOCK_VIOLATION) return file_in_use_error;
  return reason == ERROR_ACCESS_DENIED ? EACCES : EIO;
}

// Links are rare in the folders the tool works in there; a link's own name is used.
std::string link_target(const std::string& path) { return path; }

bool is_read_only(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide::native_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

namespace {

// Calls `act` with each file of the working folder whose name begins with `prefix` and ends
// with `suffix` until it returns false.
template <typename Act>
void for_names_like(std::string_view prefix, std::string_view suffix, Act act) {
  const std::string pattern = std::string(prefix) + "*" + std::string(suffix);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide::native_path(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::unique_ptr<void, decltype(&FindClose)> closing(search, FindClose);
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && !act(found.cFileName)) break;
  } while (FindNextFileW(search, &found));
}

}  // namespace

void remove_names_like(std::string_view prefix, std::string_view suffix) {
  for_names_like(prefix, suffix, [](const wchar_t* name) {
    DeleteFileW(name);
    return true;
  });
}

// The names are the tool's own, ASCII.
bool find_name_like(std::string_view prefix, std::string_view suffix, std::string& found) {
  bool any = false;
  for_names_like(prefix, suffix, [&](const wchar_t* name) {
    found.clear();
    for (const wchar_t* at = name; *at != L'\0'; ++at) found.push_back(static_cast<char>(*at));
    any = true;
    return false;
  });
  return any;
}

// Windows files carry no permission bits; the read-only attribute stops the replacement before.
void copy_permissions(const std::string&, File&) {}

// Opened for writing, left as it is: a program that holds the file open without sharing it
// refuses this open, as it would refuse the rename at the end of the run.
int check_replaceable(const std::string& path) {
  if (!name_exists(path) || is_folder(path)) return 0;
  if (is_read_only(path)) return EACCES;
  _doserrno = 0;
  const int descriptor = open_wide(path, _O_WRONLY | _O_BINARY);
  if (descriptor < 0) return errno == ENOENT ? 0 : with_sharing(errno);
  _close(descriptor);
  return 0;
}

std::size_t open_file_allowance() {
  // Standard streams, the system file, its lock and backup, the output file, with room to spare.
  constexpr std::size_t reserved = 32;
  // The runtime's table of descriptors has a fixed size; the standard streams stand in it too.
  constexpr std::size_t limit = 2048;
  return limit - reserved;
}

std::string working_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data());
    if (length == 0) return ".";
    if (length < path.size()) {
      path.resize(length);
      return wide::to_utf8(path);
    }
    path.resize(length);
  }
}

std::string program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? "" : wide::to_utf8(path.substr(0, separator + 1));
}

std::vector<std::string> file_names(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide::native_path(folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  const std::unique_ptr<void, decltype(&FindClose)> closing(search, FindClose);
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      names.push_back(wide::to_utf8(found.cFileName));
    }
  } while (FindNextFileW(search, &found));
  return names;
}

}  // namespace pricetrack::fs
