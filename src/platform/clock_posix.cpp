/*
 * Asks the C library and the open descriptor for times, keeping no state between calls.
 */
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "platform/clock.h"

namespace pricetrack::clock {

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

LocalTime local_time(std::int64_t seconds) {
  const auto moment = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (localtime_r(&moment, &parts) == nullptr) return {};
  // tm counts years from 1900 and months from 0; tm_gmtoff is in seconds east of UTC, so 10800
  // gives 180.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
          parts.tm_sec, static_cast<int>(parts.tm_gmtoff / 60)};
}

int modification_time(fs::File& file, std::int64_t& seconds) {
  struct stat info;
  // On failure `seconds` keeps the caller's value.
  if (fstat(file.descriptor, &info) != 0) return errno;
  seconds = static_cast<std::int64_t>(info.st_mtime);
  return 0;
}

}  // namespace pricetrack::clock
