// The zoom view's parts: the window arithmetic, the drawing and the wait,
// so that tests and the screenshot tool can run each on its own.
#pragma once
#include <cstdint>
#include <string>

#include "fwymap/freeway/freeway_lines.h"
#include "fwymap/mouse/mouse.h"
#include "fwymap/region/map_state.h"
#include "platform/pc/pc.h"

namespace freeway {

// The 100 x 100 pixel box around the picked point, in pixels of the
// 640 x 480 layout counted from the left and from the bottom edge.
struct ZoomBox {
  float X1 = 0;
  float X2 = 0;
  float Y1 = 0;
  float Y2 = 0;
};
ZoomBox ComputeZoomBox(const ZoomPoint& point);

struct ZoomWindow {
  ZoomBox Box;
  WorldWindow Untrimmed;  // the box in world units of the window on entry
  WorldWindow Trimmed;    // right and top edges moved onto the detectors
};
// From map.Zoom, map.MapWindow (the window on entry), the screen size and
// the detector table. An edge that no detector moves keeps its untrimmed
// place, so the window always has a width and a height.
ZoomWindow ComputeZoomWindow(const MapState& map);

// Loading to the legend: reads the files, sets map.MapWindow to the zoom
// window and draws the view. `table` is filled from "Fwy.utm". Returns what
// went wrong with the files ("" when nothing did); the view is drawn anyway.
std::string DrawZoomView(platform::Pc& pc, MapState& map, mouse::MouseState& mouse,
                         SegmentTable& table);
// The prompt of the exit wait (and the pointer, in mouse operation).
void PromptZoomExit(platform::Pc& pc, const MapState& map, mouse::MouseState& mouse);
// Until the right button (mouse operation) or Esc (keyboard operation), or
// until the window is closed.
void WaitForZoomExit(platform::Pc& pc, const MapState& map, mouse::MouseState& mouse);

// For pictures: the view that a pick at pixel column `pixel_x`, row
// `pixel_y` of the area map opens, drawn with its prompt and left on the
// screen. map.MapWindow must hold the area map's window.
std::string DrawZoomViewAt(platform::Pc& pc, MapState& map, mouse::MouseState& mouse,
                           int pixel_x, int pixel_y);
// The same for a left-button pick (mouse operation), on a mouse driver of its own.
std::string DrawMouseZoomView(platform::Pc& pc, MapState& map, int pixel_x, int pixel_y);

}  // namespace freeway
