// Memory of the longest detector status line on its way through the station:
// written by the fetch program's writer (replaced whole), read back by the
// map's reader into StatusText. Every allocation of the process is counted,
// so `peak_per_size` is the most heap held at once while the line is
// handled, over the line's own size (a copy too many shows as 2 or more).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "fwymap/freeway/freeway.h"
#include "halvidor/fetch.h"
#include "shared/sensor_status.h"

namespace {

std::atomic<size_t> g_in_use{0};
std::atomic<size_t> g_peak{0};

void Count(size_t bytes) {
  size_t now = g_in_use.fetch_add(bytes) + bytes;
  size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

// The size of each block sits in front of it, so that deletes are counted too.
void* operator new(size_t bytes) {
  void* block = std::malloc(bytes + 16);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<size_t*>(block) = bytes;
  Count(bytes);
  return static_cast<char*>(block) + 16;
}
// The compiler takes the block for one of operator new's own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* pointer) noexcept {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - 16;
  g_in_use.fetch_sub(*static_cast<size_t*>(block));
  std::free(block);
}
#pragma GCC diagnostic pop
void operator delete(void* pointer, size_t) noexcept { operator delete(pointer); }
void* operator new[](size_t bytes) { return operator new(bytes); }
void operator delete[](void* pointer) noexcept { operator delete(pointer); }
void operator delete[](void* pointer, size_t) noexcept { operator delete(pointer); }

namespace {

// The longest data message the fetch program takes: one reply line of
// 32,767 characters (a longer one is refused), its states almost all of it.
constexpr size_t kMessageBytes = halvidor::kLineCapacity;

// A directory of its own for the status file.
struct ScratchDir {
  ScratchDir() : old(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelorix-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir = pattern;
    if (!dir.empty()) std::filesystem::current_path(dir);
  }
  ~ScratchDir() {
    std::filesystem::current_path(old);
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
  std::filesystem::path old, dir;
};

// The fetch program's side: the accepted states written to SENSOR.STA.
void BM_WriteStatusLine_Longest(benchmark::State& state) {
  ScratchDir scratch;
  const std::string states(kMessageBytes - 22, '0');
  for (auto _ : state) {
    const size_t before = g_in_use.load();
    g_peak.store(before);
    if (shared::WriteSensorStatus(states) != 0) state.SkipWithError("SENSOR.STA not written");
    state.counters["peak_per_size"] = static_cast<double>(g_peak.load() - before) / kMessageBytes;
  }
}
BENCHMARK(BM_WriteStatusLine_Longest)->Unit(benchmark::kMillisecond);

// The map's side: SENSOR.STA read into StatusText, which then holds it.
void BM_ReadStatusLine_Longest(benchmark::State& state) {
  ScratchDir scratch;
  const std::string states(kMessageBytes - 22, '1');
  if (shared::WriteSensorStatus(states) != 0) return state.SkipWithError("SENSOR.STA not written");
  for (auto _ : state) {
    std::string text;
    const size_t before = g_in_use.load();
    g_peak.store(before);
    std::string problem = freeway::ReadSensorStatus(text);
    if (!problem.empty() || text.size() != states.size()) state.SkipWithError("not read back whole");
    state.counters["peak_per_size"] = static_cast<double>(g_peak.load() - before) / kMessageBytes;
    state.counters["kept_per_size"] = static_cast<double>(g_in_use.load() - before) / kMessageBytes;
  }
}
BENCHMARK(BM_ReadStatusLine_Longest)->Unit(benchmark::kMillisecond);

}  // namespace
