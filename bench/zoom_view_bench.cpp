// One whole zoom view drawn from the installed region: the files read, the
// window computed, lines, coast, ocean, every detector and the labels; and
// the same view with 500 to 2,200 freeway segments in Fwy.utm.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fwymap/freeway/freeway.h"
#include "fwymap/freeway/zoom_view.h"
#include "fwymap/mouse/mouse.h"
#include "fwymap/region/road_lines.h"
#include "platform/pc/clock.h"
#include "platform/pc/memory_backend.h"
#include "platform/pc/pc.h"
#include "platform/pc/pcbios.h"

namespace {

namespace fs = std::filesystem;

// The lines of a file, each without its CR (and the LF after it).
std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\r', at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 1;
    if (at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return lines;
}

// A copy of data/ whose Fwy.utm holds its first `segments` groups (the
// file's groups over again where it holds fewer); removed at the end.
class Region {
 public:
  explicit Region(int segments) {
    std::string pattern = (fs::temp_directory_path() / "pelorix-zoom-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    const fs::path data = fs::path(PELORIX_SOURCE_DIR) / "data";
    for (const fs::directory_entry& entry : fs::directory_iterator(data))
      if (entry.is_regular_file()) fs::copy_file(entry.path(), dir_ / entry.path().filename());
    std::vector<std::string> lines = Lines(data / "Fwy.utm");
    size_t groups = 0;
    while (4 * groups + 3 < lines.size() && lines[4 * groups].rfind("END", 0) != 0) ++groups;
    std::ofstream out(dir_ / "Fwy.utm", std::ios::binary | std::ios::trunc);
    for (int g = 0; groups > 0 && g < segments; ++g)
      for (int i = 0; i < 4; ++i) out << lines[4 * (g % groups) + i] << "\r\n";
    out << "END\r\n";
  }
  ~Region() {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

// Zoom views picked on the area map at pixel column x, row y, from the files in `dir`.
void ZoomViews(benchmark::State& state, const fs::path& dir, int x, int y) {
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  platform::FakeClock clock({1995, 12, 21, 5, 10, 20, 0, 0});
  platform::MemoryBackend backend(clock);
  platform::Pc pc(clock, backend);
  platform::PcBios bios(pc);
  mouse::MouseState mouse{bios};
  freeway::MapState map;
  freeway::ChooseGraphicsMode(pc, map);
  std::string problems = freeway::ReadCoastTable(map) + freeway::ReadAreaExtent(map) +
                         freeway::ReadDetectorTable(map);
  if (!problems.empty()) state.SkipWithError(problems.c_str());
  // Every detector with a class, so every one inside the window is drawn.
  for (int j = 0; j < static_cast<int>(map.DetectorCount); ++j)
    map.StatusText += static_cast<char>('0' + j % 4);
  for (auto _ : state) {
    map.MapWindow = map.AreaExtent;
    std::string report = freeway::DrawZoomViewAt(pc, map, mouse, x, y);
    if (!report.empty()) state.SkipWithError(report.c_str());
    benchmark::DoNotOptimize(pc.screen().state().pixels[1000]);
  }
  fs::current_path(old);
}

void BM_ZoomView(benchmark::State& state) {
  ZoomViews(state, fs::path(PELORIX_SOURCE_DIR) / "data", static_cast<int>(state.range(0)),
            static_cast<int>(state.range(1)));
}
// At the coast of the bay (ocean fill), in the middle, and the four corners.
BENCHMARK(BM_ZoomView)
    ->Args({200, 240})
    ->Args({320, 240})
    ->Args({0, 0})
    ->Args({639, 0})
    ->Args({0, 479})
    ->Args({639, 479})
    ->Unit(benchmark::kMicrosecond);

// The pick in the middle with the freeway table cut or grown to a size.
void BM_ZoomViewSegments(benchmark::State& state) {
  Region region(static_cast<int>(state.range(0)));
  if (region.dir().empty()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  ZoomViews(state, region.dir(), 320, 240);
}
BENCHMARK(BM_ZoomViewSegments)->ArgName("segments")->Arg(500)->Arg(1000)->Arg(2200)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// Of the zoom view: the installed Fwy.utm read into the segment table alone.
void BM_ReadFreewaySegments(benchmark::State& state) {
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(PELORIX_SOURCE_DIR) / "data");
  freeway::SegmentTable table;
  for (auto _ : state) {
    std::string problem = freeway::ReadFreewaySegments(table);
    if (!problem.empty()) state.SkipWithError(problem.c_str());
    benchmark::DoNotOptimize(table.SegmentCount);
  }
  std::filesystem::current_path(old);
}
BENCHMARK(BM_ReadFreewaySegments)->Unit(benchmark::kMicrosecond);

}  // namespace
