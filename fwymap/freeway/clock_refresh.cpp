// The clock refresh: the one timed event of the map screens.
#include <cstdio>

#include "fwymap/freeway/freeway.h"

namespace freeway {

void ClockTick(platform::Pc& pc) {
  // HH:MM of the time of day; the seconds are cut off, never rounded up
  // into the next minute.
  platform::LocalTime now = pc.clock().Now();
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", now.hour % 100, now.minute % 100);
  pc.screen().Locate(5, 69);
  pc.screen().WriteLine(text);
}

void CheckEvents(platform::Pc& pc) {
  if (pc.timer().TakeDue()) ClockTick(pc);
}

}  // namespace freeway
