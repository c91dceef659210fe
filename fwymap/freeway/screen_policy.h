// How the station's screens treat the person in front of them: a desk,
// where somebody answers every prompt, or a wall display (kiosk = on),
// where nobody does and no stray press may take the map away. Chosen once
// from the settings; the screens ask it and never look at the settings'
// kiosk flag themselves.
#pragma once

#include "fwymap/region/station_options.h"

namespace freeway {

struct ScreenPolicy {
  // A single Esc is a stray press and ignored (else it leaves the map, or refreshes it in mouse operation).
  bool stray_escape_ignored = false;
  // In mouse operation the right button alone leaves the map.
  bool right_button_leaves = true;
  // Esc, or the right button, held this long leaves the map (0: no hold counts).
  double leave_hold_seconds = 0;
  // The refresh by itself retries a fetch cut short with Esc ("Bail Out").
  bool retries_bail_out = false;
  // The map says how old its data is, and the failure prompt when the next try comes.
  bool says_data_age = false;
  // The zoom view goes back to the area map after this long without input (0: never).
  double zoom_idle_seconds = 0;
  // Every other screen that waits for a person (the menu, the notices, a
  // file problem) goes back to the area map after this long without input (0: never).
  double wait_idle_seconds = 0;
  // The program opens on the area map, the menu behind it.
  bool opens_on_map = false;
  // "Current Time" turns on the minute, also while a fetch runs, and the
  // date line with it at midnight; else the clock ticks every 60 seconds
  // from when the map armed it, and the date is the day the map opened.
  bool clock_on_minute = false;
  // A file of the map that cannot be used is said on the map, or on the
  // text screen, and tried again; else it waits for a key, then the menu.
  bool retries_file_problems = false;
  // The whole display, and a window close request counts as a stray press.
  bool wall_display = false;
};

// The policy of a station with these settings.
const ScreenPolicy& PolicyOf(const StationOptions& options);

}  // namespace freeway
