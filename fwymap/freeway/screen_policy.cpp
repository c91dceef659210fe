#include "fwymap/freeway/screen_policy.h"

namespace freeway {

namespace {

// A desk station: every prompt waits for its person, as it always has.
constexpr ScreenPolicy kAttended{};

// A wall display: nobody at hand, so nothing waits for anybody; the
// deliberate way out is a hold of some seconds.
constexpr ScreenPolicy kWallDisplay{
    .stray_escape_ignored = true,
    .right_button_leaves = false,
    .leave_hold_seconds = 3,
    .retries_bail_out = true,
    .says_data_age = true,
    .zoom_idle_seconds = 60,
    .wait_idle_seconds = 5 * 60,
    .opens_on_map = true,
    .clock_on_minute = true,
    .retries_file_problems = true,
    .wall_display = true,
};

}  // namespace

const ScreenPolicy& PolicyOf(const StationOptions& options) {
  return options.Kiosk ? kWallDisplay : kAttended;
}

}  // namespace freeway
