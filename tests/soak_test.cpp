// The area map's refresh cycle many times over, on the memory screen, with
// the real fetch program and the modem simulator: memory, descriptors and
// child processes stay as they were. tests/e2e/soak_quick.sh and
// scripts/soak.sh start the simulator and set, for this test:
//   PELORIX_SOAK_STATION  the station directory, COM1 linked there
//   PELORIX_SOAK_CYCLES   how many refresh cycles (fetch, plot, wait)
//   PELORIX_SOAK_RSS_KIB  the growth of the resident set allowed, in KiB;
//                         unset, the figure is only reported (a sanitizer's
//                         quarantine keeps freed memory resident)
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fwymap/freeway/freeway.h"
#include "fwymap/mouse/mouse.h"
#include "platform/pc/memory_backend.h"
#include "platform/pc/pcbios.h"
#include "tests/map_fixture.h"

namespace {

long ResidentKib() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::vector<std::string> Entries(const char* path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path)) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

// Descriptors open now, without the one that lists them.
int OpenDescriptors() { return static_cast<int>(Entries("/proc/self/fd").size()) - 1; }

// Processes whose parent is this one, zombies included.
std::vector<int> Children() {
  std::vector<int> children;
  for (const std::string& name : Entries("/proc")) {
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat("/proc/" + name + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid())
      children.push_back(std::stoi(name));
  }
  return children;
}

struct Figures {
  long rss_kib = 0;
  int descriptors = 0;
};

TEST(AreaMapSoak, RefreshCyclesLeaveNothingBehind) {
  const char* station = std::getenv("PELORIX_SOAK_STATION");
  if (station == nullptr) {
    GTEST_SKIP() << "run by tests/e2e/soak_quick.sh and scripts/soak.sh";
  }
  const int cycles =
      std::atoi(std::getenv("PELORIX_SOAK_CYCLES") ? std::getenv("PELORIX_SOAK_CYCLES") : "20");
  const char* allowed = std::getenv("PELORIX_SOAK_RSS_KIB");
  // The first cycles fill what is made once and kept (the screen's caches,
  // the C library's buffers); the figures are taken after them.
  const int warm_up = std::min(5, cycles / 2);

  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(station);
  map_fixture::MemoryPc m;
  platform::PcBios bios(m.pc);
  mouse::MouseState mouse{bios};
  freeway::MapState map;
  int plotted = 0, failed = 0;
  Figures before, after;
  std::vector<std::string> failures;
  platform::Screen& screen = m.pc.screen();
  m.backend.on_wait = [&](platform::Keyboard& keyboard) {
    if (keyboard.Waiting() || screen.IsText()) return;
    if (map_fixture::TextAt(screen, 27, 8, 11) == "Esc to Exit" &&
        map_fixture::TextAt(screen, 26, 2, 10) == "Press Ente") {
      // A fetch that failed: said once, then fetched again.
      ++failed;
      failures.push_back(map_fixture::TextAt(screen, 11, 2, 12));
      keyboard.Push(failed > cycles ? "\x1b" : "\r");
    } else if (map_fixture::TextAt(screen, 27, 2, 14) == "Use arrow keys") {
      ++plotted;
      if (plotted == warm_up) before = {ResidentKib(), OpenDescriptors()};
      if (plotted == cycles) after = {ResidentKib(), OpenDescriptors()};
      keyboard.Push(plotted >= cycles ? "\x1b" : "\r");
    }
  };
  freeway::ShowAreaMap(m.pc, map, mouse);
  std::vector<int> left = Children();
  std::filesystem::current_path(previous);

  std::printf(
      "soak: %d cycles plotted, %d failed fetches; after %d cycles RSS %ld KiB and %d descriptors,"
      " after %d cycles RSS %ld KiB (growth %ld KiB) and %d descriptors; %zu children left\n",
      plotted, failed, warm_up, before.rss_kib, before.descriptors, cycles, after.rss_kib,
      after.rss_kib - before.rss_kib, after.descriptors, left.size());
  EXPECT_EQ(plotted, cycles);
  EXPECT_EQ(failed, 0) << (failures.empty() ? "" : failures.front());
  EXPECT_EQ(after.descriptors, before.descriptors);
  EXPECT_TRUE(left.empty()) << left.size() << " children left, the first " << left.front();
  if (allowed != nullptr) {
    EXPECT_LT(after.rss_kib - before.rss_kib, std::atol(allowed));
  }
  EXPECT_EQ(screen.mode(), platform::VideoMode::kText80);
}

}  // namespace
