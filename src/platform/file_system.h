// The file-system layer: owned file handles and the few calls the tool makes on files,
// each returning 0 or the system's error number. A directory is never a file here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pricetrack::fs {

#ifdef _WIN32
inline constexpr std::string_view line_end = "\r\n";
// What ends the folder part of a path ("C:name" names a file in the drive's current folder).
inline constexpr std::string_view folder_separators = "\\/:";
#else
inline constexpr std::string_view line_end = "\n";
inline constexpr std::string_view folder_separators = "/";
#endif

// What the file calls give for a name that Windows keeps for a device (see names_a_device);
// no error number of the system has this value.
inline constexpr int device_name_error = 0x10000;

// What the file calls give on Windows for a file that another program holds open without
// sharing it, or whose bytes it has locked: the user can close that program and run again.
inline constexpr int file_in_use_error = 0x10001;

// What opening a name that still holds "*" or "?" gives on Windows: no such name can exist
// there, so it is a pattern that matched no file.
inline constexpr int no_match_error = 0x10002;

// An open file; closed when it goes out of scope unless `close_file` closed it before.
struct File {
  int descriptor = -1;

  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept : descriptor(other.descriptor) { other.descriptor = -1; }
  File& operator=(File&& other) noexcept;
  ~File();

  bool is_open() const { return descriptor >= 0; }
};

// Opens an existing file for reading. A directory gives EISDIR; on Windows a device name
// gives device_name_error, since reading a device would wait for it or read nothing.
int open_for_reading(const std::string& path, File& file);

// Creates the file, or empties it when it exists, and opens it for writing.
int create_for_writing(const std::string& path, File& file);

// Creates the file and opens it for writing; EEXIST when something stands under the name.
int create_new(const std::string& path, File& file);

// Removes every file of the working folder whose name begins with `prefix` and ends with
// `suffix`; what cannot be removed stays.
void remove_names_like(std::string_view prefix, std::string_view suffix);

// The name of a file of the working folder that begins with `prefix` and ends with `suffix`, in
// `found`; false when there is none.
bool find_name_like(std::string_view prefix, std::string_view suffix, std::string& found);

// Gives the open `file` the permission bits of the file `model` and, where the system lets this
// user, its group; nothing where `model` is missing or the platform has no such bits.
void copy_permissions(const std::string& model, File& file);

// Whether the file `path`, when it exists, may be replaced by this user's output: 0 (also when
// it is missing), EACCES when this user may not write it (a count file that its owner protected
// must not be replaced by a rename that the folder would allow), or on Windows
// file_in_use_error when another program holds it open.
int check_replaceable(const std::string& path);

// Opens the file for writing at its end, creating it when it is missing.
int open_for_appending(const std::string& path, File& file);

// Reads up to `size` bytes into `buffer`; `count` gets the number read, 0 at the end of the
// file. 0 or the error number.
int read_block(File& file, char* buffer, std::size_t size, std::size_t& count);

// Appends the rest of the file to `content`; 0 or the error number. Throws std::bad_alloc.
int read_to_end(File& file, std::string& content);

// Moves the reading position to `offset` bytes from the start; 0 or the error number.
int seek_file(File& file, long long offset);

// The size of the file in `size`, read by moving to its end (the position is then there); 0 or
// the error number.
int seek_file_end(File& file, long long& size);

// Writes all `size` bytes; 0 or the error number.
int write_all(File& file, const char* bytes, std::size_t size);

// Closes the file; 0 or the error number. The file is closed in either case.
int close_file(File& file);

// True when something, file or directory, stands under this name.
bool name_exists(const std::string& path);

// Renames `from` to `to`; fails with EEXIST instead of replacing an existing `to`.
int rename_no_replace(const std::string& from, const std::string& to);

int remove_file(const std::string& path);

// The lock file `path`, created when missing and never removed. When writing it is refused (a
// lock file of another user) it is opened for reading, which is enough to lock it.
int open_lock_file(const std::string& path, File& lock);

// Takes an exclusive lock on the open lock file, which lasts as long as `lock` stays open:
// 0, EWOULDBLOCK at once when another process holds it, or the error number.
int try_lock_exclusive(File& lock);

// The same, waiting for as long as another process holds the lock.
int lock_exclusive(File& lock);

// True when the last part of `path` is a name that every folder on Windows holds for a device
// (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-COM9, LPT1-LPT9, COM and LPT with a superscript
// 1, 2 or 3), with or without an extension or a colon after it, in any case, blanks before the
// extension ignored.
bool names_a_device(std::string_view path);

// Asks the system to put the file's bytes on the disk; 0 or the error number. A file system
// that cannot be asked (EINVAL) counts as done.
int sync_file(File& file);

// Asks the system to start putting `size` bytes of the file from `offset` on the disk, without
// waiting for them: a later `sync_file` then has less left to wait for. Only a hint, so nothing
// is reported; a no-op where the platform has no such request.
void start_writing_out(File& file, long long offset, std::size_t size);

// The same for the working folder's list of names, so that a rename, a new file or a removal
// in it outlives a crash. A no-op where the platform keeps names safe by itself.
int sync_working_folder();

// The file that `path` names: the target of a symbolic link, followed link by link (a target
// that does not exist is given too); `path` itself when it is no link or the platform has none.
std::string link_target(const std::string& path);

// Renames `from` to `to`, replacing an existing `to`.
int replace_file(const std::string& from, const std::string& to);

// True when the file `path` is protected from writing: on POSIX nobody has write permission for
// it (which binds root too), on Windows its read-only attribute is set.
bool is_read_only(const std::string& path);

// How many more files the process may hold open at once, after raising its own limit as far
// as the system allows.
std::size_t open_file_allowance();

// The working folder's full path, as the user would type it; "." when the system cannot say.
std::string working_folder();

// The folder of the running program's own file, ending with its separator; empty when the
// system cannot say.
std::string program_folder();

// The names of the files in `folder` ("" is the working folder; otherwise it ends with its
// separator), folders left out; empty when it cannot be read. Throws std::bad_alloc.
std::vector<std::string> file_names(const std::string& folder);

}  // namespace pricetrack::fs
