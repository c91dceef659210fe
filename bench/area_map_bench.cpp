// The whole area map from the installed region: strips, date line, coast,
// ocean, legend and time line, then tables of 250 to 2,000 detectors; beside
// it the cost of clearing the frame, the yardstick it is measured against.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fwymap/freeway/freeway.h"
#include "platform/pc/clock.h"
#include "platform/pc/memory_backend.h"
#include "platform/pc/pc.h"

namespace {

struct Station {
  Station() : backend(clock), pc(clock, backend) {}
  platform::FakeClock clock{{2026, 12, 17, 5, 10, 20, 0, 0}};
  platform::MemoryBackend backend;
  platform::Pc pc;
  std::unique_ptr<freeway::MapState> map = std::make_unique<freeway::MapState>();
  std::string date_line;
};

// Reads the region from data/ and keeps the first `detectors` of its table
// (the table over again where it holds fewer), every one with a state, so
// that every one of them is drawn.
std::string Load(Station& station, int detectors) {
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(PELORIX_SOURCE_DIR) / "data");
  freeway::MapState& map = *station.map;
  freeway::ChooseGraphicsMode(station.pc, map);
  std::string problems = freeway::ReadCoastTable(map) + freeway::ReadAreaExtent(map) +
                         freeway::ReadDetectorTable(map);
  std::filesystem::current_path(old);
  const int read = static_cast<int>(map.DetectorCount);
  if (read < 1) return problems + " no detectors";
  for (int j = read + 1; j <= detectors; ++j) {
    map.DetectorX[j] = map.DetectorX[j - read];
    map.DetectorY[j] = map.DetectorY[j - read];
  }
  map.DetectorCount = static_cast<float>(detectors);
  map.StatusText.clear();
  for (int j = 0; j < detectors; ++j) map.StatusText += static_cast<char>('0' + j % 4);
  station.date_line = freeway::MakeDateLine(station.clock.Now());
  return problems;
}

void ReportMemory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["max_rss_kB"] = static_cast<double>(usage.ru_maxrss);
}

void BM_ClearFrame(benchmark::State& state) {
  Station station;
  station.pc.screen().SetMode(platform::VideoMode::kVga640x480);
  for (auto _ : state) {
    station.pc.screen().Clear();
    benchmark::DoNotOptimize(station.pc.screen().state().pixels[1000]);
  }
}
BENCHMARK(BM_ClearFrame)->Unit(benchmark::kMicrosecond);

// "what" 1 draws the map, 2 plots the detectors, 3 both; with 4 the map is
// drawn as a redraw is, over the picture the last drawing kept (the strips
// still read and compared).
void BM_AreaMap(benchmark::State& state) {
  Station station;
  if (std::string problems = Load(station, static_cast<int>(state.range(1))); !problems.empty()) {
    state.SkipWithError(problems.c_str());
    return;
  }
  const bool draw = state.range(0) & 1, plot = state.range(0) & 2, redraw = state.range(0) & 4;
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(PELORIX_SOURCE_DIR) / "data");
  freeway::MapState& map = *station.map;
  freeway::KeptAreaMap kept;
  if (!draw || redraw) freeway::DrawAreaMap(station.pc, map, station.date_line, kept);
  for (auto _ : state) {
    if (draw) {
      std::string problem = redraw ? freeway::DrawAreaMap(station.pc, map, station.date_line, kept)
                                   : freeway::DrawAreaMap(station.pc, map, station.date_line);
      if (!problem.empty()) state.SkipWithError(problem.c_str());
    }
    if (plot) freeway::PlotDetectors(station.pc, map);
    benchmark::DoNotOptimize(station.pc.screen().state().pixels[1000]);
  }
  std::filesystem::current_path(old);
  ReportMemory(state);
}
BENCHMARK(BM_AreaMap)
    ->ArgNames({"what", "detectors"})
    ->Args({1, 2000})
    ->Args({5, 2000})
    ->Args({7, 2000})
    ->ArgsProduct({{2, 3}, {250, 500, 1000, 2000}})
    ->Unit(benchmark::kMicrosecond);

// The first drawing of a visit, as the station does it: the screen left
// for the menu's text mode, then the map drawn with the map's own kept
// picture and the detectors plotted. "kept" 1: the last visit found the
// same files (the usual visit); 0: nothing kept (the run's first visit).
void BM_FirstDrawing(benchmark::State& state) {
  Station station;
  if (std::string problems = Load(station, static_cast<int>(state.range(1))); !problems.empty()) {
    state.SkipWithError(problems.c_str());
    return;
  }
  const bool keep = state.range(0) != 0;
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(PELORIX_SOURCE_DIR) / "data");
  freeway::MapState& map = *station.map;
  freeway::DrawAreaMap(station.pc, map, station.date_line, map.KeptMap);
  for (auto _ : state) {
    state.PauseTiming();
    station.pc.screen().SetMode(platform::VideoMode::kText80);
    if (!keep) map.KeptMap = freeway::KeptAreaMap{};
    state.ResumeTiming();
    std::string problem = freeway::DrawAreaMap(station.pc, map, station.date_line, map.KeptMap);
    if (!problem.empty()) state.SkipWithError(problem.c_str());
    freeway::PlotDetectors(station.pc, map);
    benchmark::DoNotOptimize(station.pc.screen().state().pixels[1000]);
  }
  std::filesystem::current_path(old);
  ReportMemory(state);
}
BENCHMARK(BM_FirstDrawing)->ArgNames({"kept", "detectors"})->Args({1, 2000})->Args({0, 2000})->Unit(benchmark::kMicrosecond);

}  // namespace
