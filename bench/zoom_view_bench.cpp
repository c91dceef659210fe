// One whole zoom view drawn from the installed region: the files read, the
// window computed, lines, coast, ocean, every detector and the labels.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "fwymap/freeway/freeway.h"
#include "fwymap/freeway/zoom_view.h"
#include "fwymap/mouse.h"
#include "platform/clock.h"
#include "platform/memory_backend.h"
#include "platform/pc.h"
#include "platform/pcbios.h"

namespace {

// A pick on the area map at pixel column x, row y; arg 2 is 1 for the mouse.
void BM_ZoomView(benchmark::State& state) {
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(PELORIX_SOURCE_DIR) / "data");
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
  const int x = static_cast<int>(state.range(0)), y = static_cast<int>(state.range(1));
  for (auto _ : state) {
    map.MapWindow = map.AreaExtent;
    std::string report = freeway::DrawZoomViewAt(pc, map, mouse, x, y);
    if (!report.empty()) state.SkipWithError(report.c_str());
    benchmark::DoNotOptimize(pc.screen().state().pixels[1000]);
  }
  std::filesystem::current_path(old);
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

}  // namespace
