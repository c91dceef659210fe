/*
 * Reads the host's local time and steady clock, and finds the zone in force at a given local time
 * by a round trip through mktime and localtime_r.
 */
#include "platform/host/system_clock.h"

#include <sys/time.h>

#include <ctime>

#include "platform/host/zone.h"

namespace platform {

LocalTime SystemClock::Now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  time_t seconds = tv.tv_sec;
  tm parts{};
  localtime_r(&seconds, &parts);
  // Cut, not rounded: 987654 microseconds give 98, so the hundredths stay within 0 to 99.
  return FromParts(parts, static_cast<int>(tv.tv_usec / 10000));
}

double SystemClock::SteadySeconds() {
  // CLOCK_MONOTONIC, which libfaketime speeds up together with the time of day.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void SystemClock::SleepMs(int duration_ms) {
  if (duration_ms <= 0) return;
  timespec ts{duration_ms / 1000, (duration_ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

ZoneOfTime ZoneAt(const LocalTime& when) {
  tm parts = PartsOf(when);
  // Lets mktime find out whether summer time applies; the 0 from PartsOf would claim standard time
  // and put a summer noon an hour off.
  parts.tm_isdst = -1;
  ZoneOfTime zone;
  std::time_t moment = std::mktime(&parts);
  if (moment == static_cast<std::time_t>(-1)) return zone;
  tm local{};
  if (localtime_r(&moment, &local) == nullptr) return zone;
  zone.Known = true;
  zone.Abbreviation = local.tm_zone != nullptr ? local.tm_zone : "";
  zone.OffsetSeconds = static_cast<int>(local.tm_gmtoff);
  zone.EpochSeconds = static_cast<long long>(moment);
  return zone;
}

}  // namespace platform
