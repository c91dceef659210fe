// The freeway status screen with bad installed files, on the memory screen:
// whatever is wrong with a file, the user is told what, gets back to the
// menu, and the program neither crashes nor hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fwymap/freeway/freeway.h"
#include "fwymap/freeway/freeway_lines.h"
#include "fwymap/mouse/mouse.h"
#include "platform/host/files.h"
#include "platform/pc/pcbios.h"
#include "tests/map_fixture.h"

namespace {

namespace fs = std::filesystem;
using map_fixture::Installed;
using map_fixture::TextAt;

const std::string kOkLine = "10:15:30 12-22-2026 OK" + std::string(52, ' ');

// One group of a four-line file, with the points in its columns.
std::string Group(int easting1, int northing1, int easting2, int northing2) {
  char text[96];
  std::snprintf(text, sizeof text, "405\r\n%6d  %7d\r\n%6d  %7d\r\n\r\n", easting1, northing1, easting2,
                northing2);
  return text;
}

// The first `count` lines of a file, each with its CR LF.
std::string FirstLines(const std::string& text, int count) {
  size_t end = 0;
  for (int i = 0; i < count && end != std::string::npos; ++i) end = text.find("\r\n", end) + 2;
  return text.substr(0, end);
}

std::string SensorLine(int easting, int northing) {
  char text[64];
  std::snprintf(text, sizeof text, "405N012.50     %6d           %7d\r\n", easting, northing);
  return text;
}

// What the user saw of the map on the way back to the menu.
struct Seen {
  std::string problem;      // the line under "cannot be shown", if that screen came
  std::string status_area;  // row 11 at the failure prompt, if it came
  std::string zoom_top;     // row 1 of the zoom view, if one was opened
  bool map_waited = false;  // the map was drawn and waited for a key
  platform::Picture map;    // the screen at that wait
};

// A station of the installed region and a stand-in fetch program; the map
// runs in keyboard operation, and a driver answers each screen it reaches:
// a key for a problem, Esc at the failure prompt, F10 (once, when a zoom is
// wanted) and then Esc at the map's wait, Esc in the zoom view.
class MapFaults : public ::testing::Test {
 public:
  void SetUp() override {
    for (const char* name : {"Coast.utm", "Xyminmax.txt", "Sensor.utm", "Fwy.utm", "Fwylabel.txt"})
      dir_.Write(name, Installed(name));
    for (int k = 0; k < 10; ++k) dir_.Write(StripName(k), Installed(StripName(k)));
    dir_.Write("BREVANOR.INI", "COM12400    555 0147         FWY001N");
    Fetches(kOkLine, std::string(1987, '0') + "\r\n");
  }

  static std::string StripName(int k) { return "Map" + std::to_string(k) + ".grh"; }

  // Every run of "halvidor" leaves this message line and this status file.
  void Fetches(const std::string& message_line, const std::string& states) {
    dir_.Write("message.txt", message_line + "\r\n");
    dir_.Write("states.txt", states);
    dir_.Write("halvidor", "#!/bin/sh\ncp message.txt BREVANOR.MSG\ncp states.txt SENSOR.STA\n");
    chmod((dir_.path() / "halvidor").c_str(), 0755);
  }

  Seen Run(bool zoom = false) {
    Seen seen;
    bool zoomed = false;
    m_.backend.waits = 0;
    platform::Screen& screen = m_.pc.screen();
    m_.backend.on_wait = [&](platform::Keyboard& keyboard) {
      EXPECT_LT(m_.backend.waits, 100000) << "the map never went back to the menu";
      if (m_.backend.waits >= 100000) m_.backend.RequestClose();
      if (keyboard.Waiting()) return;
      if (screen.IsText()) {
        if (TextAt(screen, 10, 5, 39) == "The freeway status map cannot be shown:") {
          seen.problem = TextAt(screen, 12, 5, 74);
          seen.problem.erase(seen.problem.find_last_not_of(' ') + 1);
          keyboard.Push(" ");
        }
        return;
      }
      if (TextAt(screen, 26, 2, 23) == "Esc to Exit to Area Map") {
        seen.zoom_top = TextAt(screen, 1, 2, 78);
        keyboard.Push("\x1b");
      } else if (TextAt(screen, 27, 8, 11) == "Esc to Exit" && TextAt(screen, 26, 2, 10) == "Press Ente") {
        seen.status_area = TextAt(screen, 11, 2, 13);
        keyboard.Push("\x1b");
      } else if (TextAt(screen, 27, 2, 14) == "Use arrow keys") {
        seen.map_waited = true;
        screen.KeepPicture(seen.map);
        keyboard.Push(zoom && !zoomed ? platform::ExtendedKey(platform::kScanF10) : "\x1b");
        zoomed = true;
      }
    };
    freeway::ShowAreaMap(m_.pc, map_, mouse_);
    EXPECT_EQ(screen.mode(), platform::VideoMode::kText80);
    EXPECT_FALSE(m_.pc.timer().Armed());
    return seen;
  }

  map_fixture::StationDir dir_;
  map_fixture::MemoryPc m_;
  platform::PcBios bios_{m_.pc};
  mouse::MouseState mouse_{bios_};
  freeway::MapState map_;
};

TEST_F(MapFaults, MissingOrUnusableFilesAreNamedOnTheWayBackToTheMenu) {
  struct Case {
    const char* name;
    std::function<void(MapFaults&)> spoil;
    std::string problem;
  };
  std::string strip = map_fixture::SolidStrip(7);
  const Case cases[] = {
      {"no Coast.utm", [](MapFaults& t) { t.dir_.Remove("Coast.utm"); }, "Coast.utm is missing"},
      {"no Xyminmax.txt", [](MapFaults& t) { t.dir_.Remove("Xyminmax.txt"); }, "Xyminmax.txt is missing"},
      {"no Sensor.utm", [](MapFaults& t) { t.dir_.Remove("Sensor.utm"); }, "Sensor.utm is missing"},
      {"no Brevanor.ini", [](MapFaults& t) { t.dir_.Remove("BREVANOR.INI"); },
       "Brevanor.ini, the settings file, is missing or cannot be read"},
      {"no strip", [](MapFaults& t) { t.dir_.Remove("Map4.grh"); }, "Map4.grh is missing"},
      {"Xyminmax.txt cut short", [](MapFaults& t) { t.dir_.Write("Xyminmax.txt", "346000,434000,3730000"); },
       "Xyminmax.txt holds fewer than four numbers"},
      {"strip with a wrong first byte",
       [&](MapFaults& t) { t.dir_.Write("Map2.grh", "\xFC" + strip.substr(1)); },
       "Map2.grh is not a picture strip"},
      {"strip longer than its buffer",
       [](MapFaults& t) { t.dir_.Write("Map7.grh", map_fixture::StripFile(std::vector<uint8_t>(15685, 0))); },
       "Map7.grh holds 15685 bytes, more than a strip (15684)"},
  };
  for (const Case& c : cases) {
    SetUp();
    c.spoil(*this);
    Seen seen = Run();
    EXPECT_EQ(seen.problem, c.problem) << c.name;
    EXPECT_FALSE(seen.map_waited) << c.name;
  }
}

// The map keeps its drawing from one visit to the next: a visit whose files
// are as the last one found them puts it back, and a strip spoiled between
// visits is still read and named, and drawn again once it is mended.
TEST_F(MapFaults, AVisitPutsBackTheLastVisitsMapOnlyWhileItsStripsAreTheSame) {
  auto same = [](const platform::Picture& a, const platform::Picture& b) {
    return a.mode == b.mode && a.pixels == b.pixels && a.characters == b.characters && a.attributes == b.attributes;
  };
  Seen first = Run();
  ASSERT_TRUE(first.map_waited) << first.problem;
  EXPECT_FALSE(map_.KeptMap.put_back);
  Seen again = Run();
  EXPECT_TRUE(map_.KeptMap.put_back);
  EXPECT_TRUE(same(again.map, first.map));

  const std::string installed = Installed("Map2.grh");
  struct Case {
    const char* name;
    std::string bytes;
    std::string problem;
  };
  std::string changed = installed;
  for (size_t i = 2000; i < 2400; ++i) changed[i] = static_cast<char>(changed[i] ^ 0x55);
  const Case cases[] = {
      {"a strip spoiled", "garbage", "Map2.grh is not a picture strip"},
      {"mended", installed, ""},
      {"bytes of it changed, same size", changed, ""},
  };
  for (const Case& c : cases) {
    dir_.Write("Map2.grh", c.bytes);
    Seen seen = Run();
    EXPECT_EQ(seen.problem, c.problem) << c.name;
    EXPECT_EQ(seen.map_waited, c.problem.empty()) << c.name;
    EXPECT_FALSE(map_.KeptMap.put_back) << c.name;
  }
  // The changed strip is drawn: the map is not the one first kept.
  Seen last = Run();
  EXPECT_TRUE(map_.KeptMap.put_back);
  EXPECT_FALSE(same(last.map, first.map));
}

// Files that can be read only in part are not taken as if whole: the map
// says which file is damaged instead of leaving out what did not fit.
TEST_F(MapFaults, FilesCutInsideAGroupOrPastTheirTablesAreNamed) {
  std::string coast_pieces, sensors, segments;
  for (int j = 0; j <= freeway::kCoastCapacity / 2; ++j)
    coast_pieces += Group(350000 + j, 3750000, 350100 + j, 3750100);
  for (int j = 0; j <= freeway::kDetectorCapacity; ++j) sensors += SensorLine(350000 + j, 3750000);
  for (int j = 0; j <= freeway::kSegmentCapacity; ++j)
    segments += Group(380000 + j, 3760000, 380100 + j, 3760100);
  std::string coast = Installed("Coast.utm");
  std::string fwy = Installed("Fwy.utm");
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    bool in_zoom;  // the zoom view reads it, and says so on its top row
  };
  const Case cases[] = {
      {"Coast.utm cut after line B", "Coast.utm", FirstLines(coast, 4 * 10 + 2), false},
      {"Coast.utm past 500 pieces", "Coast.utm", coast_pieces, false},
      {"Sensor.utm past 2000 detectors", "Sensor.utm", sensors + "END\r\n", false},
      {"Fwy.utm cut after line B", "Fwy.utm", FirstLines(fwy, 4 * 10 + 2), true},
      {"Fwy.utm past 2200 segments", "Fwy.utm", segments, true},
  };
  for (const Case& c : cases) {
    SetUp();
    dir_.Write(c.file, c.bytes);
    Seen seen = Run(c.in_zoom);
    const std::string& said = c.in_zoom ? seen.zoom_top : seen.problem;
    EXPECT_NE(said.find(c.file), std::string::npos) << c.name << ": " << said;
  }
}

// A point beyond single precision ("d48" is a double-precision exponent):
// the map and the zoom view are drawn without it, and nothing hangs.
TEST_F(MapFaults, PointsBeyondSinglePrecisionAreDrawnWithoutHanging) {
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
  };
  const Case cases[] = {
      {"coast", "Coast.utm", "405\r\n346d48  3767632\r\n346748  3767630\r\n\r\n" + Installed("Coast.utm")},
      {"freeway", "Fwy.utm", "405\r\n398d48  3738688\r\n398495  3738858\r\n\r\n" + Installed("Fwy.utm")},
  };
  for (const Case& c : cases) {
    SetUp();
    dir_.Write(c.file, c.bytes);
    Seen seen = Run(/*zoom=*/true);
    EXPECT_TRUE(seen.map_waited) << c.name;
    EXPECT_EQ(seen.problem, "") << c.name;
  }
}

TEST_F(MapFaults, AnEmptyStatusFileAfterOkIsAFailureThatKeepsTheLastStates) {
  for (const std::string& states : {std::string(), std::string("\r\n")}) {
    SetUp();
    Fetches(kOkLine, states);
    map_.StatusText = "kept";
    Seen seen = Run();
    EXPECT_EQ(seen.status_area, "No states    ") << states.size();
    EXPECT_EQ(map_.StatusText, "kept");
  }
}

// A wall display has nobody to press a key: a file it cannot use is said
// (on the text screen before the map can be drawn, on the map's top row
// after) and tried again, and keys meanwhile are stray presses; once the
// file is back, the map shows whole and the menu never came.
TEST_F(MapFaults, AWallDisplaySaysItsFileProblemsAndTriesAgain) {
  struct Case {
    const char* name;
    const char* file;
    std::string problem;
    bool on_map;  // said on the map, else on the text screen
  };
  const Case cases[] = {
      {"no Coast.utm", "Coast.utm", "Coast.utm is missing", false},
      {"no Sensor.utm", "Sensor.utm", "Sensor.utm is missing", false},
      {"no strip", "Map4.grh", "Map4.grh is missing", true},
  };
  for (const Case& c : cases) {
    map_ = freeway::MapState{};
    map_.Options.Kiosk = true;
    map_.Options.RefreshMinutes = 5;
    const std::string kept = Installed(c.file);
    dir_.Remove(c.file);
    platform::Screen& screen = m_.pc.screen();
    double said_at = -1, whole_at = -1;
    std::string said, retry_line, top_after;
    m_.backend.waits = 0;
    m_.backend.on_wait = [&](platform::Keyboard& keyboard) {
      if (m_.backend.waits >= 200000) {
        ADD_FAILURE() << c.name << ": never came back";
        m_.backend.RequestClose();
      }
      const double now = m_.clock.SteadySeconds();
      if (said_at < 0) {
        if (screen.IsText() && TextAt(screen, 10, 5, 39) == "The freeway status map cannot be shown:") {
          said = TextAt(screen, 12, 5, static_cast<int>(c.problem.size()));
          retry_line = TextAt(screen, 14, 5, 40);
        } else if (!screen.IsText() && TextAt(screen, 27, 2, 14) == "Use arrow keys") {
          said = TextAt(screen, 1, 2, static_cast<int>(c.problem.size()));
        } else {
          return;
        }
        said_at = now;
        keyboard.Push(" ");  // a stray key: no way to the menu
        keyboard.Push("\x1b");
        return;
      }
      if (whole_at < 0 && now - said_at > 30) {
        dir_.Write(c.file, kept);
        whole_at = now;
      }
      // After the next try (five minutes; the refresh, on the map) the map is whole.
      if (whole_at >= 0 && now - said_at > 5 * 60 + 10 && !screen.IsText() &&
          TextAt(screen, 27, 2, 14) == "Use arrow keys") {
        top_after = TextAt(screen, 1, 2, static_cast<int>(c.problem.size()));
        m_.backend.escape_down = true;  // the wall display's own way out
      }
    };
    freeway::ShowAreaMap(m_.pc, map_, mouse_);
    m_.backend.escape_down = false;
    EXPECT_EQ(said, c.problem) << c.name;
    if (!c.on_map) {
      EXPECT_EQ(retry_line, "It is tried again in 5 minutes          ") << c.name;
    }
    EXPECT_EQ(top_after, std::string(c.problem.size(), ' ')) << c.name;
    EXPECT_EQ(screen.mode(), platform::VideoMode::kText80) << c.name;
  }
}

}  // namespace
