// The clock refresh: the one timed event of the map screens.
#include <cstdio>
#include <string>

#include "fwymap/freeway/freeway.h"

namespace freeway {

namespace {

// The program's own period, and how often a clock kept on the minute looks.
constexpr double kClockRefreshSeconds = 60;
constexpr double kClockLookSeconds = 1;

}  // namespace

std::string HourMinuteText(platform::Pc& pc) {
  // The seconds are cut off, never rounded up into the next minute.
  platform::LocalTime now = pc.clock().Now();
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", now.hour % 100, now.minute % 100);
  return text;
}

void ClockTick(platform::Pc& pc) {
  pc.screen().Locate(5, 69);
  pc.screen().WriteLine(HourMinuteText(pc));
}

void CheckEvents(platform::Pc& pc) {
  if (pc.timer().TakeDue()) ClockTick(pc);
}

void ArmClockRefresh(platform::Pc& pc, const ScreenPolicy& policy) {
  pc.timer().Arm(policy.clock_on_minute ? kClockLookSeconds : kClockRefreshSeconds);
}

}  // namespace freeway
