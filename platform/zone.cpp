/*
 * Has mktime turn the local time into a moment, then takes the zone's name and offset at that
 * moment from localtime_r; if either fails, Known stays false.
 */
#include "platform/zone.h"

#include <ctime>

namespace platform {

ZoneOfTime ZoneAt(const LocalTime& when) {
  std::tm tm{};
  tm.tm_year = when.year - 1900;
  tm.tm_mon = when.month - 1;
  tm.tm_mday = when.day;
  tm.tm_hour = when.hour;
  tm.tm_min = when.minute;
  tm.tm_sec = when.second;
  // Negative: mktime itself decides whether summer time applies.
  tm.tm_isdst = -1;
  ZoneOfTime zone;
  std::time_t moment = std::mktime(&tm);
  if (moment == static_cast<std::time_t>(-1)) return zone;
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr) return zone;
  zone.Known = true;
  zone.Abbreviation = local.tm_zone != nullptr ? local.tm_zone : "";
  zone.OffsetSeconds = static_cast<int>(local.tm_gmtoff);
  zone.EpochSeconds = static_cast<long long>(moment);
  return zone;
}

}  // namespace platform
