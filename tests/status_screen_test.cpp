// The freeway status screen on the memory screen, with scripted keys and
// pointer and a stand-in fetch program that writes chosen result lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fwymap/freeway/freeway.h"
#include "fwymap/mouse/mouse.h"
#include "fwymap/publish/publish.h"
#include "tests/map_fixture.h"
#include "platform/pc/memory_backend.h"
#include "platform/pc/pcbios.h"
#include "platform/host/png.h"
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
      if (backend_.waits == 200000) {
        ADD_FAILURE() << "the screen never left";
        backend_.RequestClose();  // which every wait of the map obeys
      }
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
  // A case of a table starts afresh: no fetch run yet, no step.
  void NextCase() {
    fs::remove("runs");
    steps_.clear();
    next_ = 0;
  }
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

  // Mouse operation with the driver and the pointer at this pixel.
  void UseMouse(int x, int y) {
    SetMouse(true);
    backend_.SetPointer({.present = true, .x = x, .y = y});
    bios_.InstallMouseDriver(platform::MouseDriverKind::kDriver);
  }

  bool MarkerAt(int row, int column) {
    return !pc_.screen().IsText() && pc_.screen().CharacterAt(row, column) == 15;
  }

  // The pixels of the marker box at its starting cell, row 13, column 40,
  // in the cells of the mode: the cell, 4 pixels each side, the row below.
  std::vector<int> StartingBox() {
    const platform::Screen& screen = pc_.screen();
    const int cell = screen.geometry().cell_height;
    std::vector<int> pixels;
    for (int row = 12 * cell; row <= 13 * cell; ++row)
      for (int column = 308; column <= std::min(324, screen.width() - 1); ++column)
        pixels.push_back(screen.PixelAt(column, row));
    return pixels;
  }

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
  std::string shown, update;
  When([&] { return Showing(27, 2, "Use arrow keys"); }, [&] {
    before = DetectorPixel(1);
    Key("\r");
  });
  When([&] { return Showing(27, 8, "Esc to Exit"); }, [&] {
    after = DetectorPixel(1);
    shown = TextAt(11, 2, 12);
    update = TextAt(4, 55, 18);
    Key("\x1b");
  });
  Run();
  EXPECT_EQ(before, 4);
  EXPECT_NE(after, 4);
  EXPECT_EQ(shown, "Data Expired");
  EXPECT_EQ(update, "Last Update: 10:00");  // drawn again with the map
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

// The failure prompt replaces the prompt of the wait before it: every cell
// that prompt wrote is blank, or the failure prompt's own.
TEST_F(StatusScreen, FailurePromptIsWrittenOverClearedPromptRows) {
  struct Case {
    const char* name;
    bool mouse;
    std::vector<std::string> rows;  // rows 26 to 28 from column 2
  };
  const Case cases[] = {
      {"keyboard", false,
       {"Press Enter to Refresh       ", "      Esc to Exit                ", std::string(25, ' ')}},
      {"mouse", true,
       {"Press Enter to Refresh", "      Esc to Exit       ", std::string(25, ' ')}},
  };
  for (const Case& c : cases) {
    NextCase();
    if (c.mouse) UseMouse(100, 300);
    else SetMouse(false);
    StubFetch({ResultLine("OK"), ResultLine("BUSY")}, "0");
    std::vector<std::string> rows;
    When([&] { return Runs() == 1 && Showing(26, 2, c.mouse ? "Press Enter" : "Enter to Refresh"); },
         [&] { Key("\r"); });
    When([&] { return Showing(27, 8, "Esc to Exit"); }, [&] {
      for (int row = 26; row <= 28; ++row) rows.push_back(TextAt(row, 2, static_cast<int>(c.rows[row - 26].size())));
      Key("\x1b");
    });
    Run();
    EXPECT_EQ(rows, c.rows) << c.name;
    EXPECT_EQ(next_, steps_.size()) << c.name;
  }
}

// A failure prompt of the first fetch, before anything was plotted: the
// clock goes on there too.
TEST_F(StatusScreen, TheClockRunsAtTheFailurePromptOfTheFirstFetch) {
  StubFetch({ResultLine("BUSY")}, "0");
  std::string before, after;
  When([&] { return Showing(27, 8, "Esc to Exit"); }, [&] {
    before = TextAt(5, 69, 5);
    clock_.Advance(61);
  });
  When([] { return true; }, [&] {
    after = TextAt(5, 69, 5);
    Key("\x1b");
  });
  Run();
  EXPECT_EQ(before, "10:00");
  EXPECT_EQ(after, "10:01");
}

// The keyboard marker in each graphics mode the adapter leaves: moved and
// brought back, then Enter, it leaves the map under its starting cell as
// the map is drawn without it.
TEST_F(StatusScreen, TheMarkerLeavesNothingBehindInEveryGraphicsMode) {
  struct Case {
    uint32_t adapter;  // bits: text, CGA, EGA, VGA
    int16_t mode;
  };
  for (Case c : {Case{0xF, 12}, Case{0x7, 9}, Case{0x3, 1}}) {
    NextCase();
    pc_.screen().SetAcceptedModes(c.adapter);
    StubFetch({ResultLine("OK"), ResultLine("BUSY")}, std::string(2000, '1'));
    std::vector<int> after_enter;
    When([&] { return Runs() == 1 && MarkerAt(13, 40); }, [&] {
      for (int scan : {platform::kScanUp, platform::kScanUp, platform::kScanLeft,
                       platform::kScanRight, platform::kScanDown, platform::kScanDown})
        Key(platform::ExtendedKey(scan));
      Key("\r");
    });
    When([&] { return Runs() == 2 && !pc_.keyboard().Waiting() && !pc_.screen().IsText(); }, [&] {
      after_enter = StartingBox();
      Key("\x1b");
    });
    Run();
    EXPECT_EQ(map_.GraphicsMode, c.mode);
    ASSERT_EQ(next_, steps_.size()) << "mode " << c.mode;
    // The same map again, without a marker.
    std::string date;
    EXPECT_EQ(freeway::DrawAreaMap(pc_, map_, date), "") << "mode " << c.mode;
    freeway::PlotDetectors(pc_, map_);
    EXPECT_EQ(after_enter, StartingBox()) << "mode " << c.mode;
  }
}

// Mouse operation with no driver that answers is keyboard operation: the
// marker and F10 zoom, Esc leaves.
TEST_F(StatusScreen, MouseOperationWithoutADriverWorksByTheKeyboard) {
  using Kind = platform::MouseDriverKind;
  for (Kind kind : {Kind::kNone, Kind::kIretStub, Kind::kSilent}) {
    NextCase();
    SetMouse(true);
    StubFetch({ResultLine("OK")}, "0");
    bios_.InstallMouseDriver(kind);
    mouse::MouseState mouse{bios_};
    When([&] { return Showing(27, 2, "Use arrow keys") && MarkerAt(13, 40); },
         [&] { Key(platform::ExtendedKey(platform::kScanF10)); });
    When([&] { return Showing(26, 2, "Esc to Exit to Area Map"); }, [&] { Key("\x1b"); });
    When([&] { return Showing(27, 2, "Use arrow keys"); }, [&] { Key("\x1b"); });
    freeway::ShowAreaMap(pc_, map_, mouse);
    EXPECT_EQ(next_, steps_.size()) << static_cast<int>(kind);
    EXPECT_EQ(map_.Zoom.PixelX, 320);
    EXPECT_FALSE(backend_.pointer_visible());
  }
}

// Buttons pressed while the map fetched (nobody sampled them) do nothing
// afterwards; a tap while the map waits on them zooms, or leaves.
TEST_F(StatusScreen, OnlyPressesMadeWhileTheMapWaitsCount) {
  UseMouse(100, 300);
  StubFetch({ResultLine("OK"), ResultLine("OK")}, "0");
  bool left_tap = true;
  backend_.on_pump = [&](platform::Keyboard&) {
    if (TextAt(11, 2, 9) == "  DIALING") backend_.Tap(left_tap, !left_tap);
  };
  int16_t zoomed_at = -1;
  bool map_after_second_fetch = false;
  When([&] { return Runs() == 1 && Showing(27, 2, "      Left Mouse to zoom"); }, [&] {
    zoomed_at = map_.Zoom.PixelX;
    left_tap = false;  // the right button during the next fetch
    Key("a");
  });
  When([&] { return Runs() == 2 && Showing(27, 2, "      Left Mouse to zoom"); }, [&] {
    map_after_second_fetch = true;
    backend_.SetPointer({.present = true, .x = 200, .y = 250});
    backend_.Tap(true, false);
  });
  When([&] { return Showing(27, 2, "Press Right Mouse"); }, [&] { backend_.Tap(false, true); });
  When([&] { return Showing(27, 2, "      Left Mouse to zoom"); }, [&] { backend_.Tap(false, true); });
  Run();
  EXPECT_EQ(zoomed_at, 0);
  EXPECT_TRUE(map_after_second_fetch);
  EXPECT_EQ(map_.Zoom.PixelX, 200);
  EXPECT_EQ(map_.Zoom.PixelY, 250);
  EXPECT_EQ(next_, steps_.size());
  EXPECT_EQ(Runs(), 2);
}

// With refresh_minutes the waits fetch again by themselves once the interval
// has passed since the last fetch ended: the map's waits and a failure
// prompt, but not the prompt of a fetch cut short with Esc; without the
// setting nothing fetches by itself.
TEST_F(StatusScreen, RefreshesByItselfWhenTheIntervalHasPassed) {
  struct Case {
    const char* name;
    bool mouse;
    const char* first;  // the first fetch's result
    int minutes;
    bool by_itself;
  };
  const Case cases[] = {
      {"keyboard wait", false, "OK", 2, true},  {"mouse wait", true, "OK", 2, true},
      {"BUSY prompt", false, "BUSY", 2, true},  {"Bail Out prompt", false, "Bail Out", 2, false},
      {"without the setting", false, "OK", 0, false},
  };
  for (const Case& c : cases) {
    NextCase();
    if (c.mouse) UseMouse(100, 300);
    else SetMouse(false);
    map_.Options.RefreshMinutes = c.minutes;
    StubFetch({ResultLine(c.first), ResultLine("OK")}, "0");
    const bool prompt = std::string(c.first) != "OK";
    auto waiting = [&] {
      return prompt && Runs() == 1 ? Showing(27, 8, "Esc to Exit")
                                   : Showing(27, 2, c.mouse ? "      Left Mouse to zoom" : "Use arrow keys");
    };
    double first_ended = 0, again = -1;
    When([&] { return Runs() == 1 && waiting(); }, [&] { first_ended = clock_.SteadySeconds(); });
    When([&] { return Runs() == 2 || clock_.SteadySeconds() - first_ended > 300; }, [&] {});
    When([&] { return Runs() == 1 || waiting(); }, [&] {
      if (Runs() == 2) again = clock_.SteadySeconds() - first_ended;
      if (c.mouse) backend_.SetPointer({.present = true, .x = 100, .y = 300, .right = true});
      else Key("\x1b");
    });
    Run();
    EXPECT_EQ(next_, steps_.size()) << c.name;
    if (c.by_itself) {
      EXPECT_GE(again, 120) << c.name;
      EXPECT_LT(again, 121) << c.name;
      EXPECT_EQ(map_.StatusText, "0") << c.name;
    } else {
      EXPECT_EQ(again, -1) << c.name;
    }
  }
}

// Keys act as ever while the interval runs, and the zoom view is never cut
// short: the interval that passed there fetches on the return.
TEST_F(StatusScreen, KeysMeanwhileActAndTheZoomViewIsNotInterrupted) {
  map_.Options.RefreshMinutes = 2;
  StubFetch({ResultLine("OK"), ResultLine("OK")}, "0");
  double first_ended = 0;
  int runs_in_zoom = -1;
  When([&] { return Showing(27, 2, "Use arrow keys"); }, [&] { first_ended = clock_.SteadySeconds(); });
  When([&] { return clock_.SteadySeconds() - first_ended >= 60; },
       [&] { Key(platform::ExtendedKey(platform::kScanRight)); });
  When([&] { return MarkerAt(13, 41); }, [&] { Key(platform::ExtendedKey(platform::kScanF10)); });
  When([&] { return Showing(26, 2, "Esc to Exit to Area Map") && clock_.SteadySeconds() - first_ended >= 300; },
       [&] {
         runs_in_zoom = Runs();
         Key("\x1b");
       });
  When([&] { return Runs() == 2 && Showing(27, 2, "Use arrow keys"); }, [&] { Key("\x1b"); });
  Run();
  EXPECT_EQ(next_, steps_.size());
  EXPECT_EQ(map_.Zoom.PixelX, 328);
  EXPECT_EQ(runs_in_zoom, 1);
  EXPECT_EQ(Runs(), 2);
}

// Publishing: the screen's picture after the plot, then the page of the
// failure that follows.
TEST_F(StatusScreen, PublishesAfterThePlotAndAtTheFailurePrompt) {
  fs::create_directory("pub");
  map_.Options.PublishDirectory = "pub";
  publish::Publisher publisher;
  map_.Publisher = &publisher;
  StubFetch({ResultLine("OK"), ResultLine("BUSY")}, std::string(2000, '2'));
  bool page_after_ok = false;
  When([&] { return Runs() == 1 && Showing(27, 2, "Use arrow keys"); }, [&] {
    page_after_ok = dir_.Read("pub/index.html").find("Last fetch: OK") != std::string::npos;
    Key("\r");
  });
  When([&] { return Showing(27, 8, "Esc to Exit"); }, [&] { Key("\x1b"); });
  Run();
  EXPECT_TRUE(page_after_ok);
  platform::RgbPicture picture;
  ASSERT_TRUE(platform::LoadPng("pub/map.png", picture));
  EXPECT_EQ(picture.width, 640);
  // Detector 1 is red in the picture, as it was on the screen.
  const freeway::WorldWindow& w = map_.AreaExtent;
  int column = static_cast<int>(std::nearbyint((map_.DetectorX[1] - w.XMin) * 639.0 / (w.XMax - w.XMin)));
  int row = static_cast<int>(std::nearbyint((w.YMax - map_.DetectorY[1]) * 479.0 / (w.YMax - w.YMin)));
  EXPECT_EQ(picture.pixels[row * 640 + column], 0xAA0000u);
  const std::string page = dir_.Read("pub/index.html");
  EXPECT_NE(page.find("Last fetch: BUSY"), std::string::npos) << page;
  EXPECT_NE(page.find("class=\"old\""), std::string::npos) << page;
}

// The published picture is the map as plotted, without the prompts that
// the wait before the second fetch left on the screen.
TEST_F(StatusScreen, PublishedPictureHoldsNoPrompt) {
  fs::create_directory("pub");
  map_.Options.PublishDirectory = "pub";
  publish::Publisher publisher;
  map_.Publisher = &publisher;
  StubFetch({ResultLine("OK"), ResultLine("OK")}, std::string(2000, '2'));
  When([&] { return Runs() == 1 && Showing(27, 2, "Use arrow keys"); }, [&] { Key("\r"); });
  When([&] { return Runs() == 2 && Showing(27, 2, "Use arrow keys"); }, [&] { Key("\x1b"); });
  Run();
  platform::RgbPicture picture;
  ASSERT_TRUE(platform::LoadPng("pub/map.png", picture));
  auto reference = std::make_unique<map_fixture::MemoryPc>();
  auto copy = std::make_unique<freeway::MapState>(map_);
  freeway::MapState& map = *copy;
  freeway::ChooseGraphicsMode(reference->pc, map);
  ASSERT_EQ(freeway::DrawAreaMap(reference->pc, map, "x"), "");
  freeway::PlotDetectors(reference->pc, map);
  const platform::Screen& drawn = reference->pc.screen();
  int differ = 0;
  for (int y = 25 * 16; y < 28 * 16; ++y)
    for (int x = 0; x < 640; ++x)
      differ += picture.pixels[y * 640 + x] != platform::PaletteRgb(drawn.mode(), drawn.PixelAt(x, y));
  EXPECT_EQ(differ, 0) << "pixels of the prompt rows unlike the map's";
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

// The kiosk: no single stray input leaves the map or fetches; Esc (or the
// right button, in mouse operation) held three seconds does.
TEST_F(StatusScreen, KioskKeepsItsMapThroughStrayInputAndLeavesOnAHold) {
  struct Case {
    const char* name;
    bool mouse;
    bool hold_right;  // the right button held to leave, else Esc
  };
  const Case cases[] = {{"keyboard", false, false}, {"mouse, Esc held", true, false}, {"mouse, right held", true, true}};
  for (const Case& c : cases) {
    NextCase();
    if (c.mouse) UseMouse(100, 300);
    else SetMouse(false);
    map_.Options.RefreshMinutes = 30;
    map_.Options.Kiosk = true;
    StubFetch({ResultLine("OK"), ResultLine("OK")}, "0");
    const std::string prompt = c.mouse ? "      Left Mouse to zoom" : "Use arrow keys";
    auto waiting = [&] { return Showing(27, 2, prompt); };
    platform::PointerState still{.present = true, .x = 100, .y = 300};
    platform::PointerState right = still;
    right.right = true;
    double at = 0, held_from = 0, left_after = 0;
    When(waiting, [&] {
      Key("\x1b");
      if (c.mouse) backend_.Tap(false, true);
      at = clock_.SteadySeconds();
    });
    // A hold let go too soon starts the count again.
    When([&] { return clock_.SteadySeconds() - at >= 5; }, [&] {
      if (c.hold_right) backend_.SetPointer(right);
      else backend_.escape_down = true;
      at = clock_.SteadySeconds();
    });
    When([&] { return clock_.SteadySeconds() - at >= 2; }, [&] {
      EXPECT_TRUE(waiting()) << c.name << ": left before the three seconds";
      backend_.escape_down = false;
      backend_.SetPointer(still);
      at = clock_.SteadySeconds();
    });
    When([&] { return clock_.SteadySeconds() - at >= 1; }, [&] {
      EXPECT_TRUE(waiting()) << c.name;
      if (c.hold_right) backend_.SetPointer(right);
      else backend_.escape_down = true;
      held_from = clock_.SteadySeconds();
    });
    Run();
    left_after = clock_.SteadySeconds() - held_from;
    backend_.escape_down = false;
    backend_.SetPointer(still);
    EXPECT_EQ(next_, steps_.size()) << c.name;
    EXPECT_EQ(Runs(), 1) << c.name << ": a stray Esc fetched";
    EXPECT_GE(left_after, 3) << c.name;
    EXPECT_LT(left_after, 3.1) << c.name;
    EXPECT_FALSE(pc_.keyboard().Waiting()) << c.name << ": the held key's repeats reach the menu";
  }
}

// A kiosk's zoom view goes back by itself after a minute without input,
// and the fetch that came due meanwhile follows.
TEST_F(StatusScreen, KioskZoomViewComesBackByItself) {
  for (bool mouse : {false, true}) {
    NextCase();
    if (mouse) UseMouse(100, 300);
    else SetMouse(false);
    map_.Options.RefreshMinutes = 1;
    map_.Options.Kiosk = true;
    StubFetch({ResultLine("OK"), ResultLine("OK")}, "0");
    const std::string prompt = mouse ? "      Left Mouse to zoom" : "Use arrow keys";
    const std::string zoom_prompt = mouse ? "Press Right Mouse" : "Esc to Exit to Area Map";
    const int zoom_row = mouse ? 27 : 26;
    double opened = 0, last_input = 0, back_after = -1;
    When([&] { return Showing(27, 2, prompt); }, [&] {
      if (mouse) backend_.Tap(true, false);
      else Key(platform::ExtendedKey(platform::kScanF10));
    });
    When([&] { return Showing(zoom_row, 2, zoom_prompt); }, [&] { opened = clock_.SteadySeconds(); });
    // Input in the view puts the return off.
    When([&] { return clock_.SteadySeconds() - opened >= 40; }, [&] {
      if (mouse) backend_.SetPointer({.present = true, .x = 120, .y = 310});
      else Key("a");
      last_input = clock_.SteadySeconds();
    });
    When([&] { return Showing(27, 2, prompt); }, [&] { back_after = clock_.SteadySeconds() - last_input; });
    When([&] { return Runs() == 2 && Showing(27, 2, prompt); }, [&] { backend_.escape_down = true; });
    Run();
    backend_.escape_down = false;
    EXPECT_EQ(next_, steps_.size()) << mouse;
    EXPECT_GE(back_after, 60) << mouse;
    EXPECT_LT(back_after, 61) << mouse;
    EXPECT_EQ(Runs(), 2) << mouse;
  }
}

// A kiosk tells old data on the map and, at a failure prompt, the next try;
// the line goes when good data comes. A stray Esc that cut a fetch short
// does not stop the refresh.
TEST_F(StatusScreen, KioskSaysHowOldItsDataIsAndWhenItTriesNext) {
  struct Case {
    const char* name;
    int minutes;
    std::vector<std::string> results;
    int old_after_runs;  // the line shows at this run's prompt
    const char* line;
  };
  const Case cases[] = {
      {"twice the interval", 5, {"OK", "BUSY", "Bail Out", "NO DIAL", "OK"}, 3, "DATA 10 MIN OLD"},
      {"the data's expiry", 15, {"OK", "Time Out", "OK"}, 2, "DATA 20 MIN OLD"},
      {"no data yet", 5, {"BUSY", "BUSY", "BUSY", "OK"}, 3, "NO DATA FOR 10 MIN"},
      // The map's marks wiped: the line says at once that none are on show.
      {"data expired", 5, {"OK", "Data Expired", "OK"}, 2, "NO DATA, LAST 5 MIN OLD"},
  };
  for (const Case& c : cases) {
    NextCase();
    backend_.waits = 0;  // each case's own stretch of time
    SetMouse(false);
    map_ = MapState{};
    map_.Options.RefreshMinutes = c.minutes;
    map_.Options.Kiosk = true;
    std::vector<std::string> lines;
    for (const std::string& r : c.results) lines.push_back(ResultLine(r));
    StubFetch(lines, "0");
    const int runs = static_cast<int>(c.results.size());
    std::string next_try, old_line, early_line, after_line;
    int old_background = -1;
    auto prompt = [&] { return Showing(27, 8, "Esc to Exit"); };
    When([&] { return Runs() == 2 && prompt(); }, [&] {
      platform::LocalTime due = clock_.Now();
      int at = (due.hour * 3600 + due.minute * 60 + due.second + c.minutes * 60) % 86400;
      char text[16];
      std::snprintf(text, sizeof text, "%02d:%02d", at / 3600, at / 60 % 60);
      next_try = TextAt(28, 2, 14) + " / " + text;
      early_line = TextAt(6, 55, 4);
    });
    When([&] { return Runs() == c.old_after_runs && prompt() && TextAt(6, 55, 4) != "    "; }, [&] {
      old_line = TextAt(6, 55, static_cast<int>(std::string(c.line).size()));
      old_background = pc_.screen().PixelAt(8 * 54, 16 * 5);  // the first cell's top-left pixel
    });
    When([&] { return Runs() == runs && Showing(27, 2, "Use arrow keys"); }, [&] {
      after_line = TextAt(6, 55, 4);
      backend_.escape_down = true;
    });
    Run();
    backend_.escape_down = false;
    EXPECT_EQ(next_, steps_.size()) << c.name;
    EXPECT_EQ(Runs(), runs) << c.name;
    EXPECT_EQ(next_try.substr(0, 9), "Next try ") << c.name;
    EXPECT_EQ(next_try.substr(9, 5), next_try.substr(17, 5)) << c.name;
    EXPECT_NE(early_line, "DATA") << c.name;  // (the expired case says no data at once)
    EXPECT_EQ(old_line, c.line) << c.name;
    EXPECT_EQ(old_background, 4) << c.name;
    EXPECT_NE(after_line, "DATA") << c.name;
  }
}

// The wall display's clock shows the minute it is: it turns on the minute,
// not a minute after the plot, and it and the old-data line go on while a
// fetch runs; the date line turns at midnight with it. A desk station keeps
// the program's own rules: the clock ticks a minute after it was armed,
// stands through a fetch, and the date is the day the map opened.
TEST_F(StatusScreen, KioskClockAndDateKeepTheTimeThroughAFetch) {
  struct Case {
    const char* name;
    bool kiosk;
    platform::LocalTime start;
    const char* clock_in_fetch;  // "Current Time" while the fetch has run 11 minutes
    const char* age_in_fetch;    // the first cells of the old-data line then
    const char* clock_after;     // a second after the next minute
    bool date_turned;            // the date line then tells the day it is
  };
  const Case cases[] = {
      {"kiosk", true, {2026, 12, 22, 0, 10, 0, 30, 0}, "10:11", "NO DATA FOR 11", "10:12", false},
      {"desk", false, {2026, 12, 22, 0, 10, 0, 30, 0}, "10:00", "    ", "10:11", false},
      {"kiosk at midnight", true, {2026, 12, 22, 0, 23, 48, 30, 0}, "23:59", "NO DATA FOR 11", "00:00", true},
      {"desk at midnight", false, {2026, 12, 22, 0, 23, 48, 30, 0}, "23:48", "    ", "23:59", false},
  };
  for (const Case& c : cases) {
    NextCase();
    clock_.Set(c.start);
    SetMouse(false);
    map_ = MapState{};
    map_.Options.RefreshMinutes = 5;
    map_.Options.Kiosk = c.kiosk;
    // The first fetch takes 11 minutes of the station's clock: it waits
    // until the test lets it go, and the clock moves meanwhile.
    StubFetch({ResultLine("OK"), ResultLine("OK")}, "0");
    fs::rename("halvidor", "halvidor.now");
    WriteFile("halvidor",
              "#!/bin/sh\n"
              "if [ ! -e runs ]; then touch busy; i=0\n"
              "  while [ ! -e go ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done; fi\n"
              "rm -f busy go\nexec ./halvidor.now\n");
    chmod("halvidor", 0755);
    std::string clock_in_fetch, age_in_fetch, clock_after, date_after;
    double fetch_from = -1;
    backend_.on_pump = [&](platform::Keyboard&) {
      if (!fs::exists("busy") || fs::exists("go")) return;
      if (fetch_from < 0) fetch_from = clock_.SteadySeconds();
      clock_.Advance(5);
      if (clock_.SteadySeconds() - fetch_from < 11 * 60 + 5) return;
      clock_in_fetch = TextAt(5, 69, 5);
      age_in_fetch = TextAt(6, 55, static_cast<int>(std::string(c.age_in_fetch).size()));
      WriteFile("go", "");
    };
    auto seconds_of_day = [&] {
      platform::LocalTime t = clock_.Now();
      return t.hour * 3600 + t.minute * 60 + t.second;
    };
    // The fetch ends some seconds past its 11 minutes: the plot comes before the next minute.
    const int plotted_at = (c.start.hour * 3600 + c.start.minute * 60 + c.start.second + 11 * 60 + 10) % 86400;
    const int next_minute = (plotted_at / 60 + 1) * 60 % 86400;
    When([&] { return Runs() == 1 && Showing(27, 2, "Use arrow keys") && seconds_of_day() == next_minute + 1; },
         [&] {
           clock_after = TextAt(5, 69, 5);
           date_after = TextAt(3, 55, static_cast<int>(freeway::MakeDateLine(clock_.Now()).size()));
           if (c.kiosk) backend_.escape_down = true;
           else Key("\x1b");
         });
    Run();
    backend_.on_pump = nullptr;
    backend_.escape_down = false;
    EXPECT_EQ(next_, steps_.size()) << c.name;
    EXPECT_EQ(clock_in_fetch, c.clock_in_fetch) << c.name;
    EXPECT_EQ(age_in_fetch, c.age_in_fetch) << c.name;
    EXPECT_EQ(clock_after, c.clock_after) << c.name;
    const bool today = date_after == freeway::MakeDateLine(clock_.Now());
    if (c.date_turned || c.start.hour < 23) EXPECT_TRUE(today) << c.name << ": " << date_after;
    else EXPECT_FALSE(today) << c.name << ": " << date_after;
  }
}

// Without the kiosk the map is left as ever, by Esc, and says nothing of age.
TEST_F(StatusScreen, WithoutTheKioskNoAgeLineAndEscLeaves) {
  map_.Options.RefreshMinutes = 1;
  StubFetch({ResultLine("BUSY"), ResultLine("BUSY"), ResultLine("BUSY")}, "0");
  std::string row28, row6;
  When([&] { return Runs() == 3 && Showing(27, 8, "Esc to Exit"); }, [&] {
    row28 = TextAt(28, 2, 8);
    row6 = TextAt(6, 55, 4);
    Key("\x1b");
  });
  Run();
  EXPECT_EQ(next_, steps_.size());
  EXPECT_EQ(row28, std::string(8, ' '));
  EXPECT_NE(row6, "NO D");
}
