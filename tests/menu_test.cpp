// The start-up and the menu FWY on the memory screen: the label rule, the
// form as designed, its keys and clicks, the notices, the exit, and the
// start-up picture through the viewer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fwymap/fwy.h"
#include "fwymap/mouse/mouse.h"
#include "tests/station_dir.h"
#include "platform/pc/clock.h"
#include "platform/pc/forms.h"
#include "platform/host/shell.h"
#include "platform/host/start.h"
#include "platform/pc/memory_backend.h"
#include "platform/pc/pc.h"
#include "tests/helpers/scripted_user.h"

namespace {

using platform::ExtendedKey;
using platform::Keyboard;
using Rows = std::vector<std::string>;

const std::string kShiftTab = ExtendedKey(platform::kScanShiftTab);

// A fresh directory to work in, removed at the end.
using TempCwd = test_support::StationDir;

// A viewer that only writes down how it was called.
const char kFakePicem[] = "#!/bin/sh\necho \"$@\" >> picem.log\n";

// The program on the memory screen, in a directory of its own with the
// fake viewer. Its idle waits play a script of user actions, one a wait.
struct MenuRig : test_support::ScriptedUser {
  MenuRig()
      : ScriptedUser(backend), backend(clock), pc(clock, backend), bios(pc),
        fwy(pc, bios, [this] { if (area_map) area_map(); }) {
    bios.InstallMouseDriver(platform::MouseDriverKind::kDriver);
    dir.Write("picem", kFakePicem, true);
    backend.on_wait = [this](Keyboard& keyboard) {
      if (WaitedTooOften()) keyboard.Push("\x1b");  // ends a notice that would not see the close
      // The user acts once the menu has come up (the viewer waits too).
      started = started || platform::AnyFormShowing(fwy.forms);
      if (started) PlayNext(keyboard);
    };
  }
  // A click on a cell: the left button held over two samples (pressed on
  // one cell, let go on the other), or a tap, pressed and let go between
  // two samples.
  void Click(int row, int column, int release_row, int release_column, bool tap) {
    if (!tap) {
      Pointer(row, column, true);
      Pointer(release_row, release_column, false);
      return;
    }
    Pointer(row, column, false);
    steps.push_back([this](Keyboard&) { backend.Tap(true, false); });
    Then([] {});  // seen down at the next sample, let go at the one after
  }
  platform::Screen& screen() { return pc.screen(); }
  int PictureRuns() const {
    std::string log = dir.Read("picem.log");
    return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
  }

  TempCwd dir;
  platform::FakeClock clock;
  platform::MemoryBackend backend;
  platform::Pc pc;
  platform::PcBios bios;
  std::function<void()> area_map;
  fwy::FwyState fwy;
  bool started = false;
};

// Cells counted from 0, as the form counts them.
std::string Text(platform::Screen& screen, int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length; ++c)
    text += static_cast<char>(screen.CharacterAt(row + 1, c + 1));
  return text;
}
int Attr(platform::Screen& screen, int row, int column) {
  return screen.AttributeAt(row + 1, column + 1);
}

const platform::ControlDesign& Control(const platform::FormDesign& form, const std::string& name) {
  for (const auto& control : form.controls)
    if (control.name == name) return control;
  throw std::runtime_error("no control " + name);
}

// The first and last column (from 1) of what is not blank in a row, 0 when blank.
std::pair<int, int> Extent(const std::string& row) {
  size_t first = row.find_first_not_of(' ');
  if (first == std::string::npos) return {0, 0};
  return {static_cast<int>(first) + 1, static_cast<int>(row.find_last_not_of(' ')) + 1};
}

TEST(LabelRule, Table) {
  struct Case {
    const char* name;
    std::string caption;
    int width;
    Rows rows;
  };
  const Case cases[] = {
      {"fits", "ab cd", 5, {"ab cd"}},
      {"break at the last blank", "abc defg", 5, {"abc ", "defg"}},
      {"break at a tab", "ab\tcdef", 5, {"ab\t", "cdef"}},
      {"a blank that overflows ends the row", "ab cd ef", 5, {"ab cd", "ef"}},
      {"blanks after the overflowing one lead the next row", "abcde   x", 5, {"abcde", "  x"}},
      {"a word longer than the width is cut, the rest dropped", "abcdefgh ij", 5, {"abcde", "ij"}},
      {"a cut word at the end", "abcdefgh", 5, {"abcde"}},
      {"a cut word takes its line end with it", "abcdefg\r\nxy", 5, {"abcde", "xy"}},
      {"a cut word before a tab", "abcdefg\txy", 5, {"abcde", "xy"}},
      {"the word after a break may be cut", "ab cdefghij k", 5, {"ab ", "cdefg", "k"}},
      {"CR", "ab\rcd", 5, {"ab", "cd"}},
      {"LF", "ab\ncd", 5, {"ab", "cd"}},
      {"CR LF", "ab\r\ncd", 5, {"ab", "cd"}},
      {"LF CR", "ab\n\rcd", 5, {"ab", "cd"}},
      {"two CRs make an empty row", "ab\r\rcd", 5, {"ab", "", "cd"}},
      {"CR LF CR LF", "ab\r\n\r\ncd", 5, {"ab", "", "cd"}},
      {"a line end restarts the count", "abcd\r\nefghi", 5, {"abcd", "efghi"}},
      {"width one", "a b", 1, {"a", "b"}},
      {"empty", "", 5, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::LayOutCaption(c.caption, c.width), c.rows) << c.name;
}

TEST(LabelRule, TheLogoShowsTheMonogramAndTheMakersName) {
  const platform::FormDesign design = fwy::FwyDesign();
  const platform::ControlDesign& logo = Control(design, "Label1");
  EXPECT_EQ(logo.caption.size(), 253u);
  for (char c : logo.caption) EXPECT_TRUE(c == ' ' || (c >= 'A' && c <= 'Z')) << int(c);
  Rows rows = platform::LayOutCaption(logo.caption, logo.width);
  ASSERT_GE(rows.size(), 10u);
  ASSERT_LE(rows.size(), 11u);
  rows.resize(11);  // rows past the caption show only the background
  EXPECT_EQ(Extent(rows[0]).first, 0);
  EXPECT_EQ(Extent(rows[8]).first, 0);
  EXPECT_EQ(Extent(rows[10]).first, 0);
  EXPECT_EQ(rows[9], "    B R E V A N O R");  // columns 5 to 19
  EXPECT_EQ(Extent(rows[9]), std::make_pair(5, 19));
  // The monogram: rows 2 to 8, the B's left edge bowing, all within 4 to 22.
  const int left_edges[] = {7, 6, 5, 4, 5, 6};
  int leftmost = 99, rightmost = 0;
  for (int r = 1; r <= 7; ++r) {
    auto [first, last] = Extent(rows[r]);
    ASSERT_GT(first, 0) << "row " << r + 1;
    if (r <= 6) {
      EXPECT_EQ(first, left_edges[r - 1]) << "row " << r + 1;
    }
    EXPECT_EQ(rows[r][first - 1], 'B') << "row " << r + 1;
    EXPECT_EQ(rows[r][last - 1], 'O') << "row " << r + 1;
    for (char c : rows[r]) EXPECT_TRUE(c == ' ' || c == 'B' || c == 'O');
    leftmost = std::min(leftmost, first);
    rightmost = std::max(rightmost, last);
  }
  EXPECT_EQ(leftmost, 4);
  EXPECT_EQ(rightmost, 22);
}

TEST(LabelRule, TheBannerShowsTheRulesTheNameAndTheVersion) {
  const platform::FormDesign design = fwy::FwyDesign();
  const platform::ControlDesign& banner = Control(design, "Label2");
  Rows rows = platform::LayOutCaption(banner.caption, banner.width);
  // Rows keep the blanks before the one that ended them.
  const std::string rule = "  " + std::string(26, '=') + "  ";  // columns 3 to 28
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], rule);
  auto [first, last] = Extent(rows[1]);
  EXPECT_EQ(rows[1].substr(first - 1, last - first + 1), "P E L O R I X");
  EXPECT_LE(std::abs((first - 1) - (banner.width - last)), 1) << "centred";
  EXPECT_EQ(rows[2], "      V E R S I O N  1.0      ");  // columns 7 to 24
  EXPECT_EQ(rows[3], rule.substr(0, 28));
}

// What the menu shows: the form, the buttons and the labels in their cells
// and colours, the focus mark on `focused`.
void ExpectMenu(platform::Screen& screen, const std::string& focused) {
  EXPECT_TRUE(screen.IsText());
  EXPECT_EQ(Attr(screen, 0, 0), 0x1D);    // blue form, light magenta
  EXPECT_EQ(Attr(screen, 24, 79), 0x1D);
  EXPECT_EQ(Attr(screen, 14, 40), 0x1D);
  struct Button {
    const char* name;
    int top;
    std::string middle_row;
  };
  const Button buttons[] = {{"ComFwy", 7, "Freeway Status"},
                            {"ComBus", 11, "Bus and Transit"},
                            {"ComCarpool", 15, "Carpooling"},
                            {"ComExit", 19, "Exit"}};
  for (const Button& b : buttons) {
    for (int r = b.top; r < b.top + 3; ++r)
      for (int c = 51; c < 68; ++c)
        EXPECT_EQ(Attr(screen, r, c), 0xF0) << b.name << " " << r << "," << c;
    EXPECT_EQ(Attr(screen, b.top, 50), 0x1D);
    EXPECT_EQ(Attr(screen, b.top, 68), 0x1D);
    EXPECT_EQ(Attr(screen, b.top + 3, 51), 0x1D);
    int at = 51 + (17 - static_cast<int>(b.middle_row.size())) / 2;
    EXPECT_EQ(Text(screen, b.top + 1, at, static_cast<int>(b.middle_row.size())), b.middle_row);
    // The focus marks a blank away from the caption, or at the button's edges.
    bool mark = b.name == focused;
    int left_mark = std::max(51, at - 2);
    int right_mark = std::min(67, at + static_cast<int>(b.middle_row.size()) + 1);
    EXPECT_EQ(Text(screen, b.top + 1, left_mark, 1)[0], mark ? '\x10' : ' ') << b.name;
    EXPECT_EQ(Text(screen, b.top + 1, right_mark, 1)[0], mark ? '\x11' : ' ') << b.name;
  }
  // Label1: bright white with blue letters, rows 2 to 12, columns 10 to 34.
  for (int r = 2; r <= 12; ++r) {
    EXPECT_EQ(Attr(screen, r, 10), 0xF1) << r;
    EXPECT_EQ(Attr(screen, r, 34), 0xF1) << r;
    EXPECT_EQ(Attr(screen, r, 9), 0x1D) << r;
    EXPECT_EQ(Attr(screen, r, 35), 0x1D) << r;
  }
  EXPECT_EQ(Attr(screen, 13, 10), 0x1D);
  EXPECT_EQ(Text(screen, 11, 10, 25), "    B R E V A N O R      ");
  EXPECT_EQ(Text(screen, 6, 10, 25), "   BBBBBB    OO   OO     ");
  EXPECT_EQ(Text(screen, 12, 10, 25), std::string(25, ' '));
  // Label2 and Label3: black on light magenta.
  EXPECT_EQ(Text(screen, 0, 44, 30), "  ==========================  ");
  EXPECT_EQ(Text(screen, 2, 44, 30), "      V E R S I O N  1.0      ");
  for (int r = 0; r <= 3; ++r) {
    EXPECT_EQ(Attr(screen, r, 44), 0xD0);
    EXPECT_EQ(Attr(screen, r, 73), 0xD0);
    EXPECT_EQ(Attr(screen, r, 74), 0x1D);
  }
  EXPECT_EQ(Attr(screen, 4, 44), 0x1D);
  EXPECT_EQ(Text(screen, 15, 9, 27), " Please Select Your Choice ");
  EXPECT_EQ(Attr(screen, 15, 9), 0xD0);
  EXPECT_EQ(Attr(screen, 15, 35), 0xD0);
  EXPECT_EQ(Attr(screen, 15, 36), 0x1D);
  EXPECT_EQ(Attr(screen, 16, 9), 0x1D);
}

// A notice: red on blue at its rows and columns, a bare screen around it.
void ExpectNotice(platform::Screen& screen, bool bus) {
  struct Line {
    int row;
    int column;
    std::string text;
  };
  const std::vector<Line> lines =
      bus ? std::vector<Line>{{11, 20, "Bus information will be available in "},
                              {12, 23, "Pelorix, Version 2.0"},
                              {13, 24, "Press <Enter> to continue"}}
          : std::vector<Line>{{11, 20, "Carpool information will be available in "},
                              {12, 25, "Pelorix, Version 2.0"},
                              {13, 26, "Press <Enter> to continue"}};
  EXPECT_TRUE(screen.IsText());
  for (const Line& line : lines) {
    // Text from 1 here, as the notice writes it.
    int n = static_cast<int>(line.text.size());
    EXPECT_EQ(Text(screen, line.row - 1, line.column - 1, n), line.text) << line.row;
    for (int c = line.column; c < line.column + n; ++c)
      EXPECT_EQ(screen.AttributeAt(line.row, c), 0x14) << line.row << "," << c;
    EXPECT_EQ(screen.AttributeAt(line.row, line.column - 1), 0x07);
    EXPECT_EQ(screen.AttributeAt(line.row, line.column + n), 0x07);
  }
  // Nothing of the menu is left behind the notice.
  EXPECT_EQ(screen.CharacterAt(9, 53), ' ');
  EXPECT_EQ(screen.AttributeAt(9, 53), 0x07);
  EXPECT_EQ(screen.AttributeAt(1, 1), 0x07);
}

TEST(Menu, StartUpRunsTheViewerThenShowsTheMenuWithTheFocusOnFreewayStatus) {
  MenuRig rig;
  bool checked = false;
  rig.Then([&] {
    ExpectMenu(rig.screen(), "ComFwy");
    EXPECT_EQ(platform::FocusedControl(rig.fwy.forms, "FWY"), "ComFwy");
    EXPECT_EQ(rig.dir.Read("picem.log"), "/s /w:1500 brevanor.pcx\n");
    checked = true;
  });
  rig.Close();
  fwy::StartFwy(rig.fwy);
  EXPECT_TRUE(checked);
}

// A kiosk: after the picture the area map comes at once, the menu never
// drawn before it; leaving the map shows the menu as a choice would.
TEST(Menu, StraightToTheAreaMapAfterThePicture) {
  MenuRig rig;
  rig.fwy.straight_to_map = true;
  int maps = 0;
  rig.area_map = [&] {
    ++maps;
    EXPECT_EQ(rig.PictureRuns(), 1);
    EXPECT_NE(Attr(rig.screen(), 0, 0), 0x1D) << "the menu showed before the map";
    EXPECT_EQ(Text(rig.screen(), 8, 51, 17), std::string(17, ' ')) << "the menu showed before the map";
  };
  bool checked = false;
  rig.Then([&] {
    ExpectMenu(rig.screen(), "ComFwy");
    checked = true;
  });
  rig.Close();
  fwy::StartFwy(rig.fwy);
  EXPECT_EQ(maps, 1);
  EXPECT_TRUE(checked);
}

// A wall display: the menu and the notices that wait for a person go back
// to the area map after five minutes without input; input puts it off.
// Without the time they wait as ever.
TEST(Menu, NobodyAnsweringGoesBackToTheAreaMap) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // to the screen that waits
    double idle_seconds;
    double key_after;  // a stray key this long after it came (0: none)
    double map_after;  // the map comes this long after the screen (0: never)
  };
  const Case cases[] = {
      {"menu", {}, 300, 0, 300},
      {"menu, a key puts it off", {}, 300, 200, 500},
      {"bus notice", {"\t", "\r"}, 300, 0, 300},
      {"carpool notice", {"\t", "\t", "\r"}, 300, 0, 300},
      {"menu without the time", {}, 0, 0, 0},
      {"notice without the time", {"\t", "\r"}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    MenuRig rig;
    rig.fwy.back_to_map_seconds = c.idle_seconds;
    double shown = -1, map_at = -1, due = c.map_after;
    rig.area_map = [&] {
      map_at = rig.clock.SteadySeconds() - shown;
      rig.backend.RequestClose();
    };
    for (const std::string& key : c.keys) rig.Key(key);
    rig.Then([&] { shown = rig.clock.SteadySeconds(); });
    // Time goes by in long steps, short ones near each moment that counts.
    auto until = [&](double seconds) {
      rig.Then([&, seconds] { rig.clock.Advance(std::max(0.0, shown + seconds - 1 - rig.clock.SteadySeconds())); });
    };
    if (c.key_after > 0) {
      until(c.key_after);
      rig.Then([] {});
      rig.Key("x");  // no key of the menu's
      rig.Then([&] { due = rig.clock.SteadySeconds() - shown + c.idle_seconds; });
    }
    until(c.map_after > 0 ? c.map_after : 600);
    if (c.map_after == 0) {
      for (int i = 0; i < 200; ++i) rig.Then([] {});
      rig.Close();
    }
    fwy::StartFwy(rig.fwy);
    if (c.map_after == 0) {
      EXPECT_EQ(map_at, -1) << c.name;
      continue;
    }
    EXPECT_GT(due, c.map_after - 1) << c.name;
    EXPECT_GE(map_at, due - 0.05) << c.name;
    EXPECT_LT(map_at, due + 0.5) << c.name;
  }
}

TEST(Menu, TabAndShiftTabGoRoundTheFourButtons) {
  struct Case {
    std::vector<std::string> keys;
    const char* focused;
  };
  const Case cases[] = {
      {{"\t"}, "ComBus"},
      {{"\t", "\t"}, "ComCarpool"},
      {{"\t", "\t", "\t"}, "ComExit"},
      {{"\t", "\t", "\t", "\t"}, "ComFwy"},
      {{kShiftTab}, "ComExit"},
      {{kShiftTab, kShiftTab, kShiftTab}, "ComBus"},
  };
  for (const Case& c : cases) {
    MenuRig rig;
    for (const std::string& key : c.keys) rig.Key(key);
    rig.Then([&] { ExpectMenu(rig.screen(), c.focused); });
    rig.Close();
    fwy::StartFwy(rig.fwy);
    EXPECT_EQ(rig.PictureRuns(), 1);
  }
}

TEST(Menu, EscDoesNothingAndEnterClicksOnlyTheFocusedButton) {
  MenuRig rig;
  rig.Key("\x1b");
  rig.Then([&] {
    ExpectMenu(rig.screen(), "ComFwy");  // not Exit, no notice
    EXPECT_TRUE(platform::AnyFormShowing(rig.fwy.forms));
  });
  rig.Key("\t");
  rig.Key("\t");
  rig.Key("\r");
  rig.Then([&] { ExpectNotice(rig.screen(), false); });
  rig.Key("\r");
  rig.Then([&] { ExpectMenu(rig.screen(), "ComCarpool"); });
  rig.Close();
  bool area_map_ran = false;
  rig.area_map = [&] { area_map_ran = true; };
  fwy::StartFwy(rig.fwy);
  EXPECT_FALSE(area_map_ran);
  EXPECT_EQ(rig.PictureRuns(), 1);
}

TEST(Menu, ANoticeEndsOnAnyKeyAndTheMenuComesBack) {
  const std::string keys[] = {"q", ExtendedKey(59), ExtendedKey(platform::kScanF10), "\x1b", "\r",
                              " "};
  for (const std::string& key : keys) {
    MenuRig rig;
    rig.Key("\t");
    rig.Key(" ");
    rig.Then([&] { ExpectNotice(rig.screen(), true); });
    rig.Then([&] { ExpectNotice(rig.screen(), true); });  // waits as long as no key comes
    rig.Key(key);
    // The key is taken: an Enter or a blank would otherwise click again.
    rig.Then([&] { ExpectMenu(rig.screen(), "ComBus"); });
    rig.Close();
    fwy::StartFwy(rig.fwy);
    EXPECT_FALSE(platform::IsLoaded(rig.fwy.forms, "FWY")) << "key " << int(key.back());
  }
}

TEST(Menu, AMouseClickOnAButtonRunsIt) {
  for (bool tap : {false, true}) {
    MenuRig rig;
    rig.Click(12, 60, 13, 52, tap);  // Bus and Transit
    rig.Then([&] { ExpectNotice(rig.screen(), true); });
    rig.Key("x");
    rig.Then([&] {
      ExpectMenu(rig.screen(), "ComBus");
      EXPECT_TRUE(rig.backend.pointer_visible());
    });
    rig.Click(4, 60, 4, 60, tap);  // beside the buttons: nothing
    rig.Click(16, 55, 16, 55, tap);  // Carpooling
    rig.Then([&] {
      ExpectNotice(rig.screen(), false);
      EXPECT_FALSE(rig.backend.pointer_visible());
    });
    rig.Key("x");
    rig.Close();
    fwy::StartFwy(rig.fwy);
    EXPECT_TRUE(rig.steps.empty()) << (tap ? "tap" : "held");
  }
}

// The map shows the pointer through the driver; the menu hides and shows
// it the same way, so it is there on every visit, not only the first.
TEST(Menu, ThePointerIsOnTheMapAtEveryVisitAndOnTheMenuBetween) {
  MenuRig rig;
  mouse::MouseState mouse{rig.bios};
  std::vector<bool> hidden_on_entry, shown_on_map;
  rig.area_map = [&] {
    hidden_on_entry.push_back(!rig.backend.pointer_visible());
    mouse::ShowMousePointer(mouse);  // the map's mouse wait
    shown_on_map.push_back(rig.backend.pointer_visible());
  };
  std::vector<bool> shown_on_menu;
  for (int visit = 0; visit < 3; ++visit) {
    rig.Key("\r");
    rig.Then([&] { shown_on_menu.push_back(rig.backend.pointer_visible()); });
  }
  rig.Close();
  fwy::StartFwy(rig.fwy);
  const std::vector<bool> every(3, true);
  EXPECT_EQ(hidden_on_entry, every);
  EXPECT_EQ(shown_on_map, every);
  EXPECT_EQ(shown_on_menu, every);
}

TEST(Menu, FreewayStatusHidesTheMenuRunsTheMapAndComesBack) {
  MenuRig rig;
  int runs = 0;
  rig.area_map = [&] {
    ++runs;
    EXPECT_TRUE(rig.fwy.forms.hidden);
    EXPECT_EQ(rig.screen().CharacterAt(9, 55), ' ');  // the menu is gone
    EXPECT_EQ(rig.screen().AttributeAt(9, 55), 0x07);
    rig.screen().SetMode(platform::VideoMode::kVga640x480);
    rig.screen().Circle(320, 240, 50, 14);
    rig.screen().SetMode(platform::VideoMode::kText80);
  };
  rig.Key("\r");
  rig.Then([&] { ExpectMenu(rig.screen(), "ComFwy"); });
  rig.Close();
  fwy::StartFwy(rig.fwy);
  EXPECT_EQ(runs, 1);
}

TEST(Menu, AMapThatLeavesAGraphicsModeStopsTheProgram) {
  MenuRig rig;
  rig.area_map = [&] { rig.screen().SetMode(platform::VideoMode::kVga640x480); };
  rig.Key("\r");
  std::string message;
  try {
    fwy::StartFwy(rig.fwy);
  } catch (const platform::RunTimeError& error) {
    message = error.what();
  }
  EXPECT_EQ(message, "Invalid screen mode");
}

TEST(Menu, ExitShowsThePictureAgainAndEndsOnAClearedScreen) {
  MenuRig rig;
  rig.Key(kShiftTab);
  rig.Key("\r");
  fwy::StartFwy(rig.fwy);
  EXPECT_EQ(rig.dir.Read("picem.log"), "/s /w:1500 brevanor.pcx\n/s /w:1500 brevanor.pcx\n");
  EXPECT_FALSE(platform::AnyFormShowing(rig.fwy.forms));
  platform::Screen& screen = rig.screen();
  EXPECT_TRUE(screen.IsText());
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(screen.CharacterAt(r, c), ' ') << r << "," << c;
      ASSERT_EQ(screen.AttributeAt(r, c), 0x07) << r << "," << c;
    }
}

TEST(Menu, ClosingTheWindowEndsWithoutTheSecondPicture) {
  MenuRig rig;
  rig.Key("\t");
  rig.Close();
  fwy::StartFwy(rig.fwy);
  EXPECT_EQ(rig.PictureRuns(), 1);
  EXPECT_FALSE(platform::IsLoaded(rig.fwy.forms, "FWY"));
}

TEST(Menu, ClosingTheWindowDuringANoticeEndsTheProgramToo) {
  MenuRig rig;
  rig.Key("\t");
  rig.Key("\r");
  rig.Then([&] { ExpectNotice(rig.screen(), true); });
  rig.Close();
  fwy::StartFwy(rig.fwy);
  EXPECT_LT(rig.waits, 100);
  EXPECT_EQ(rig.PictureRuns(), 1);
  EXPECT_FALSE(platform::IsLoaded(rig.fwy.forms, "FWY"));
}

TEST(Menu, AMissingViewerLeavesTheStartUpGoingOn) {
  MenuRig rig;
  std::filesystem::remove(rig.dir.path() / "picem");
  const char* path = getenv("PATH");
  std::string saved_path = path == nullptr ? "" : path;
  setenv("PATH", "/nonexistent", 1);  // no viewer anywhere
  bool shown = false;
  rig.Then([&] {
    ExpectMenu(rig.screen(), "ComFwy");
    shown = true;
  });
  rig.Close();
  fwy::StartFwy(rig.fwy);
  setenv("PATH", saved_path.c_str(), 1);
  EXPECT_TRUE(shown);
}

TEST(Menu, AShellThatCannotBeStartedEndsTheProgramWithOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime needs descriptors of its own for its checks.
  GTEST_SKIP() << "starving the process of descriptors starves the sanitizers too";
#endif
  MenuRig rig;
  // No descriptor is free: the shell cannot get its pipe.
  int lowest_free = open("/dev/null", O_RDONLY);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);
  std::string message;
  setrlimit(RLIMIT_NOFILE, &tight);
  try {
    fwy::StartFwy(rig.fwy);
  } catch (const platform::RunTimeError& error) {
    message = error.what();
  }
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(message, "Out of memory");
}

// An 8-bit PCX picture with a 256-colour palette, run-length encoded.
std::string Pcx(int width, int height, const std::vector<uint32_t>& palette,
                const std::function<uint8_t(int, int)>& index_at) {
  std::string out(128, '\0');
  auto put16 = [&](size_t at, int value) {
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>(value >> 8);
  };
  out[0] = 10;  // maker
  out[1] = 5;   // version
  out[2] = 1;   // run-length encoding
  out[3] = 8;   // bits per pixel
  put16(8, width - 1);
  put16(10, height - 1);
  put16(12, 72);
  put16(14, 72);
  out[65] = 1;  // planes
  put16(66, width);
  put16(68, 1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width;) {
      uint8_t value = index_at(x, y);
      int run = 1;
      while (x + run < width && run < 63 && index_at(x + run, y) == value) ++run;
      if (run > 1 || value >= 0xC0) out += static_cast<char>(0xC0 | run);
      out += static_cast<char>(value);
      x += run;
    }
  }
  out += '\x0C';
  for (int i = 0; i < 256; ++i) {
    uint32_t rgb = i < static_cast<int>(palette.size()) ? palette[i] : 0;
    out += static_cast<char>(rgb >> 16);
    out += static_cast<char>((rgb >> 8) & 0xFF);
    out += static_cast<char>(rgb & 0xFF);
  }
  return out;
}

// The real viewer, run through the shell of a station on the memory screen.
class Viewer : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PELORIX_BACKEND", "memory", 1);
    unsetenv("PELORIX_SCREEN_FD");  // a screen of its own, not one of an earlier test
    host_ = platform::StartPc(platform::PcRole::kStation);
    ASSERT_NE(host_, nullptr);
    std::filesystem::create_symlink(PELORIX_BINARY_DIR "/tools/picem/picem", dir_.path() / "picem");
    // Four bands: red, yellow, blue and a grey the palette has only nearly.
    dir_.Write("brevanor.pcx", Pcx(64, 48, {0xAA0000, 0xFFFF55, 0x0000AA, 0x505050},
                                   [](int x, int) { return static_cast<uint8_t>(x / 16); }));
  }
  void TearDown() override {
    host_.reset();
    unsetenv("PELORIX_SCREEN_FD");
  }
  platform::Pc& pc() { return host_->pc(); }

  TempCwd dir_;
  std::unique_ptr<platform::PcHost> host_;
};

// Looks at the shared screen from a thread of its own while the shell waits
// for the viewer, the way the station's window does.
class ScreenWatch {
 public:
  explicit ScreenWatch(const platform::ScreenState& state)
      : state_(state), thread_([this] { Watch(); }) {}
  ~ScreenWatch() { Stop(); }
  void Stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool graphics_seen() const { return graphics_seen_; }
  // Row 240 at these columns of the first whole picture seen in mode 12.
  std::vector<int> bands() const { return bands_; }

 private:
  int Pixel(int column, int row) const {
    const volatile uint8_t* pixels = state_.pixels;
    return pixels[row * 640 + column];
  }
  void Watch() {
    while (!done_) {
      const volatile platform::VideoMode& mode = state_.mode;
      if (mode != platform::VideoMode::kText80) graphics_seen_ = true;
      // The bottom right is drawn last: the picture is whole.
      if (mode == platform::VideoMode::kVga640x480 && bands_.empty() && Pixel(639, 479) != 0)
        for (int x : {10, 170, 330, 630}) bands_.push_back(Pixel(x, 240));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  const platform::ScreenState& state_;
  std::atomic<bool> done_ = false;
  std::atomic<bool> graphics_seen_ = false;
  std::vector<int> bands_;
  std::thread thread_;
};

TEST_F(Viewer, ShowsThePictureOnTheStationsScreenAndGivesTextModeBack) {
  pc().screen().SetMode(platform::VideoMode::kText80);
  ScreenWatch watch(pc().screen().state());
  platform::ShellReport report = platform::RunCommand(pc(), "picem /s /w:200 brevanor.pcx");
  watch.Stop();
  EXPECT_EQ(report.status, platform::ShellReport::Status::kRan);
  EXPECT_EQ(report.exit_code, 0);
  // Red, yellow, blue, and the grey nearest to 505050.
  EXPECT_EQ(watch.bands(), (std::vector<int>{4, 14, 1, 8}));
  EXPECT_TRUE(pc().screen().IsText());
}

TEST_F(Viewer, AMissingPictureReturnsAtOnceAndLeavesTheScreenAlone) {
  pc().screen().SetMode(platform::VideoMode::kText80);
  pc().screen().Locate(5, 5);
  pc().screen().Write("menu");
  ScreenWatch watch(pc().screen().state());
  platform::ShellReport report = platform::RunCommand(pc(), "picem /s /w:1500 nothing.pcx");
  watch.Stop();
  EXPECT_EQ(report.exit_code, 1);
  EXPECT_FALSE(watch.graphics_seen());
  EXPECT_EQ(pc().screen().CharacterAt(5, 5), 'm');
}

}  // namespace
