// The forms layer on the memory screen: drawing, focus, clicks by key and
// mouse, the event loop's end, hiding and showing the layer.
#include "platform/pc/forms.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/pc/memory_backend.h"
#include "platform/pc/pc.h"
#include "tests/helpers/scripted_user.h"

namespace {

using platform::ControlDesign;
using platform::ControlKind;
using platform::ExtendedKey;
using platform::FormDesign;
using platform::Keyboard;

const std::string kShiftTab = ExtendedKey(platform::kScanShiftTab);

ControlDesign Button(const char* name, int top, int left, int tab_index, const char* caption) {
  return {.name = name, .kind = ControlKind::kCommandButton, .top = top, .left = left,
          .height = 3, .width = 12, .tab_index = tab_index, .background = 7,
          .foreground = platform::kDefaultColour, .caption = caption};
}

// Buttons declared out of tab order, one disabled and one invisible, and a
// label with the lowest tab index: the focus order is First, Second, Third.
FormDesign TestForm() {
  FormDesign form;
  form.name = "T";
  form.background = 1;
  form.foreground = 14;
  form.controls = {
      {.name = "Note", .kind = ControlKind::kLabel, .top = 1, .left = 2, .height = 2, .width = 8,
       .tab_index = 0, .background = 3, .foreground = 4, .caption = "one two three"},
      Button("Second", 5, 30, 3, "Two"),
      Button("First", 5, 10, 1, "One"),
      Button("Off", 10, 10, 2, "Off"),
      Button("Hidden", 10, 30, 4, "Hid"),
      Button("Third", 15, 10, 5, "Three"),
  };
  form.controls[3].enabled = false;
  form.controls[4].visible = false;
  return form;
}

// A PC on the memory screen, with a mouse driver, whose idle waits play a
// script of the user's actions.
struct Rig : test_support::ScriptedUser {
  Rig() : ScriptedUser(backend), backend(clock), pc(clock, backend), bios(pc), layer(pc, bios) {
    bios.InstallMouseDriver(platform::MouseDriverKind::kDriver);
    pc.screen().SetMode(platform::VideoMode::kText80);
    backend.on_wait = [this](Keyboard& keyboard) {
      WaitedTooOften();
      PlayNext(keyboard);
    };
  }
  // Loads and shows the test form; clicks are written down in `clicks`.
  void Start() {
    platform::LoadForm(layer, TestForm(),
                       {.load = [this] { ++loads; },
                        .click = [this](const std::string& name) { clicks.push_back(name); }});
    platform::ShowForm(layer, "T");
  }

  platform::FakeClock clock;
  platform::MemoryBackend backend;
  platform::Pc pc;
  platform::PcBios bios;
  platform::FormsLayer layer;
  std::vector<std::string> clicks;
  int loads = 0;
};

// Attribute byte of a cell counted from 0: background high, foreground low.
int Attr(platform::Screen& screen, int row, int column) {
  return screen.AttributeAt(row + 1, column + 1);
}
char Char(platform::Screen& screen, int row, int column) {
  return static_cast<char>(screen.CharacterAt(row + 1, column + 1));
}
std::string Text(platform::Screen& screen, int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length; ++c) text += Char(screen, row, c);
  return text;
}

TEST(Forms, DrawsTheFormButtonsAndLabelsInTheirCellsAndColours) {
  Rig rig;
  rig.Start();
  platform::Screen& screen = rig.pc.screen();
  // The form's own cells.
  EXPECT_EQ(Attr(screen, 0, 0), 0x1E);
  EXPECT_EQ(Attr(screen, 24, 79), 0x1E);
  // A button: its whole rectangle, the caption centred on the middle row,
  // black by default; the focus marks a blank away from the caption.
  for (int r = 5; r <= 7; ++r)
    for (int c = 10; c <= 21; ++c) EXPECT_EQ(Attr(screen, r, c), 0x70) << r << "," << c;
  EXPECT_EQ(Attr(screen, 4, 10), 0x1E);
  EXPECT_EQ(Attr(screen, 5, 22), 0x1E);
  EXPECT_EQ(Text(screen, 6, 10, 12), "  \x10 One \x11   ");
  EXPECT_EQ(Text(screen, 6, 30, 12), "    Two     ");  // no focus, no marks
  EXPECT_EQ(Text(screen, 5, 10, 12), std::string(12, ' '));
  // A disabled button is greyed; an invisible one is not drawn.
  EXPECT_EQ(Text(screen, 11, 10, 12), "    Off     ");
  EXPECT_EQ(Attr(screen, 11, 14), 0x78);
  EXPECT_EQ(Attr(screen, 11, 34), 0x1E);
  EXPECT_EQ(Char(screen, 11, 34), ' ');
  // A label: rows by the layout rule, its background in every cell of it.
  EXPECT_EQ(Text(screen, 1, 2, 8), "one two ");
  EXPECT_EQ(Text(screen, 2, 2, 8), "three   ");
  for (int c = 2; c <= 9; ++c) EXPECT_EQ(Attr(screen, 2, c), 0x34);
}

TEST(Forms, TabAndShiftTabMoveTheFocusInTabIndexOrder) {
  struct Case {
    std::vector<std::string> keys;
    std::string focused;
  };
  const Case cases[] = {
      {{}, "First"},
      {{"\t"}, "Second"},
      {{"\t", "\t"}, "Third"},
      {{"\t", "\t", "\t"}, "First"},  // round again
      {{kShiftTab}, "Third"},
      {{kShiftTab, kShiftTab}, "Second"},
      {{"\t", kShiftTab}, "First"},
      {{"\x1b", ExtendedKey(platform::kScanDown), "x"}, "First"},  // other keys leave it
  };
  for (const Case& c : cases) {
    Rig rig;
    for (const std::string& key : c.keys) rig.Key(key);
    std::string focused, marked;
    rig.Then([&] {
      focused = platform::FocusedControl(rig.layer, "T");
      platform::Screen& screen = rig.pc.screen();
      // The control whose first column carries the focus mark.
      const std::tuple<const char*, int, int> buttons[] = {
          {"First", 6, 12}, {"Second", 6, 32}, {"Third", 16, 11}};
      for (auto [name, row, column] : buttons)
        if (Char(screen, row, column) == '\x10') marked += name;
    });
    rig.Close();
    rig.Start();
    platform::RunEventLoop(rig.layer);
    EXPECT_EQ(focused, c.focused) << "after " << c.keys.size() << " keys";
    EXPECT_EQ(marked, c.focused) << "after " << c.keys.size() << " keys";
    EXPECT_TRUE(rig.clicks.empty());
  }
}

TEST(Forms, EnterAndSpaceClickTheFocusedButtonAndNothingElseDoes) {
  Rig rig;
  for (const char* key : {"\x1b", "\r", "\t", " ", "a", "\t", "\r"}) rig.Key(key);
  rig.Key(ExtendedKey(59));  // F1
  rig.Close();
  rig.Start();
  platform::RunEventLoop(rig.layer);
  EXPECT_EQ(rig.clicks, (std::vector<std::string>{"First", "Second", "Third"}));
}

TEST(Forms, TheMouseClicksAButtonPressedAndReleasedOnIt) {
  Rig rig;
  rig.Pointer(16, 12, true);  // press on Third: the focus goes there at once
  std::string focused_on_press;
  rig.Then([&] { focused_on_press = platform::FocusedControl(rig.layer, "T"); });
  rig.Pointer(16, 20, false);  // release still on it: a click
  rig.Pointer(6, 35, true);    // press on Second, release on First: none
  rig.Pointer(6, 12, false);
  rig.Pointer(11, 12, true);   // the disabled button takes no click
  rig.Pointer(11, 12, false);
  rig.Pointer(20, 40, true);   // nor does the form
  rig.Pointer(20, 40, false);
  rig.Pointer(7, 11, true);    // bottom row of First
  rig.Pointer(7, 11, false);
  rig.Close();
  rig.Start();
  platform::RunEventLoop(rig.layer);
  EXPECT_EQ(focused_on_press, "Third");
  EXPECT_EQ(rig.clicks, (std::vector<std::string>{"Third", "First"}));
}

TEST(Forms, WithoutAMouseDriverThePointerIsLeftAlone) {
  platform::FakeClock clock;
  platform::MemoryBackend backend(clock);
  platform::PcSettings settings;
  settings.mouse_driver = false;
  platform::Pc pc(clock, backend, nullptr, settings);
  platform::PcBios bios(pc);
  platform::FormsLayer layer(pc, bios);
  std::vector<std::string> clicks;
  int step = 0;
  backend.on_wait = [&](Keyboard&) {
    ++step;
    backend.SetPointer({.present = true, .x = 12 * 8, .y = 6 * 16, .left = step == 1});
    if (step == 3) backend.RequestClose();
  };
  platform::LoadForm(layer, TestForm(), {.click = [&](const std::string& n) { clicks.push_back(n); }});
  platform::ShowForm(layer, "T");
  EXPECT_FALSE(backend.pointer_visible());
  platform::RunEventLoop(layer);
  EXPECT_TRUE(clicks.empty());
}

TEST(Forms, LoadRunsTheLoadStepOnceAndShowsNothing) {
  Rig rig;
  int loads = 0;
  platform::FormEvents events{.load = [&] { ++loads; }};
  platform::LoadForm(rig.layer, TestForm(), events);
  platform::LoadForm(rig.layer, TestForm(), events);  // loaded already
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(platform::IsLoaded(rig.layer, "T"));
  EXPECT_FALSE(platform::AnyFormShowing(rig.layer));
  EXPECT_EQ(rig.pc.screen().CharacterAt(7, 15), ' ');
  // With nothing showing, the event loop returns at once.
  platform::RunEventLoop(rig.layer);
  EXPECT_EQ(rig.backend.waits, 0);
}

TEST(Forms, TheLoopEndsWhenAClickUnloadsTheFormAndTheHandlerMayLoadItAgain) {
  Rig rig;
  int loads = 0;
  std::function<void(const std::string&)> click;
  auto load_again = [&] {
    platform::LoadForm(rig.layer, TestForm(), {.load = [&] { ++loads; }, .click = click});
  };
  click = [&](const std::string&) {
    platform::UnloadForm(rig.layer, "T");
    load_again();  // loaded, not shown: the loop has nothing left to show
  };
  load_again();
  platform::ShowForm(rig.layer, "T");
  rig.Key("\r");
  platform::RunEventLoop(rig.layer);
  EXPECT_EQ(loads, 2);
  EXPECT_TRUE(platform::IsLoaded(rig.layer, "T"));
  EXPECT_FALSE(platform::AnyFormShowing(rig.layer));
  EXPECT_EQ(rig.pc.screen().CharacterAt(7, 15), ' ');  // the menu is gone
  EXPECT_EQ(rig.pc.screen().AttributeAt(7, 15), 0x07);
}

TEST(Forms, ClosingTheWindowUnloadsTheFormsAndEndsTheLoop) {
  Rig rig;
  rig.Key("\t");
  rig.Close();
  rig.Start();
  platform::RunEventLoop(rig.layer);
  EXPECT_FALSE(platform::IsLoaded(rig.layer, "T"));
  EXPECT_TRUE(rig.clicks.empty());
}

TEST(Forms, TheLayerHidesToABareScreenAndShowsAgainOnlyInTextMode) {
  Rig rig;
  rig.Start();
  rig.backend.SetPointer({.present = true});
  platform::ShowForms(rig.layer);
  EXPECT_TRUE(rig.backend.pointer_visible());
  platform::Screen& screen = rig.pc.screen();
  platform::HideForms(rig.layer);
  EXPECT_FALSE(rig.backend.pointer_visible());
  EXPECT_EQ(Char(screen, 6, 14), ' ');
  EXPECT_EQ(Attr(screen, 6, 14), 0x07);
  EXPECT_EQ(Attr(screen, 0, 0), 0x07);

  screen.SetMode(platform::VideoMode::kVga640x480);
  try {
    platform::ShowForms(rig.layer);
    ADD_FAILURE() << "shown in a graphics mode";
  } catch (const platform::RunTimeError& error) {
    EXPECT_STREQ(error.what(), "Invalid screen mode");
  }
  // A form shown while the layer is hidden waits for the layer.
  platform::ShowForm(rig.layer, "T");
  screen.SetMode(platform::VideoMode::kText80);
  platform::ShowForms(rig.layer);
  EXPECT_EQ(Text(screen, 6, 10, 12), "  \x10 One \x11   ");
  EXPECT_TRUE(rig.backend.pointer_visible());

  // Showing a form in a graphics mode stops the same way.
  platform::FormsLayer other(rig.pc, rig.bios);
  platform::LoadForm(other, TestForm(), {});
  screen.SetMode(platform::VideoMode::kEga640x350);
  EXPECT_THROW(platform::ShowForm(other, "T"), platform::RunTimeError);
}

TEST(Forms, AButtonHeldDownWhileTheLayerWasHiddenIsNoClick) {
  Rig rig;
  rig.Start();
  platform::HideForms(rig.layer);
  // The button went down somewhere else while the layer was hidden and is
  // let go on First once the menu is back.
  rig.backend.SetPointer({.present = true, .x = 12 * 8, .y = 6 * 16, .left = true});
  platform::ShowForms(rig.layer);
  rig.Pointer(6, 12, false);
  rig.Close();
  platform::RunEventLoop(rig.layer);
  EXPECT_TRUE(rig.clicks.empty());
}

// A run-time error stays on the screen until a key, or for 10 seconds.
TEST(Forms, ARunTimeErrorIsShownUntilAKeyOrTenSeconds) {
  for (bool key : {false, true}) {
    Rig rig;
    rig.pc.screen().SetMode(platform::VideoMode::kVga640x480);
    rig.pc.keyboard().Push("x");  // typed before the message: ignored
    const double start = rig.clock.SteadySeconds();
    rig.backend.on_wait = [&](Keyboard& keyboard) {
      if (key && rig.clock.SteadySeconds() - start > 2) keyboard.Push(" ");
    };
    platform::ShowRunTimeError(rig.pc, "Invalid screen mode");
    const double shown = rig.clock.SteadySeconds() - start;
    platform::Screen& screen = rig.pc.screen();
    EXPECT_TRUE(screen.IsText());
    EXPECT_EQ(Text(screen, 0, 0, 20), "Invalid screen mode ");
    EXPECT_EQ(Text(screen, 2, 0, 32), "Press any key to end the program");
    if (key) {
      EXPECT_GT(shown, 2);
      EXPECT_LT(shown, 2.1);
    } else {
      EXPECT_GE(shown, 10);
      EXPECT_LT(shown, 10.1);
    }
  }
}

// A message longer than a row is broken at a blank and goes on below.
TEST(Forms, ALongRunTimeErrorGoesOnOverTheNextRows) {
  Rig rig;
  rig.backend.on_wait = [](Keyboard& keyboard) { keyboard.Push(" "); };
  const std::string first = "FWYMAP.CFG line 2: refresh_minutes wants a whole number of minutes from 1 to";
  platform::ShowRunTimeError(rig.pc, first + " 1440, or off, not \"5 min\"");
  platform::Screen& screen = rig.pc.screen();
  EXPECT_EQ(Text(screen, 0, 0, 80), first + std::string(80 - first.size(), ' '));
  EXPECT_EQ(Text(screen, 1, 0, 29), "1440, or off, not \"5 min\"    ");
  EXPECT_EQ(Text(screen, 3, 0, 32), "Press any key to end the program");
}

}  // namespace
