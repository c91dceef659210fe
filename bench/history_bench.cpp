// The history's figures: a fetch added with a year of fetches kept (2,000
// detectors, one fetch every 5 minutes), the year's size on the disk, the
// import of a day of the whole region's detector data, the picture of a
// freeway's day and the usual class over eight weeks. The year is made once,
// in a scratch directory, and shared by the benchmarks that read it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fwymap/history/query.h"

namespace {

constexpr int kDetectors = 2000;
constexpr int kYearFetches = 365 * 288;  // 105,120
constexpr int kRoute = 405;
constexpr int kRouteDetectors = 110;

// A year of fetches ending on 2026-12-31, the classes of each like a day's:
// slow in the peaks along the first route, free elsewhere.
std::string StatusAt(int second, int salt) {
  std::string status(kDetectors, '0');
  const bool peak = (second >= 7 * 3600 && second < 9 * 3600) || (second >= 16 * 3600 && second < 19 * 3600);
  for (int i = 0; i < kDetectors; ++i) {
    if (i % 37 == salt % 37) status[static_cast<size_t>(i)] = '-';
    if (peak && i < kRouteDetectors && (i + second / 300) % 5 < 3) status[static_cast<size_t>(i)] = "12"[i % 2];
  }
  return status;
}

history::Fetch FetchAt(int day_index, int second) {
  std::string day = history::DayAfter("2026-01-01", day_index);
  int y = 0, m = 0, d = 0;
  history::ReadDayText(day, y, m, d);
  history::Fetch fetch;
  fetch.Local = platform::LocalTime{y, m, d, platform::WeekdayOf(y, m, d), second / 3600, second / 60 % 60, 0, 0};
  fetch.OffsetSeconds = history::LosAngelesOffset(y, m, d, second);
  fetch.DataTime = history::IsoTime(day, second, 0).substr(0, 19);
  fetch.Result = "OK";
  fetch.Status = StatusAt(second, day_index + second / 300);
  return fetch;
}

std::vector<history::Place> Places() {
  std::vector<history::Place> places(kDetectors);
  for (int i = 0; i < kDetectors; ++i) {
    history::Place& place = places[static_cast<size_t>(i)];
    place.Line = i + 1;
    place.Station = std::to_string(700000 + i);
    place.Route = i < kRouteDetectors ? kRoute : 10 + i / 100;
    place.Direction = 'N';
    place.Postmile = i < kRouteDetectors ? 20.0 + i * 0.4 : i % 100;
    place.Road = "I-" + std::to_string(place.Route);
    place.HasPosition = true;
    place.Easting = 380000 + (i % 100) * 300.0;
    place.Northing = 3750000 + (i / 100) * 2000.0;
  }
  return places;
}

// Where the year is, for the removal at exit (a plain array outlives every
// static object's destruction).
char g_year[4096];

// The scratch directory with the year in it, made on first use.
const std::filesystem::path& YearDirectory() {
  static const std::filesystem::path directory = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelorix-history-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::filesystem::current_path(pattern);
    history::HistoryState state;
    std::string note;
    if (!history::OpenHistory(state, 0, note).empty()) std::abort();
    std::vector<history::Fetch> day;
    for (int d = 0; d < 365; ++d) {
      day.clear();
      for (int s = 0; s < 86400; s += 300) day.push_back(FetchAt(d, s));
      if (!history::AddFetches(state, day).empty()) std::abort();
    }
    history::CloseHistory(state);
    std::snprintf(g_year, sizeof g_year, "%s", pattern.c_str());
    std::atexit([] { std::filesystem::remove_all(g_year); });
    return std::filesystem::path(pattern);
  }();
  std::filesystem::current_path(directory);
  return directory;
}

// A copy of the year, so that adding to it leaves the shared one as it is.
void BM_AddFetch_YearKept(benchmark::State& state) {
  const auto year = YearDirectory();
  const auto copy = year / "copy";
  std::filesystem::create_directory(copy);
  std::filesystem::copy_file(year / history::kHistoryName, copy / history::kHistoryName,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::current_path(copy);
  history::HistoryState history;
  int n = 0;
  history::Fetch fetch = FetchAt(365, 0);
  history::KeepFetch(history, 400, fetch);  // opened and the daily drop done before the timing
  for (auto _ : state) {
    ++n;
    fetch.Local.minute = n % 60;
    fetch.Local.hour = n / 60 % 24;
    fetch.Local.second = n / 1440 % 60;
    history::KeepFetch(history, 400, fetch);
    if (!history.Problem.empty()) state.SkipWithError(history.Problem.c_str());
  }
  history::CloseHistory(history);
  std::filesystem::current_path(year);
  state.counters["fetches_kept"] = kYearFetches;
  state.counters["year_MB"] = std::filesystem::file_size(year / history::kHistoryName) / 1e6;
  std::filesystem::remove_all(copy);
}
BENCHMARK(BM_AddFetch_YearKept)->Unit(benchmark::kMillisecond)->Iterations(200);

// A day of the whole region in the detector system's layout: 2,000
// stations a 5-minute interval, 576,000 lines, gzipped as downloaded.
void BM_ImportPems_RegionDay(benchmark::State& state) {
  const auto year = YearDirectory();
  const auto scratch = year / "import";
  std::filesystem::create_directory(scratch);
  std::filesystem::current_path(scratch);
  const std::string text = (scratch / "day.txt").string();
  {
    std::FILE* file = std::fopen(text.c_str(), "w");
    for (int s = 0; s < 86400; s += 300)
      for (int i = 0; i < kDetectors; ++i)
        std::fprintf(file, "10/07/2025 %02d:%02d:00,%d,7,405,N,ML,0.5,20,%d,300,0.05,%.1f\n", s / 3600, s / 60 % 60,
                     700000 + i, i % 4 ? 100 : 0, 15.0 + (i * 7 + s / 300) % 55);
    std::fclose(file);
  }
  if (std::system(("gzip -1 -f " + text).c_str()) != 0) state.SkipWithError("gzip");
  const std::vector<history::Place> places = Places();
  size_t lines = 0;
  for (auto _ : state) {
    std::filesystem::remove(history::kHistoryName);
    history::HistoryState history;
    std::string note;
    std::vector<history::Fetch> fetches;
    history::ImportCount count;
    if (history::ReadPemsFetches(text + ".gz", places, fetches, count)) state.SkipWithError("read");
    if (!history::OpenHistory(history, 0, note).empty() || !history::AddFetches(history, fetches).empty())
      state.SkipWithError("add");
    history::CloseHistory(history);
    lines = count.Lines;
  }
  state.counters["lines"] = static_cast<double>(lines);
  std::filesystem::current_path(year);
  std::filesystem::remove_all(scratch);
}
BENCHMARK(BM_ImportPems_RegionDay)->Unit(benchmark::kMillisecond)->Iterations(3);

// The year opened for reading, with the places of its detectors and its
// first route's.
struct Year {
  Year() {
    YearDirectory();
    std::string note;
    history::OpenHistory(history, 0, note);
  }
  ~Year() { history::CloseHistory(history); }
  std::vector<history::Place> places = Places();
  std::vector<const history::Place*> route = history::PlacesOf(places, kRoute, 'N');
  history::HistoryState history;
};

// A freeway's day, read from the year and drawn as PNG.
void BM_PlotDay(benchmark::State& state) {
  Year year;
  const std::vector<history::Place>& places = year.places;
  const auto& route = year.route;
  history::HistoryState& history = year.history;
  history::PictureStyle style;
  style.Colours = {0x00AA00, 0xFFFF55, 0xAA0000, 0xFF55FF};
  style.Title = "I-405 North, Tuesday 2026-10-06";
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<history::KeptFetch> fetches;
    history::ReadDay(history, "2026-10-06", fetches);
    std::string png;
    history::PicturePng(history::DayPicture(fetches, route, places, style), png);
    bytes = png.size();
  }
  {
    std::vector<history::KeptFetch> fetches;
    history::ReadDay(history, "2026-10-06", fetches);
    const auto picture = history::DayPicture(fetches, route, places, style);
    const auto start = std::chrono::steady_clock::now();
    std::string png;
    for (int i = 0; i < 10; ++i) history::PicturePng(picture, png);
    state.counters["png_encode_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 10;
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PlotDay)->Unit(benchmark::kMillisecond);

// The usual class of a freeway's detectors over the eight weeks before a day.
void BM_UsualEightWeeks(benchmark::State& state) {
  Year year;
  const auto& route = year.route;
  history::HistoryState& history = year.history;
  int days = 0;
  for (auto _ : state) {
    std::vector<history::Usual> usual;
    history::UsualAt(history, route, "2026-12-15", 17 * 3600 + 30 * 60, usual, days);
    benchmark::DoNotOptimize(usual.data());
  }
  state.counters["days"] = days;
}
BENCHMARK(BM_UsualEightWeeks)->Unit(benchmark::kMillisecond);

}  // namespace
