#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <ctime>

#include "platform/clock.h"

namespace pricetrack::clock {

std::int64_t now() { return static_cast<std::int64_t>(_time64(nullptr)); }

LocalTime local_time(std::int64_t seconds) {
  const auto moment = static_cast<__time64_t>(seconds);
  std::tm parts{};
  if (_localtime64_s(&parts, &moment) != 0) return {};
  // The runtime gives no offset with the local time: the same calendar fields read as UTC
  // differ from the moment by just that offset.
  std::tm as_utc = parts;
  const __time64_t shifted = _mkgmtime64(&as_utc);
  const int offset_minutes = shifted == -1 ? 0 : static_cast<int>((shifted - moment) / 60);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
          parts.tm_sec, offset_minutes};
}

int modification_time(fs::File& file, std::int64_t& seconds) {
  struct _stat64 info;
  if (_fstat64(file.descriptor, &info) != 0) return errno;
  seconds = static_cast<std::int64_t>(info.st_mtime);
  return 0;
}

}  // namespace pricetrack::clock
