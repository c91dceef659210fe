// The zoom view: an enlarged part of the region around a point picked on
// the area map, until the user asks for the area map again.
#include "fwymap/freeway/zoom_view.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fwymap/freeway/freeway.h"
#include "fwymap/freeway/graphics_mode.h"
#include "shared/decimal.h"

namespace freeway {

namespace {

// The layout is made for 640 x 480.
constexpr float kLayoutWidth = 640;
constexpr float kLayoutHeight = 480;
constexpr float kHalfBox = 50;
constexpr float kBox = 100;

constexpr int kEscape = 27;

constexpr int kFrameColour = 2;
constexpr int kCoastColour = 2;
constexpr int kOceanColour = 1;
constexpr int kLegendBoxColour = 14;
constexpr uint8_t kUpArrow = 24;

struct LegendDisc {  // class 0 to 3 in turn
  float y;
};
constexpr float kLegendDiscX = 552;
constexpr float kLegendDiscRadius = 2;
constexpr LegendDisc kLegendDiscs[] = {{104}, {88}, {72}, {56}};
constexpr const char* kLegendTexts[] = {"   >35 MPH ", "   (20-35) ", "   <20 MPH ",
                                        "   Possible", "   Incident"};
constexpr int kLegendFirstRow = 24;
constexpr int kLegendColumn = 69;

void Print(platform::Pc& pc, int row, int column, std::string_view text) {
  pc.screen().Locate(row, column);
  pc.screen().WriteLine(text);
}

void SetZoomWindow(platform::Pc& pc, const WorldWindow& w) {
  pc.screen().SetWindow(w.XMin, w.YMin, w.XMax, w.YMax);
}

void SetScreenPixelWindow(platform::Pc& pc, const MapState& map) {
  pc.screen().SetWindow(0, 0, map.ScreenWidth, map.ScreenHeight);
}

// Draws the coast pieces; true when one lies east and north of the window's
// lower-left corner, so that the ocean reaches that corner.
bool DrawCoast(platform::Pc& pc, const MapState& map) {
  bool coast_flag = false;
  const WorldWindow& w = map.MapWindow;
  const int last = std::min(static_cast<int>(map.CoastCount), kCoastCapacity + 1);
  for (int j = 1; j <= last - 1 && j + 1 <= kCoastCapacity; j += 2) {
    pc.screen().Line(map.CoastX[j], map.CoastY[j], map.CoastX[j + 1], map.CoastY[j + 1],
                     kCoastColour);
    if (map.CoastX[j] > w.XMin && map.CoastY[j] > w.YMin && map.CoastY[j + 1] > w.YMin &&
        map.CoastX[j + 1] > w.XMin)
      coast_flag = true;
  }
  return coast_flag;
}

void DrawLegend(platform::Pc& pc, const MapState& map) {
  SetScreenPixelWindow(pc, map);
  pc.screen().Rectangle(542, 28, 640, 116, kLegendBoxColour);
  for (int i = 0; i < 5; ++i) Print(pc, kLegendFirstRow + i, kLegendColumn, kLegendTexts[i]);
  for (int k = 0; k < 4; ++k) {
    const LegendDisc& disc = kLegendDiscs[k];
    if (map.Options.Marks == MarkStyle::kShapes) {
      DrawLegendShape(pc, kLegendDiscX, disc.y, kLegendDiscRadius, k);
      continue;
    }
    const int colour = ClassColour(map.Options.Marks, k);
    pc.screen().Circle(kLegendDiscX, disc.y, kLegendDiscRadius, colour);
    pc.screen().Fill(kLegendDiscX, disc.y, colour, colour);
  }
}

}  // namespace

ZoomBox ComputeZoomBox(const ZoomPoint& point) {
  ZoomBox box;
  const float yb = kLayoutHeight - point.PixelY;
  box.Y1 = yb - kHalfBox;
  if (box.Y1 <= 0) {
    box.Y1 = 0;
    box.Y2 = kBox;
  } else {
    box.Y2 = yb + kHalfBox;
  }
  if (box.Y2 >= kLayoutHeight) {
    box.Y2 = kLayoutHeight;
    box.Y1 = kLayoutHeight - kBox;
  }
  box.X1 = static_cast<float>(point.PixelX) - kHalfBox;
  if (box.X1 <= 0) {
    box.X1 = 0;
    box.X2 = kBox;
  } else {
    box.X2 = static_cast<float>(point.PixelX) + kHalfBox;
  }
  if (box.X2 >= kLayoutWidth) {
    box.X2 = kLayoutWidth;
    box.X1 = kLayoutWidth - kBox;
  }
  return box;
}

ZoomWindow ComputeZoomWindow(const MapState& map) {
  ZoomWindow zoom;
  zoom.Box = ComputeZoomBox(map.Zoom);
  const WorldWindow& w0 = map.MapWindow;
  const float dx0 = w0.XMax - w0.XMin;
  const float dy0 = w0.YMax - w0.YMin;
  const float width = map.ScreenWidth;
  const float height = map.ScreenHeight;
  WorldWindow& u = zoom.Untrimmed;
  u.XMin = w0.XMin + zoom.Box.X1 / width * dx0;
  u.XMax = w0.XMin + zoom.Box.X2 / width * dx0;
  u.YMin = w0.YMin + zoom.Box.Y1 / height * dy0;
  u.YMax = w0.YMin + zoom.Box.Y2 / height * dy0;

  // Right and top edges onto the easternmost and northernmost detectors of
  // the bands, each band on its own.
  float mx = u.XMin;
  int32_t my = shared::RoundToInt32(u.YMin);
  const int count = DetectorCount(map);
  for (int j = 1; j <= count; ++j) {
    if (map.DetectorX[j] <= u.XMax && map.DetectorX[j] >= mx) mx = map.DetectorX[j];
    if (map.DetectorY[j] <= u.YMax && map.DetectorY[j] >= my) my = map.DetectorY[j];
  }
  zoom.Trimmed = u;
  // With no detector to move an edge the window would have no width or
  // height (or a height turned round by the rounding): keep the box's edge.
  if (mx > u.XMin) zoom.Trimmed.XMax = mx;
  if (static_cast<float>(my) > u.YMin) zoom.Trimmed.YMax = static_cast<float>(my);
  return zoom;
}

std::string DrawZoomView(platform::Pc& pc, MapState& map, mouse::MouseState& mouse,
                         SegmentTable& table) {
  platform::Screen& screen = pc.screen();
  std::vector<std::string> problems;
  auto note = [&](std::string message) {
    if (!message.empty()) problems.push_back(std::move(message));
  };

  // Loading: the area map is still on the screen.
  note(ReadFreewaySegments(table));
  CheckEvents(pc);

  // Computing.
  screen.Clear();
  Print(pc, 15, 20, "PLEASE WAIT, CALCULATING NEW SCALES!");
  if (map.MousePresent != kFalse) mouse::HideMousePointer(mouse);
  CheckEvents(pc);
  map.MapWindow = ComputeZoomWindow(map).Trimmed;
  const WorldWindow& zoom = map.MapWindow;
  CheckEvents(pc);

  // Drawing.
  std::optional<platform::VideoMode> mode = VideoModeOf(map.GraphicsMode);
  if (!mode || !screen.SetMode(*mode)) screen.Clear();
  SetZoomWindow(pc, zoom);
  screen.Rectangle(zoom.XMin, zoom.YMin, zoom.XMax, zoom.YMax, kFrameColour);
  Print(pc, 2, 5, "N");
  Print(pc, 3, 5, std::string(1, static_cast<char>(kUpArrow)));
  Print(pc, 2, 40, "Brevanor Ostrel Freeway Status Map");
  Print(pc, 3, 55, MakeDateLine(pc.clock().Now()));
  Print(pc, 5, 55, "Current Time: ");
  ClockTick(pc);
  CheckEvents(pc);

  SetZoomWindow(pc, zoom);
  DrawFreewaySegments(pc, table, zoom);
  CheckEvents(pc);

  const bool coast_flag = DrawCoast(pc, map);
  CheckEvents(pc);

  if (coast_flag) {
    SetScreenPixelWindow(pc, map);
    screen.Fill(1, 1, kOceanColour, kCoastColour);
  }
  CheckEvents(pc);

  PlotDetectors(pc, map);
  CheckEvents(pc);

  note(PlaceLabels(pc, map.AreaExtent, zoom));
  CheckEvents(pc);

  Print(pc, 4, 55, "Last Update: " + map.LastUpdateText);
  ClockTick(pc);
  ArmClockRefresh(pc, PolicyOf(map.Options));
  CheckEvents(pc);

  DrawLegend(pc, map);
  CheckEvents(pc);

  std::string report;
  for (const std::string& problem : problems) report += (report.empty() ? "" : "; ") + problem;
  // Said on the top row, clear of the layout, so the view is not left unexplained.
  if (!report.empty()) Print(pc, 1, 2, report);
  return report;
}

void PromptZoomExit(platform::Pc& pc, const MapState& map, mouse::MouseState& mouse) {
  if (map.MousePresent != kFalse) {
    mouse::ShowMousePointer(mouse);
    Print(pc, 27, 2, "Press Right Mouse for area wide map");
  } else {
    Print(pc, 26, 2, "Esc to Exit to Area Map");
  }
}

void WaitForZoomExit(platform::Pc& pc, const MapState& map, mouse::MouseState& mouse) {
  // Where the policy says, the view goes back to the area map by itself
  // after a while without a move of the mouse, a button or (in keyboard
  // operation) a key.
  const double idle = PolicyOf(map.Options).zoom_idle_seconds;
  double last_input = pc.clock().SteadySeconds();
  auto idle_over = [&] { return idle > 0 && pc.clock().SteadySeconds() - last_input >= idle; };
  if (map.MousePresent != kFalse) {
    // The keyboard is not read: its keys stay queued for the area map.
    int16_t row = 0, column = 0, left_down = 0, right_down = 0;
    int last_row = -1, last_column = -1;  // none yet: the first look counts as a move
    for (;;) {
      CheckEvents(pc);
      mouse::QueryMouse(mouse, row, column, left_down, right_down);
      if (right_down != 0 || pc.backend().CloseRequested()) break;
      if (row != last_row || column != last_column || left_down != 0) {
        last_input = pc.clock().SteadySeconds();
        last_row = row;
        last_column = column;
      }
      if (idle_over()) return;
      pc.Yield();
    }
    // The press that ends the view is its own: the area map samples the
    // buttons as soon as it has drawn itself, and would take it again.
    while (right_down != 0 && !pc.backend().CloseRequested()) {
      pc.Yield();
      CheckEvents(pc);
      mouse::QueryMouse(mouse, row, column, left_down, right_down);
    }
    return;
  }
  int key_code = 0;
  while (key_code != kEscape && !pc.backend().CloseRequested()) {
    CheckEvents(pc);
    std::string key = pc.Inkey();
    if (!key.empty()) last_input = pc.clock().SteadySeconds();
    if (key.size() == 1) key_code = static_cast<uint8_t>(key[0]);
    if (key.size() == 2) key_code = static_cast<uint8_t>(key[1]);
    if (idle_over()) return;
  }
}

void ShowZoomView(platform::Pc& pc, MapState& map, mouse::MouseState& mouse) {
  SegmentTable table;
  DrawZoomView(pc, map, mouse, table);
  PromptZoomExit(pc, map, mouse);
  WaitForZoomExit(pc, map, mouse);
  pc.screen().SetMode(platform::VideoMode::kText80);
  map.FetchBeforeRedraw = kFalse;
  // The segment table goes with the call; the pointer is not hidden again.
}

std::string DrawZoomViewAt(platform::Pc& pc, MapState& map, mouse::MouseState& mouse,
                           int pixel_x, int pixel_y) {
  map.Zoom.PixelX = static_cast<int16_t>(pixel_x);
  map.Zoom.PixelY = static_cast<float>(pixel_y);
  SegmentTable table;
  std::string report = DrawZoomView(pc, map, mouse, table);
  PromptZoomExit(pc, map, mouse);
  return report;
}

std::string DrawMouseZoomView(platform::Pc& pc, MapState& map, int pixel_x, int pixel_y) {
  platform::PcBios bios(pc);
  mouse::MouseState mouse{bios};
  map.MousePresent = kTrue;
  return DrawZoomViewAt(pc, map, mouse, pixel_x, pixel_y);
}

}  // namespace freeway
