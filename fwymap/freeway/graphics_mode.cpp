// The best graphics mode the display offers, in the order 12, 9, 1.
#include "fwymap/freeway/graphics_mode.h"

#include "fwymap/freeway/freeway.h"

namespace freeway {

namespace {

// Picks the first video mode in the table that the display accepts and records its number and
// pixel size in the map state. VideoModeOf searches the same table to turn a recorded number back
// into a video mode.
struct ModeChoice {
  int16_t graphics_mode;
  platform::VideoMode video_mode;
  int16_t width;
  int16_t height;
};

// The order is the preference, since ChooseGraphicsMode stops at the first mode that SetMode
// accepts.
constexpr ModeChoice kModes[] = {
    {12, platform::VideoMode::kVga640x480, 640, 480},
    {9, platform::VideoMode::kEga640x350, 640, 350},
    {1, platform::VideoMode::kCga320, 320, 200},
};

}  // namespace

std::optional<platform::VideoMode> VideoModeOf(int16_t graphics_mode) {
  for (const ModeChoice& mode : kModes)
    if (mode.graphics_mode == graphics_mode) return mode.video_mode;
  return std::nullopt;
}

void ChooseGraphicsMode(platform::Pc& pc, MapState& map) {
  for (const ModeChoice& mode : kModes) {
    if (pc.screen().SetMode(mode.video_mode)) {
      map.GraphicsMode = mode.graphics_mode;
      map.ScreenWidth = mode.width;
      map.ScreenHeight = mode.height;
      return;
    }
  }
  pc.screen().Write("No graphics mode found");
  // 0 matches no table entry, so VideoModeOf returns nothing for it.
  map.GraphicsMode = 0;
}

}  // namespace freeway
