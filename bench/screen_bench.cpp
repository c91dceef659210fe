// The screen operations the map screens are made of, and the cost of an
// idle polling loop.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "platform/pc/memory_backend.h"
#include "platform/host/system_clock.h"
#include "platform/pc/pc.h"
#include "platform/pc/screen.h"

namespace {

using platform::Screen;
using platform::VideoMode;

void BM_Clear(benchmark::State& state) {
  Screen screen;
  screen.SetMode(VideoMode::kVga640x480);
  for (auto _ : state) {
    screen.Clear();
    benchmark::DoNotOptimize(screen.state().pixels[1000]);
  }
}
BENCHMARK(BM_Clear);

// Nothing is ever drawn in the border colour 2, so only the screen's edges bound the fill.
void BM_FullScreenFill(benchmark::State& state) {
  Screen screen;
  screen.SetMode(VideoMode::kVga640x480);
  screen.SetPixelWindow();
  int colour = 1;
  for (auto _ : state) {
    screen.Fill(1, 1, colour, 2);
    // Alternating 1 and 3 means each pass asks for a colour the previous one did not leave.
    colour = colour == 1 ? 3 : 1;
  }
}
BENCHMARK(BM_FullScreenFill);

void BM_TwoThousandDiscs(benchmark::State& state) {
  Screen screen;
  screen.SetMode(VideoMode::kVga640x480);
  screen.SetWindow(346000, 3731000, 434000, 3797000);
  for (auto _ : state) {
    for (int i = 0; i < 2000; ++i) {
      // The remainders scatter the centres the same way in every run and keep them inside the
      // window: i = 12 gives x = 346000 + 7028 and y = 3731000 + 2748.
      double x = 346000 + (i * 7919 % 88000), y = 3731000 + (i * 104729 % 66000);
      // Discs overlap, and an older one in the same colour would stop the second fill short.
      // Painting the inside with 10 first wipes such remains.
      screen.Circle(x, y, 240, 10);
      screen.Fill(x, y, 10, 10);
      screen.Circle(x, y, 240, 2 + i % 3);
      screen.Fill(x, y, 2 + i % 3, 2 + i % 3);
    }
  }
}
BENCHMARK(BM_TwoThousandDiscs);

void BM_TenStripXorPuts(benchmark::State& state) {
  Screen screen;
  screen.SetMode(VideoMode::kVga640x480);
  screen.SetPixelWindow();
  platform::Image strip;
  strip.width = 640;
  strip.height = 49;
  strip.pixels.assign(640 * 49, 5);
  // Strips are 49 rows high but 48 apart, so neighbours overlap; the last starts at 431, not 432,
  // to end on row 479.
  for (auto _ : state)
    for (int k = 0; k < 10; ++k) screen.PutXor(0, 48 * k - (k == 9 ? 1 : 0), strip);
}
BENCHMARK(BM_TenStripXorPuts);

void BM_ScreenfulOfText(benchmark::State& state) {
  Screen screen;
  screen.SetMode(VideoMode::kVga640x480);
  const std::string row(80, 'W');
  for (auto _ : state)
    for (int r = 1; r <= 30; ++r) {
      screen.Locate(r, 1);
      screen.WriteLine(row);
    }
}
BENCHMARK(BM_ScreenfulOfText);

// A wait loop polling the keyboard with nothing typed: the share of one core
// it takes (cpu_percent), on the real clock.
void BM_IdleKeyboardPoll(benchmark::State& state) {
  platform::SystemClock clock;
  platform::MemoryBackend backend(clock);
  platform::Pc pc(clock, backend);
  for (auto _ : state) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    double start = clock.SteadySeconds();
    long polls = 0;
    while (clock.SteadySeconds() - start < 1.0) {
      benchmark::DoNotOptimize(pc.Inkey());
      ++polls;
    }
    // RUSAGE_SELF covers the whole process, so user and system time of other threads count too.
    getrusage(RUSAGE_SELF, &after);
    double cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                 (after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e6 +
                 (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                 (after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e6;
    // 0.02 s of processor time over a 1 s window gives 2. Both counters are overwritten, so the
    // last iteration's values remain.
    state.counters["cpu_percent"] = 100.0 * cpu / (clock.SteadySeconds() - start);
    state.counters["polls_per_s"] = static_cast<double>(polls);
  }
}
// Each iteration lasts a full second, so the count is fixed.
BENCHMARK(BM_IdleKeyboardPoll)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
