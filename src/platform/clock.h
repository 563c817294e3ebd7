// The calendar as the user's computer keeps it: the time now and a file's modification time,
// turned into the local date and time with the offset of the local zone from UTC.
#pragma once

#include <cstdint>

#include "platform/file_system.h"

namespace pricetrack::clock {

struct LocalTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int offset_minutes = 0;  // local time minus UTC
};

// Seconds since 1970-01-01 UTC.
std::int64_t now();

// The local calendar time of `seconds`; all zero when the platform cannot say.
LocalTime local_time(std::int64_t seconds);

// When the open file was last changed, in seconds since 1970-01-01 UTC: 0 or the error number.
int modification_time(fs::File& file, std::int64_t& seconds);

}  // namespace pricetrack::clock
