// The lines and filled discs of the area map and of one zoom view, drawn
// side by side by the station's screen and by cairo (antialiasing off) into
// an image of the same size, both from a blank picture each time. The
// station's side is its own drawing code (coast lines, freeway segments,
// PlotDetectors, legend discs); cairo gets the same points mapped by the
// same formulas, each colour's lines in one path and each colour's discs in
// one fill, the quickest way it offers. The flood fill of the ocean has no
// counterpart in cairo and is left out of both. `lit` counts the pixels
// that are not black at the end, to show that both drew alike.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fwymap/freeway/freeway.h"
#include "fwymap/freeway/freeway_lines.h"
#include "fwymap/freeway/zoom_view.h"
#include "platform/pc/clock.h"
#include "platform/pc/memory_backend.h"
#include "platform/pc/pc.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kMarkRadius = 240;  // world units, as the detector marks
constexpr int kClassColours[] = {2, 14, 4, 13};
constexpr int kCoastColour = 2;
constexpr double kTwoPi = 6.283185307179586;

// What both sides draw, in world units of a window, and the pixel mapping of
// the screen model for that window.
struct Drawing {
  freeway::WorldWindow window;
  struct Segment {
    double x1, y1, x2, y2;
    int colour;
  };
  std::vector<Segment> lines;
  struct Disc {
    double x, y, radius;  // radius in world units along x
    int colour;
  };
  std::vector<Disc> discs;  // in drawing order
  double PixelX(double x) const { return (x - window.XMin) * (kWidth - 1) / (window.XMax - window.XMin); }
  double PixelY(double y) const { return (window.YMax - y) * (kHeight - 1) / (window.YMax - window.YMin); }
};

struct Station {
  Station() : backend(clock), pc(clock, backend) {}
  platform::FakeClock clock{{2026, 12, 17, 5, 10, 20, 0, 0}};
  platform::MemoryBackend backend;
  platform::Pc pc;
  std::unique_ptr<freeway::MapState> map = std::make_unique<freeway::MapState>();
  freeway::SegmentTable segments;
  std::string problems;
};

// The installed region with a state for every detector, as the area map bench has it.
Station& Region() {
  static Station* station = [] {
    auto* s = new Station;
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(PELORIX_SOURCE_DIR) / "data");
    freeway::MapState& map = *s->map;
    freeway::ChooseGraphicsMode(s->pc, map);
    s->problems = freeway::ReadCoastTable(map) + freeway::ReadAreaExtent(map) +
                  freeway::ReadDetectorTable(map) + freeway::ReadFreewaySegments(s->segments);
    std::filesystem::current_path(old);
    const int read = static_cast<int>(map.DetectorCount);
    if (read < 1) s->problems += " no detectors";
    for (int j = read + 1; read > 0 && j <= freeway::kDetectorCapacity; ++j) {
      map.DetectorX[j] = map.DetectorX[j - read];
      map.DetectorY[j] = map.DetectorY[j - read];
    }
    map.DetectorCount = freeway::kDetectorCapacity;
    for (int j = 0; j < freeway::kDetectorCapacity; ++j) map.StatusText += static_cast<char>('0' + j % 4);
    map.MapWindow = map.AreaExtent;
    return s;
  }();
  return *station;
}

void AddCoast(const freeway::MapState& map, Drawing& drawing) {
  const int last = std::min(static_cast<int>(map.CoastCount) - 1, freeway::kCoastCapacity);
  for (int j = 1; j + 1 <= last; j += 2)
    drawing.lines.push_back({map.CoastX[j], static_cast<double>(map.CoastY[j]), map.CoastX[j + 1],
                             static_cast<double>(map.CoastY[j + 1]), kCoastColour});
}

// The marks by class, higher classes over lower ones, as PlotDetectors draws them.
void AddMarks(const freeway::MapState& map, Drawing& drawing) {
  const freeway::WorldWindow& w = map.MapWindow;
  const int count = std::min(static_cast<int>(map.DetectorCount), static_cast<int>(map.StatusText.size()));
  for (int k = 0; k < 4; ++k)
    for (int j = 1; j <= count; ++j) {
      double x = map.DetectorX[j], y = map.DetectorY[j];
      if (map.StatusText[j - 1] != '0' + k || x < w.XMin || x > w.XMax || y < w.YMin || y > w.YMax) continue;
      drawing.discs.push_back({x, y, kMarkRadius, kClassColours[k]});
    }
}

// The legend discs of a layout, in the pixel window: radius 2 pixels.
void AddLegend(const Drawing& in_pixels_of, Drawing& drawing, double x, const double (&ys)[4]) {
  const freeway::WorldWindow& w = in_pixels_of.window;
  for (int i = 0; i < 4; ++i) {
    // The pixel window's point, taken to the drawing's own window.
    double wx = w.XMin + x / kWidth * (w.XMax - w.XMin), wy = w.YMin + ys[i] / kHeight * (w.YMax - w.YMin);
    drawing.discs.push_back({wx, wy, 2.0 / kWidth * (w.XMax - w.XMin), kClassColours[i]});
  }
}

Drawing AreaMapDrawing(const Station& s) {
  Drawing d;
  d.window = s.map->AreaExtent;
  AddCoast(*s.map, d);
  AddLegend(d, d, 40, {152, 136, 120, 104});
  AddMarks(*s.map, d);
  return d;
}

// The zoom view a pick at the middle of the area map opens.
Drawing ZoomDrawing(Station& s, freeway::WorldWindow& zoom) {
  freeway::MapState& map = *s.map;
  map.MapWindow = map.AreaExtent;
  map.Zoom.PixelX = 320;
  map.Zoom.PixelY = 240;
  zoom = freeway::ComputeZoomWindow(map).Trimmed;
  Drawing d;
  d.window = zoom;
  const double frame[4][4] = {{zoom.XMin, zoom.YMin, zoom.XMax, zoom.YMin},
                              {zoom.XMax, zoom.YMin, zoom.XMax, zoom.YMax},
                              {zoom.XMax, zoom.YMax, zoom.XMin, zoom.YMax},
                              {zoom.XMin, zoom.YMax, zoom.XMin, zoom.YMin}};
  for (const auto& f : frame) d.lines.push_back({f[0], f[1], f[2], f[3], 2});
  for (int j = 1; j <= s.segments.SegmentCount; ++j) {
    const freeway::FreewaySegment& seg = s.segments.FreewaySegments[j];
    d.lines.push_back({seg.X1, seg.Y1, static_cast<double>(seg.X2), static_cast<double>(seg.Y2),
                       freeway::kSegmentColour});
  }
  AddCoast(map, d);
  map.MapWindow = zoom;
  AddMarks(map, d);
  map.MapWindow = map.AreaExtent;
  // The legend box (542, 28)-(640, 116) in pixels, and its discs at x = 552.
  auto wx = [&](double px) { return zoom.XMin + px / kWidth * (zoom.XMax - zoom.XMin); };
  auto wy = [&](double py) { return zoom.YMin + py / kHeight * (zoom.YMax - zoom.YMin); };
  const double box[4][4] = {{542, 28, 640, 28}, {640, 28, 640, 116}, {640, 116, 542, 116}, {542, 116, 542, 28}};
  for (const auto& b : box) d.lines.push_back({wx(b[0]), wy(b[1]), wx(b[2]), wy(b[3]), 14});
  AddLegend(d, d, 552, {104, 88, 72, 56});
  return d;
}

int64_t LitScreenPixels(const platform::Screen& screen) {
  int64_t lit = 0;
  for (int i = 0; i < kWidth * kHeight; ++i) lit += screen.state().pixels[i] != 0;
  return lit;
}

// cairo: one path per colour of lines, stroked; one path per run of discs
// of a colour, filled.
void DrawWithCairo(cairo_t* cr, const Drawing& d) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  auto colour = [&](int index) {
    uint32_t rgb = platform::PaletteRgb(platform::VideoMode::kVga640x480, index);
    cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
  };
  // Pixel centres lie at half-pixel places in cairo's device space.
  size_t i = 0;
  while (i < d.lines.size()) {
    const int c = d.lines[i].colour;
    for (; i < d.lines.size() && d.lines[i].colour == c; ++i) {
      const Drawing::Segment& l = d.lines[i];
      cairo_move_to(cr, d.PixelX(l.x1) + 0.5, d.PixelY(l.y1) + 0.5);
      cairo_line_to(cr, d.PixelX(l.x2) + 0.5, d.PixelY(l.y2) + 0.5);
    }
    colour(c);
    cairo_stroke(cr);
  }
  const double scale = kWidth / (d.window.XMax - d.window.XMin);
  i = 0;
  while (i < d.discs.size()) {
    const int c = d.discs[i].colour;
    for (; i < d.discs.size() && d.discs[i].colour == c; ++i) {
      const Drawing::Disc& disc = d.discs[i];
      const double x = std::nearbyint(d.PixelX(disc.x)) + 0.5, y = std::nearbyint(d.PixelY(disc.y)) + 0.5;
      // The screen's disc reaches half a pixel past its radius.
      const double r = disc.radius * scale + 0.5;
      cairo_new_sub_path(cr);
      cairo_arc(cr, x, y, r, 0, kTwoPi);
    }
    colour(c);
    cairo_fill(cr);
  }
}

struct CairoImage {
  CairoImage() {
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
  }
  ~CairoImage() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  CairoImage(const CairoImage&) = delete;
  CairoImage& operator=(const CairoImage&) = delete;
  int64_t Lit() {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int64_t lit = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, data + y * stride + 4 * x, 4);
        lit += (pixel & 0xFFFFFF) != 0;
      }
    return lit;
  }
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
};

// The area map's coast, legend discs and 2,000 detector marks.
void BM_AreaMapLinesAndDiscs_Screen(benchmark::State& state) {
  Station& s = Region();
  if (!s.problems.empty()) return state.SkipWithError(s.problems.c_str());
  freeway::MapState& map = *s.map;
  platform::Screen& screen = s.pc.screen();
  const Drawing d = AreaMapDrawing(s);
  for (auto _ : state) {
    screen.SetMode(platform::VideoMode::kVga640x480);
    screen.SetWindow(map.MapWindow.XMin, map.MapWindow.YMin, map.MapWindow.XMax, map.MapWindow.YMax);
    for (const Drawing::Segment& l : d.lines) screen.Line(l.x1, l.y1, l.x2, l.y2, l.colour);
    screen.SetPixelWindow();
    for (int i = 0; i < 4; ++i) {
      const double y = 152 - 16 * i;
      screen.Circle(40, y, 2, kClassColours[i]);
      screen.Fill(40, y, kClassColours[i], kClassColours[i]);
    }
    freeway::PlotDetectors(s.pc, map);
    benchmark::DoNotOptimize(screen.state().pixels[1000]);
  }
  state.counters["lit"] = static_cast<double>(LitScreenPixels(screen));
  state.counters["discs"] = static_cast<double>(d.discs.size());
}
BENCHMARK(BM_AreaMapLinesAndDiscs_Screen)->Unit(benchmark::kMicrosecond);

void BM_AreaMapLinesAndDiscs_Cairo(benchmark::State& state) {
  Station& s = Region();
  if (!s.problems.empty()) return state.SkipWithError(s.problems.c_str());
  const Drawing d = AreaMapDrawing(s);
  CairoImage image;
  for (auto _ : state) {
    DrawWithCairo(image.cr, d);
    cairo_surface_flush(image.surface);
  }
  state.counters["lit"] = static_cast<double>(image.Lit());
  state.counters["discs"] = static_cast<double>(d.discs.size());
}
BENCHMARK(BM_AreaMapLinesAndDiscs_Cairo)->Unit(benchmark::kMicrosecond);

// The zoom view of a pick at the middle of the map: frame, freeway
// segments, coast, detector marks, legend box and discs.
void BM_ZoomLinesAndDiscs_Screen(benchmark::State& state) {
  Station& s = Region();
  if (!s.problems.empty()) return state.SkipWithError(s.problems.c_str());
  freeway::MapState& map = *s.map;
  platform::Screen& screen = s.pc.screen();
  freeway::WorldWindow zoom;
  const Drawing d = ZoomDrawing(s, zoom);
  for (auto _ : state) {
    screen.SetMode(platform::VideoMode::kVga640x480);
    screen.SetWindow(zoom.XMin, zoom.YMin, zoom.XMax, zoom.YMax);
    screen.Rectangle(zoom.XMin, zoom.YMin, zoom.XMax, zoom.YMax, 2);
    freeway::DrawFreewaySegments(s.pc, s.segments);
    const int last = std::min(static_cast<int>(map.CoastCount) - 1, freeway::kCoastCapacity);
    for (int j = 1; j + 1 <= last; j += 2)
      screen.Line(map.CoastX[j], map.CoastY[j], map.CoastX[j + 1], map.CoastY[j + 1], kCoastColour);
    map.MapWindow = zoom;
    freeway::PlotDetectors(s.pc, map);
    map.MapWindow = map.AreaExtent;
    screen.SetPixelWindow();
    screen.Rectangle(542, 28, 640, 116, 14);
    for (int i = 0; i < 4; ++i) {
      const double y = 104 - 16 * i;
      screen.Circle(552, y, 2, kClassColours[i]);
      screen.Fill(552, y, kClassColours[i], kClassColours[i]);
    }
    benchmark::DoNotOptimize(screen.state().pixels[1000]);
  }
  state.counters["lit"] = static_cast<double>(LitScreenPixels(screen));
  state.counters["discs"] = static_cast<double>(d.discs.size());
}
BENCHMARK(BM_ZoomLinesAndDiscs_Screen)->Unit(benchmark::kMicrosecond);

void BM_ZoomLinesAndDiscs_Cairo(benchmark::State& state) {
  Station& s = Region();
  if (!s.problems.empty()) return state.SkipWithError(s.problems.c_str());
  freeway::WorldWindow zoom;
  const Drawing d = ZoomDrawing(s, zoom);
  CairoImage image;
  for (auto _ : state) {
    DrawWithCairo(image.cr, d);
    cairo_surface_flush(image.surface);
  }
  state.counters["lit"] = static_cast<double>(image.Lit());
  state.counters["discs"] = static_cast<double>(d.discs.size());
}
BENCHMARK(BM_ZoomLinesAndDiscs_Cairo)->Unit(benchmark::kMicrosecond);

// The yardstick: the frame cleared once, every pixel written once.
void BM_ClearFrame(benchmark::State& state) {
  platform::Screen screen;
  screen.SetMode(platform::VideoMode::kVga640x480);
  for (auto _ : state) {
    screen.Clear();
    benchmark::DoNotOptimize(screen.state().pixels[1000]);
  }
}
BENCHMARK(BM_ClearFrame)->Unit(benchmark::kMicrosecond);

void BM_ClearImage_Cairo(benchmark::State& state) {
  CairoImage image;
  for (auto _ : state) {
    cairo_set_source_rgb(image.cr, 0, 0, 0);
    cairo_paint(image.cr);
    cairo_surface_flush(image.surface);
  }
}
BENCHMARK(BM_ClearImage_Cairo)->Unit(benchmark::kMicrosecond);

}  // namespace
