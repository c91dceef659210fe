// The freeway status screen on the memory screen, with scripted keys and
// pointer and a stand-in fetch program that writes chosen result lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fwymap/freeway/freeway.h"
#include "fwymap/mouse.h"
#include "platform/memory_backend.h"
#include "platform/pcbios.h"
#include "tests/station_dir.h"

namespace {

namespace fs = std::filesystem;
using freeway::MapState;

std::string ResultLine(const std::string& outcome) {
  std::string text = outcome;
  text.resize(54, ' ');
  return "10:15:30 12-22-2026 " + text;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A step of a script: when `ready` holds on a wait, `act` runs once.
struct Step {
  std::function<bool()> ready;
  std::function<void()> act;
};

class StatusScreen : public ::testing::Test {
 public:
  void SetUp() override {
    for (const char* name : {"Coast.utm", "Xyminmax.txt", "Sensor.utm", "Fwy.utm", "Fwylabel.txt"})
      fs::copy_file(fs::path(PELORIX_SOURCE_DIR) / "data" / name, dir_.path() / name);
    for (int k = 0; k < 10; ++k) {
      std::string name = "Map" + std::to_string(k) + ".grh";
      fs::copy_file(fs::path(PELORIX_SOURCE_DIR) / "data" / name, dir_.path() / name);
    }
    SetMouse(false);
    backend_.on_wait = [this](platform::Keyboard&) {
      if (next_ < steps_.size() && steps_[next_].ready()) steps_[next_++].act();
      ASSERT_LT(backend_.waits, 200000) << "the screen never left";
    };
  }
  void SetMouse(bool on) {
    WriteFile("BREVANOR.INI", std::string("COM12400    555 0147         FWY001") + (on ? "Y" : "N"));
  }

  // The fetch program for this test: each run writes the next result line.
  void StubFetch(const std::vector<std::string>& results, const std::string& states) {
    std::string lines;
    for (const std::string& r : results) lines += r + "\n";
    WriteFile("results.txt", lines);
    WriteFile("states.txt", states);
    WriteFile("halvidor",
              "#!/bin/sh\n"
              "n=$(cat runs 2>/dev/null || echo 0); n=$((n+1)); echo $n > runs\n"
              "line=$(sed -n \"${n}p\" results.txt)\n"
              "printf '%s\\r\\n' \"$line\" > BREVANOR.MSG\n"
              "case \"$line\" in *' OK '*|*' Data Expired'*) printf '%s\\r\\n' \"$(cat states.txt)\" > SENSOR.STA;; esac\n");
    chmod("halvidor", 0755);
  }

  int Runs() {
    std::ifstream in("runs");
    int n = 0;
    in >> n;
    return n;
  }

  std::string TextAt(int row, int column, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(pc_.screen().CharacterAt(row, column + i));
    return text;
  }

  bool Showing(int row, int column, const std::string& text) {
    return pc_.screen().mode() == platform::VideoMode::kVga640x480 &&
           TextAt(row, column, static_cast<int>(text.size())) == text;
  }

  void Key(const std::string& key) { pc_.keyboard().Push(key); }
  void When(std::function<bool()> ready, std::function<void()> act) {
    steps_.push_back({std::move(ready), std::move(act)});
  }

  // Colour of detector j's centre on the area map.
  int DetectorPixel(int j) {
    const freeway::WorldWindow& w = map_.AreaExtent;
    int column = static_cast<int>(std::nearbyint((map_.DetectorX[j] - w.XMin) * 639.0 / (w.XMax - w.XMin)));
    int row = static_cast<int>(std::nearbyint((w.YMax - map_.DetectorY[j]) * 479.0 / (w.YMax - w.YMin)));
    return pc_.screen().PixelAt(column, row);
  }

  void Run() { freeway::ShowAreaMap(pc_, map_, mouse_); }

  test_support::StationDir dir_;
  platform::FakeClock clock_{{2026, 12, 22, 0, 10, 0, 30, 0}};
  platform::MemoryBackend backend_{clock_};
  platform::Pc pc_{clock_, backend_};
  platform::PcBios bios_{pc_};
  mouse::MouseState mouse_{bios_};
  MapState map_;
  std::vector<Step> steps_;
  size_t next_ = 0;
};

TEST_F(StatusScreen, KeyboardMarkerZoomAndReturnWithoutFetch) {
  StubFetch({ResultLine("OK")}, std::string(2000, '0'));
  std::string plotted_update;
  int detector_colour = -1;
  When([&] { return Showing(27, 2, "Use arrow keys"); }, [&] {
    detector_colour = DetectorPixel(1);
    plotted_update = TextAt(4, 55, 18);
    for (int i = 0; i < 3; ++i) Key(platform::ExtendedKey(platform::kScanRight));
    Key(platform::ExtendedKey(platform::kScanF10));
  });
  When([&] { return Showing(26, 2, "Esc to Exit to Area Map"); }, [&] { Key("\x1b"); });
  When([&] { return Showing(27, 2, "Use arrow keys"); }, [&] { Key("\x1b"); });
  Run();
  EXPECT_EQ(detector_colour, 2);
  EXPECT_EQ(plotted_update, "Last Update: 10:00");
  EXPECT_EQ(map_.Zoom.PixelX, 344);
  EXPECT_EQ(map_.Zoom.PixelY, 208);
  EXPECT_EQ(Runs(), 1);  // the return from the zoom plotted without a fetch
  EXPECT_EQ(next_, steps_.size());
  EXPECT_EQ(pc_.screen().mode(), platform::VideoMode::kText80);
  EXPECT_FALSE(pc_.timer().Armed());
  EXPECT_EQ(map_.StatusText, std::string(2000, '0'));
}

TEST_F(StatusScreen, BusyPromptIgnoresEarlierKeysThenEnterFetchesAgain) {
  StubFetch({ResultLine("BUSY"), ResultLine("OK")}, "0000");
  Key("\r");  // typed before the prompt: must not answer it
  std::string shown;
  When([&] { return Showing(27, 8, "Esc to Exit"); }, [&] {
    shown = TextAt(11, 2, 13);
    Key("x");
    Key(platform::ExtendedKey(platform::kScanUp));
    Key("\r");
  });
  When([&] { return Showing(27, 2, "Use arrow keys"); }, [&] { Key("\x1b"); });
  Run();
  EXPECT_EQ(shown, "BUSY         ");
  EXPECT_EQ(Runs(), 2);
  EXPECT_EQ(map_.StatusText, "0000");
}

TEST_F(StatusScreen, LaterDataExpiredRedrawsWithoutMarks) {
  StubFetch({ResultLine("OK"), ResultLine("Data Expired")}, std::string(2000, '2'));
  int before = -1, after = -1;
  std::string shown;
  When([&] { return Showing(27, 2, "Use arrow keys"); }, [&] {
    before = DetectorPixel(1);
    Key("\r");
  });
  When([&] { return Showing(27, 8, "Esc to Exit"); }, [&] {
    after = DetectorPixel(1);
    shown = TextAt(11, 2, 12);
    Key("\x1b");
  });
  Run();
  EXPECT_EQ(before, 4);
  EXPECT_NE(after, 4);
  EXPECT_EQ(shown, "Data Expired");
  EXPECT_EQ(map_.StatusText, std::string(2000, '2'));  // not read for an expired fetch
  EXPECT_EQ(map_.LastUpdateText, "10:00");
}

TEST_F(StatusScreen, FailuresThatLeftNoUsableLine) {
  struct Case {
    const char* name;
    std::function<void(StatusScreen&)> prepare;
    std::string shown;
  };
  const Case cases[] = {
      {"short line", [](StatusScreen& t) { t.StubFetch({"12-22-2026 10:00"}, "0"); }, std::string(13, ' ')},
      {"no fetch program",
       [](StatusScreen&) { WriteFile("BREVANOR.MSG", ResultLine("OK") + "\r\n"); }, "No halvidor  "},
      {"line not rewritten",
       [](StatusScreen& t) {
         WriteFile("BREVANOR.MSG", ResultLine("OK") + "\r\n");
         WriteFile("halvidor", "#!/bin/sh\nexit 0\n");
         chmod("halvidor", 0755);
         (void)t;
       },
       "No result    "},
      {"OK without states",
       [](StatusScreen& t) {
         t.StubFetch({ResultLine("OK")}, "");
         WriteFile("states.txt", "");
       },
       "No states    "},
  };
  for (const Case& c : cases) {
    fs::remove("BREVANOR.MSG");
    fs::remove("halvidor");
    fs::remove("runs");
    fs::remove("SENSOR.STA");
    c.prepare(*this);
    std::string shown;
    steps_.clear();
    next_ = 0;
    map_.StatusText = "kept";
    When([&] { return Showing(27, 8, "Esc to Exit"); }, [&] {
      shown = TextAt(11, 2, 13);
      Key("\x1b");
    });
    Run();
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(map_.StatusText, "kept") << c.name;
  }
}

TEST_F(StatusScreen, MouseWaitKeysButtonsAndBoth) {
  SetMouse(true);
  StubFetch({ResultLine("OK"), ResultLine("OK"), ResultLine("OK")}, "0");
  platform::PointerState pointer;
  pointer.present = true;
  pointer.x = 100;
  pointer.y = 300;
  backend_.SetPointer(pointer);
  bios_.InstallMouseDriver(platform::MouseDriverKind::kDriver);
  When([&] { return Showing(27, 2, "      Left Mouse to zoom"); }, [&] { Key("a"); });  // refresh
  When([&] { return Runs() == 2 && Showing(27, 2, "      Left Mouse to zoom"); }, [&] {
    platform::PointerState both = pointer;
    both.left = both.right = true;  // the zoom wins; then the buttons are let go
    backend_.QueuePointer({both, pointer});
  });
  platform::PointerState right = pointer;
  right.right = true;
  // Clicked: back to the area map, which stays; a second click leaves it.
  When([&] { return Showing(27, 2, "Press Right Mouse"); }, [&] { backend_.QueuePointer({right, pointer}); });
  When([&] { return Showing(27, 2, "      Left Mouse to zoom"); }, [&] { backend_.SetPointer(right); });
  Run();
  EXPECT_EQ(Runs(), 2);
  EXPECT_EQ(map_.Zoom.PixelX, 100);
  EXPECT_EQ(map_.Zoom.PixelY, 300);
  EXPECT_EQ(next_, steps_.size());
}

TEST_F(StatusScreen, LeavingWithTheRefreshArmedWritesNoTimeOnTheMenu) {
  StubFetch({ResultLine("OK")}, "0");
  When([&] { return Showing(27, 2, "Use arrow keys"); }, [&] { Key("\x1b"); });
  Run();
  pc_.screen().Locate(5, 69);
  pc_.screen().Write("menu!");
  clock_.Advance(180);
  freeway::CheckEvents(pc_);
  EXPECT_EQ(TextAt(5, 69, 5), "menu!");
}

TEST_F(StatusScreen, MissingGeometryIsShownAndReturnsToTheMenu) {
  fs::remove("Coast.utm");
  bool shown = false;
  When([&] { return pc_.screen().IsText() && TextAt(12, 5, 9) == "Coast.utm"; }, [&] {
    shown = true;
    Key(" ");
  });
  Run();
  EXPECT_TRUE(shown) << TextAt(12, 5, 60);
  EXPECT_EQ(pc_.screen().mode(), platform::VideoMode::kText80);
}

}  // namespace
