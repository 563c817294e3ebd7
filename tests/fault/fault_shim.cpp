// A library for tests only, loaded into the tool with LD_PRELOAD: it makes chosen calls of the
// C library fail with a chosen error number, so that the tool meets a full disk, a refused
// rename or an exhausted heap on demand. Every other call goes through unchanged.
//
// PRICETRACK_FAULT holds rules separated by ";", each a list of KEY=VALUE separated by ",":
//   call=   close | open | rename | link | unlink | alloc | fsync | flock
//           open: open, openat (and their 64-bit names); rename: rename, renameat, renameat2;
//           unlink: unlink, unlinkat, remove; alloc: malloc, calloc, realloc, memalign,
//           aligned_alloc, posix_memalign (operator new goes through them); fsync: fsync,
//           fdatasync
//   path=   the file the call names (a close, fsync or flock: the name its descriptor was
//           opened with, "." for the working folder; a rename or link: the source). A path
//           matches when it is the name or ends in "/name".
//   to=     rename and link: the target
//   mode=   open and close: r (opened read-only) or w (opened for writing or created)
//   errno=  the error the call gives: a name such as ENOSPC, or a number; EIO by default,
//           ENOMEM for alloc
//   size=   alloc: only requests of at least this many bytes; max=: of at most this many
//   after=  calls count only once a file of this name has been opened successfully
//   nth=    the first matching call that fails (1 by default); count=: how many fail from
//           there on (1 by default, 0 for every one)
//   signal= instead of failing, the process sends itself this signal (KILL, TERM, INT, HUP or
//           a number) just before the call, which then goes through: a kill at that moment
// A close that fails still releases its descriptor, as the kernel does after a failed flush.
//
// PRICETRACK_FAULT_TRACE names a file that receives one line per failure made, for building
// cases. Not for the sanitizer's allocator: with ASan first in the preload list its malloc is
// the one the tool calls, so alloc rules have no effect there.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

enum class Call { none, close, open, rename, link, unlink, alloc, fsync, flock };
enum class Mode { any, read, write };

constexpr int max_rules = 8;
constexpr int max_text = 256;
constexpr int max_descriptors = 4096;

struct Rule {
  Call call = Call::none;
  char path[max_text] = {};
  char to[max_text] = {};
  char after[max_text] = {};
  Mode mode = Mode::any;
  int error = 0;
  int signal = 0;
  unsigned long long min_size = 0;
  unsigned long long max_size = ~0ull;
  long nth = 1;
  long count = 1;
  bool armed = false;  // `after` has been met, or there is none
  long seen = 0;       // matching calls so far
};

Rule rules[max_rules];
int rule_count = 0;
bool configured = false;
bool in_shim = false;  // the shim's own calls (dlsym, the trace) are never failed

struct Descriptor {
  char path[max_text];
  Mode mode;
};
Descriptor descriptors[max_descriptors];

struct ErrorName {
  const char* name;
  int value;
};
constexpr ErrorName error_names[] = {
    {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EACCES", EACCES},
    {"EPERM", EPERM},   {"EEXIST", EEXIST}, {"EINVAL", EINVAL}, {"ENOSYS", ENOSYS},
    {"ENOMEM", ENOMEM}, {"EROFS", EROFS},   {"EXDEV", EXDEV},   {"ENOENT", ENOENT},
    {"EMFILE", EMFILE}, {"EBUSY", EBUSY},   {"EINTR", EINTR},   {"ENFILE", ENFILE},
    {"ENOLCK", ENOLCK}, {"EISDIR", EISDIR},
};

void copy_text(char* to, const char* from, size_t length) {
  if (length >= max_text) length = max_text - 1;
  memcpy(to, from, length);
  to[length] = '\0';
}

long parse_number(const char* text, size_t length) {
  long value = 0;
  for (size_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

int parse_error(const char* text, size_t length) {
  if (length > 0 && text[0] >= '0' && text[0] <= '9') return static_cast<int>(parse_number(text, length));
  for (const ErrorName& known : error_names) {
    if (strlen(known.name) == length && memcmp(known.name, text, length) == 0) return known.value;
  }
  return EIO;
}

int parse_signal(const char* text, size_t length) {
  if (length > 0 && text[0] >= '0' && text[0] <= '9') return static_cast<int>(parse_number(text, length));
  static constexpr ErrorName signals[] = {{"KILL", SIGKILL}, {"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}};
  for (const ErrorName& known : signals) {
    if (strlen(known.name) == length && memcmp(known.name, text, length) == 0) return known.value;
  }
  return SIGKILL;
}

Call parse_call(const char* text, size_t length) {
  static constexpr struct {
    const char* name;
    Call call;
  } calls[] = {{"close", Call::close},   {"open", Call::open},     {"rename", Call::rename},
               {"link", Call::link},     {"unlink", Call::unlink}, {"alloc", Call::alloc},
               {"fsync", Call::fsync},   {"flock", Call::flock}};
  for (const auto& known : calls) {
    if (strlen(known.name) == length && memcmp(known.name, text, length) == 0) return known.call;
  }
  return Call::none;
}

bool key_is(const char* key, size_t length, const char* name) {
  return strlen(name) == length && memcmp(key, name, length) == 0;
}

void parse_setting(Rule& rule, const char* key, size_t key_length, const char* value, size_t length) {
  if (key_is(key, key_length, "call")) rule.call = parse_call(value, length);
  else if (key_is(key, key_length, "path")) copy_text(rule.path, value, length);
  else if (key_is(key, key_length, "to")) copy_text(rule.to, value, length);
  else if (key_is(key, key_length, "after")) copy_text(rule.after, value, length);
  else if (key_is(key, key_length, "mode")) rule.mode = length > 0 && value[0] == 'w' ? Mode::write : Mode::read;
  else if (key_is(key, key_length, "errno")) rule.error = parse_error(value, length);
  else if (key_is(key, key_length, "signal")) rule.signal = parse_signal(value, length);
  else if (key_is(key, key_length, "size")) rule.min_size = static_cast<unsigned long long>(parse_number(value, length));
  else if (key_is(key, key_length, "max")) rule.max_size = static_cast<unsigned long long>(parse_number(value, length));
  else if (key_is(key, key_length, "nth")) rule.nth = parse_number(value, length);
  else if (key_is(key, key_length, "count")) rule.count = parse_number(value, length);
}

// Reads PRICETRACK_FAULT once, without allocating: the allocator itself may be a target.
void configure() {
  if (configured) return;
  configured = true;
  const char* text = getenv("PRICETRACK_FAULT");
  if (text == nullptr) return;
  while (*text != '\0' && rule_count < max_rules) {
    const char* rule_end = strchr(text, ';');
    if (rule_end == nullptr) rule_end = text + strlen(text);
    Rule& rule = rules[rule_count];
    const char* setting = text;
    while (setting < rule_end) {
      const char* setting_end = static_cast<const char*>(memchr(setting, ',', static_cast<size_t>(rule_end - setting)));
      if (setting_end == nullptr) setting_end = rule_end;
      const char* equals = static_cast<const char*>(memchr(setting, '=', static_cast<size_t>(setting_end - setting)));
      if (equals != nullptr) {
        parse_setting(rule, setting, static_cast<size_t>(equals - setting), equals + 1,
                      static_cast<size_t>(setting_end - equals - 1));
      }
      setting = setting_end + 1;
    }
    if (rule.call != Call::none) {
      if (rule.error == 0) rule.error = rule.call == Call::alloc ? ENOMEM : EIO;
      rule.armed = rule.after[0] == '\0';
      ++rule_count;
    }
    text = *rule_end == ';' ? rule_end + 1 : rule_end;
  }
}

bool path_matches(const char* wanted, const char* path) {
  if (wanted[0] == '\0') return true;
  if (path == nullptr) return false;
  const size_t wanted_length = strlen(wanted);
  const size_t length = strlen(path);
  if (length < wanted_length || strcmp(path + length - wanted_length, wanted) != 0) return false;
  return length == wanted_length || path[length - wanted_length - 1] == '/';
}

void trace(const char* what, const char* path, int error) {
  const char* file = getenv("PRICETRACK_FAULT_TRACE");
  if (file == nullptr) return;
  in_shim = true;
  const int descriptor = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (descriptor >= 0) {
    char line[2 * max_text];
    const int length = snprintf(line, sizeof line, "%s %s -> %s\n", what, path != nullptr ? path : "-",
                                strerror(error));
    if (length > 0) {
      const ssize_t ignored = ::write(descriptor, line, static_cast<size_t>(length));
      (void)ignored;
    }
    ::close(descriptor);
  }
  in_shim = false;
}

// The error a call is to give, or 0 when it goes through.
int fault_for(Call call, const char* path, const char* to, Mode mode, unsigned long long size) {
  if (in_shim) return 0;
  configure();
  for (int i = 0; i < rule_count; ++i) {
    Rule& rule = rules[i];
    if (!rule.armed || rule.call != call || !path_matches(rule.path, path)) continue;
    if (rule.to[0] != '\0' && !path_matches(rule.to, to)) continue;
    if (rule.mode != Mode::any && rule.mode != mode) continue;
    if (call == Call::alloc && (size < rule.min_size || size > rule.max_size)) continue;
    const long number = ++rule.seen;
    if (number < rule.nth || (rule.count > 0 && number >= rule.nth + rule.count)) continue;
    if (rule.signal != 0) {
      trace("signal before", path, 0);
      kill(getpid(), rule.signal);
      continue;
    }
    return rule.error;
  }
  return 0;
}

// Rules that wait for a file start counting once it is open.
void note_opening(const char* path) {
  if (in_shim) return;
  configure();
  for (int i = 0; i < rule_count; ++i) {
    if (!rules[i].armed && path_matches(rules[i].after, path)) rules[i].armed = true;
  }
}

template <typename Function>
Function next_function(const char* name) {
  const bool was_in_shim = in_shim;
  in_shim = true;
  void* found = dlsym(RTLD_NEXT, name);
  in_shim = was_in_shim;
  Function function;
  memcpy(&function, &found, sizeof function);
  return function;
}

Mode mode_of(int flags) {
  return (flags & O_ACCMODE) == O_RDONLY && (flags & O_CREAT) == 0 ? Mode::read : Mode::write;
}

void remember(int descriptor, const char* path, int flags) {
  if (descriptor < 0 || descriptor >= max_descriptors) return;
  copy_text(descriptors[descriptor].path, path, strlen(path));
  descriptors[descriptor].mode = mode_of(flags);
}

template <typename Open>
int open_through(Open&& open_next, const char* path, int flags) {
  if (const int error = fault_for(Call::open, path, nullptr, mode_of(flags), 0)) {
    trace("open", path, error);
    errno = error;
    return -1;
  }
  const int descriptor = open_next();
  if (descriptor >= 0 && !in_shim) {
    remember(descriptor, path, flags);
    note_opening(path);
  }
  return descriptor;
}

mode_t mode_argument(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

int fail_with(const char* what, const char* path, int error) {
  trace(what, path, error);
  errno = error;
  return -1;
}

void* refuse(unsigned long long size, int error) {
  char what[32];
  snprintf(what, sizeof what, "alloc %llu", size);
  trace(what, nullptr, error);
  errno = error;
  return nullptr;
}

// The path and mode that a descriptor was opened with, when the shim saw it open.
bool known_descriptor(int descriptor, char (&path)[max_text], Mode& mode) {
  if (descriptor < 0 || descriptor >= max_descriptors || descriptors[descriptor].path[0] == '\0') return false;
  memcpy(path, descriptors[descriptor].path, max_text);
  mode = descriptors[descriptor].mode;
  return true;
}

template <typename Next>
int descriptor_call(Call call, const char* what, int descriptor, Next&& next) {
  char path[max_text] = {};
  Mode mode = Mode::any;
  if (known_descriptor(descriptor, path, mode)) {
    if (const int error = fault_for(call, path, nullptr, mode, 0)) return fail_with(what, path, error);
  }
  return next();
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  using Next = int (*)(const char*, int, ...);
  static Next next = next_function<Next>("open");
  return open_through([&] { return next(path, flags, mode); }, path, flags);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  using Next = int (*)(const char*, int, ...);
  static Next next = next_function<Next>("open64");
  return open_through([&] { return next(path, flags, mode); }, path, flags);
}

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  using Next = int (*)(int, const char*, int, ...);
  static Next next = next_function<Next>("openat");
  return open_through([&] { return next(folder, path, flags, mode); }, path, flags);
}

int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  using Next = int (*)(int, const char*, int, ...);
  static Next next = next_function<Next>("openat64");
  return open_through([&] { return next(folder, path, flags, mode); }, path, flags);
}

int __open_2(const char* path, int flags) {
  using Next = int (*)(const char*, int);
  static Next next = next_function<Next>("__open_2");
  return open_through([&] { return next(path, flags); }, path, flags);
}

int __open64_2(const char* path, int flags) {
  using Next = int (*)(const char*, int);
  static Next next = next_function<Next>("__open64_2");
  return open_through([&] { return next(path, flags); }, path, flags);
}

int close(int descriptor) {
  using Next = int (*)(int);
  static Next next = next_function<Next>("close");
  const bool known = descriptor >= 0 && descriptor < max_descriptors && descriptors[descriptor].path[0] != '\0';
  char path[max_text] = {};
  Mode mode = Mode::any;
  if (known) {
    memcpy(path, descriptors[descriptor].path, max_text);
    mode = descriptors[descriptor].mode;
    descriptors[descriptor].path[0] = '\0';
  }
  const int result = next(descriptor);
  if (!known || result != 0) return result;
  if (const int error = fault_for(Call::close, path, nullptr, mode, 0)) return fail_with("close", path, error);
  return result;
}

int rename(const char* from, const char* to) noexcept {
  if (const int error = fault_for(Call::rename, from, to, Mode::any, 0)) return fail_with("rename", from, error);
  using Next = int (*)(const char*, const char*);
  static Next next = next_function<Next>("rename");
  return next(from, to);
}

int renameat(int from_folder, const char* from, int to_folder, const char* to) noexcept {
  if (const int error = fault_for(Call::rename, from, to, Mode::any, 0)) return fail_with("renameat", from, error);
  using Next = int (*)(int, const char*, int, const char*);
  static Next next = next_function<Next>("renameat");
  return next(from_folder, from, to_folder, to);
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned int flags) noexcept {
  if (const int error = fault_for(Call::rename, from, to, Mode::any, 0)) return fail_with("renameat2", from, error);
  using Next = int (*)(int, const char*, int, const char*, unsigned int);
  static Next next = next_function<Next>("renameat2");
  return next(from_folder, from, to_folder, to, flags);
}

int link(const char* from, const char* to) noexcept {
  if (const int error = fault_for(Call::link, from, to, Mode::any, 0)) return fail_with("link", from, error);
  using Next = int (*)(const char*, const char*);
  static Next next = next_function<Next>("link");
  return next(from, to);
}

int unlink(const char* path) noexcept {
  if (const int error = fault_for(Call::unlink, path, nullptr, Mode::any, 0)) return fail_with("unlink", path, error);
  using Next = int (*)(const char*);
  static Next next = next_function<Next>("unlink");
  return next(path);
}

int unlinkat(int folder, const char* path, int flags) noexcept {
  if (const int error = fault_for(Call::unlink, path, nullptr, Mode::any, 0)) return fail_with("unlinkat", path, error);
  using Next = int (*)(int, const char*, int);
  static Next next = next_function<Next>("unlinkat");
  return next(folder, path, flags);
}

int remove(const char* path) noexcept {
  if (const int error = fault_for(Call::unlink, path, nullptr, Mode::any, 0)) return fail_with("remove", path, error);
  using Next = int (*)(const char*);
  static Next next = next_function<Next>("remove");
  return next(path);
}

int fsync(int descriptor) {
  using Next = int (*)(int);
  static Next next = next_function<Next>("fsync");
  return descriptor_call(Call::fsync, "fsync", descriptor, [&] { return next(descriptor); });
}

int fdatasync(int descriptor) {
  using Next = int (*)(int);
  static Next next = next_function<Next>("fdatasync");
  return descriptor_call(Call::fsync, "fdatasync", descriptor, [&] { return next(descriptor); });
}

int flock(int descriptor, int operation) noexcept {
  using Next = int (*)(int, int);
  static Next next = next_function<Next>("flock");
  return descriptor_call(Call::flock, "flock", descriptor, [&] { return next(descriptor, operation); });
}

// The allocator is reached through glibc's own entry points, so that no lookup (which itself
// allocates) stands between the tool and its memory.
void* malloc(size_t size) noexcept {
  if (const int error = fault_for(Call::alloc, nullptr, nullptr, Mode::any, size)) return refuse(size, error);
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
  const unsigned long long total = static_cast<unsigned long long>(count) * size;
  if (const int error = fault_for(Call::alloc, nullptr, nullptr, Mode::any, total)) return refuse(total, error);
  return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) noexcept {
  if (const int error = fault_for(Call::alloc, nullptr, nullptr, Mode::any, size)) return refuse(size, error);
  return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) noexcept {
  if (const int error = fault_for(Call::alloc, nullptr, nullptr, Mode::any, size)) return refuse(size, error);
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
  return memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
  if (const int error = fault_for(Call::alloc, nullptr, nullptr, Mode::any, size)) {
    refuse(size, error);
    return error;
  }
  void* allocated = __libc_memalign(alignment, size);
  if (allocated == nullptr) return ENOMEM;
  *block = allocated;
  return 0;
}

}  // extern "C"
