// The PC's time zone at a local time, as the system's zone settings say.
#pragma once
#include <string>

#include "platform/pc/clock.h"

namespace platform {

struct ZoneOfTime {
  bool Known = false;
  std::string Abbreviation;  // "PST", "PDT"
  int OffsetSeconds = 0;     // east of UTC: -28800 for PST
  long long EpochSeconds = 0;  // the moment, in seconds since 1970 UTC
};

// A wall-clock time read in the PC's zone; the hour that the change from
// summer time repeats is taken as the C library's mktime takes it.
ZoneOfTime ZoneAt(const LocalTime& when);

}  // namespace platform
