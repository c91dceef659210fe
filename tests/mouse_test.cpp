// The mouse interface against the emulated PC: the check for a driver, the
// coordinates of each screen mode, the buttons and the pointer's counter.
#include <gtest/gtest.h>

#include "fwymap/mouse/mouse.h"
#include "platform/pc/clock.h"
#include "platform/pc/memory_backend.h"
#include "platform/pc/pc.h"
#include "platform/pc/pcbios.h"

namespace {

using platform::MouseDriverKind;
using platform::VideoMode;

// The BIOS looks for the pointing device when it is made.
platform::Pc& WithPointer(platform::Pc& pc, platform::MemoryBackend& backend, bool present) {
  backend.SetPointer({present, 0, 0, false, false});
  return pc;
}

// A PC with a pointing device unless told otherwise, and the mouse module on it.
struct MousePc {
  explicit MousePc(bool pointing_device = true, platform::PcSettings settings = {})
      : backend(clock), pc(clock, backend, nullptr, settings),
        bios(WithPointer(pc, backend, pointing_device)) {}
  void Point(int x, int y, bool left = false, bool right = false) {
    backend.SetPointer({true, x, y, left, right});
  }
  platform::FakeClock clock;
  platform::MemoryBackend backend;
  platform::Pc pc;
  platform::PcBios bios;
  mouse::MouseState state{bios};
};

struct Query {
  int16_t row = 0, column = 0, left = 0, right = 0;
};

Query Ask(mouse::MouseState& state, int16_t row = 0, int16_t column = 0) {
  Query q{row, column, 99, 99};
  mouse::QueryMouse(state, q.row, q.column, q.left, q.right);
  return q;
}

TEST(QueryMouse, PositionInTheUnitsOfEachScreenMode) {
  struct Case {
    VideoMode mode;
    int x, y;         // pointer in pixels of the frame
    int16_t row, column;
  };
  const Case cases[] = {
      {VideoMode::kText80, 0, 0, 1, 1},          // top-left cell
      {VideoMode::kText80, 7, 15, 1, 1},         // still the first cell
      {VideoMode::kText80, 100, 50, 4, 13},      // cell row 3, column 12 from 0
      {VideoMode::kText80, 639, 399, 25, 80},    // bottom-right cell
      {VideoMode::kCga320, 319, 123, 123, 319},  // driver column 638 halved
      {VideoMode::kCga320, 1, 0, 0, 1},
      {VideoMode::kEga640x350, 639, 349, 349, 639},
      {VideoMode::kEga640x350, 123, 45, 45, 123},
      {VideoMode::kVga640x480, 320, 240, 240, 320},
      {VideoMode::kVga640x480, 639, 479, 479, 639},
  };
  for (const Case& c : cases) {
    MousePc m;
    ASSERT_TRUE(m.pc.screen().SetMode(c.mode));
    m.Point(c.x, c.y);
    Query q = Ask(m.state);
    EXPECT_EQ(q.row, c.row) << "mode " << static_cast<int>(c.mode) << " at " << c.x << "," << c.y;
    EXPECT_EQ(q.column, c.column) << "mode " << static_cast<int>(c.mode) << " at " << c.x << ","
                                  << c.y;
  }
}

TEST(QueryMouse, DriverReportsItsVirtualScreen) {
  // What the driver itself answers, before the module converts it.
  struct Case {
    VideoMode mode;
    int x, y;
    uint16_t cx, dx;
  };
  const Case cases[] = {
      {VideoMode::kText80, 100, 50, 96, 24},   // multiples of 8 on 640 x 200
      {VideoMode::kCga320, 319, 199, 638, 199},
      {VideoMode::kVga640x480, 700, -5, 639, 0},  // kept on the screen
  };
  for (const Case& c : cases) {
    MousePc m;
    ASSERT_TRUE(m.pc.screen().SetMode(c.mode));
    m.Point(c.x, c.y);
    platform::Registers r;
    r.ax = 3;
    m.bios.Interrupt(platform::kMouseInterrupt, r);
    EXPECT_EQ(r.ax, 3) << "function 3 leaves AX";
    EXPECT_EQ(r.cx, c.cx) << static_cast<int>(c.mode);
    EXPECT_EQ(r.dx, c.dx) << static_cast<int>(c.mode);
  }
}

TEST(QueryMouse, Buttons) {
  struct Case {
    bool left, right;
    int16_t left_down, right_down, word;
  };
  const Case cases[] = {
      {false, false, 0, 0, 0}, {true, false, -1, 0, 1}, {false, true, 0, -1, 2}, {true, true, -1, -1, 3}};
  MousePc m;
  ASSERT_TRUE(m.pc.screen().SetMode(VideoMode::kVga640x480));
  for (const Case& c : cases) {
    m.Point(10, 20, c.left, c.right);
    Query q = Ask(m.state);
    EXPECT_EQ(q.left, c.left_down) << c.left << c.right;
    EXPECT_EQ(q.right, c.right_down) << c.left << c.right;
    EXPECT_EQ(m.state.MouseButtonWord, c.word);
  }
}

TEST(GetScreenMode, CodesAndColumnsOfTheBios) {
  struct Case {
    VideoMode mode;
    int16_t code, columns;
  };
  const Case cases[] = {{VideoMode::kText80, 0, 80},
                        {VideoMode::kCga320, 1, 40},
                        {VideoMode::kEga640x350, 9, 80},
                        {VideoMode::kVga640x480, 12, 80}};
  MousePc m;
  for (const Case& c : cases) {
    ASSERT_TRUE(m.pc.screen().SetMode(c.mode));
    int16_t code = -7, columns = -7;
    mouse::GetScreenMode(m.state, code, columns);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(columns, c.columns);
  }
}

TEST(CallMouseDriver, NoDriverFoundStaysAbsentForTheRun) {
  struct Case {
    const char* name;
    bool pointing_device;
    bool driver_setting;
    MouseDriverKind replaced_by;  // before the first call; kDriver keeps it
  };
  const Case cases[] = {
      {"no pointing device", false, true, MouseDriverKind::kDriver},
      {"driver removed by the setting", true, false, MouseDriverKind::kDriver},
      {"vector at an IRET", true, true, MouseDriverKind::kIretStub},
      {"first answer AX = 0", true, true, MouseDriverKind::kSilent},
  };
  for (const Case& c : cases) {
    platform::PcSettings settings;
    settings.mouse_driver = c.driver_setting;
    MousePc m(c.pointing_device, settings);
    if (!c.pointing_device || !c.driver_setting) {
      EXPECT_EQ(m.bios.ReadWord(0, 0x00CC), 0) << c.name;
      EXPECT_EQ(m.bios.ReadWord(0, 0x00CE), 0) << c.name;
    } else if (c.replaced_by != MouseDriverKind::kDriver) {
      m.bios.InstallMouseDriver(c.replaced_by);
    }
    ASSERT_TRUE(m.pc.screen().SetMode(VideoMode::kVga640x480));
    m.Point(300, 200, true, true);
    Query q = Ask(m.state, 5, 7);
    EXPECT_EQ(m.state.MouseDriverChecked, -1) << c.name;
    EXPECT_EQ(m.state.MouseDriverPresent, 0) << c.name;
    EXPECT_EQ(q.row, 5) << c.name;
    EXPECT_EQ(q.column, 7) << c.name;
    EXPECT_EQ(q.left, 0) << c.name;
    EXPECT_EQ(q.right, 0) << c.name;

    // A driver loaded now is not looked for again.
    m.bios.InstallMouseDriver(MouseDriverKind::kDriver);
    mouse::ShowMousePointer(m.state);
    q = Ask(m.state, 5, 7);
    EXPECT_EQ(q.row, 5) << c.name;
    EXPECT_EQ(q.right, 0) << c.name;
    EXPECT_FALSE(m.backend.pointer_visible()) << c.name;
    EXPECT_EQ(m.bios.mouse_show_counter(), -1) << c.name;
  }
}

TEST(CallMouseDriver, VectorReadFromTheInterruptTable) {
  // A vector the module must follow to the byte it points at: an IRET in RAM.
  MousePc m;
  m.bios.WriteWord(0, 0x00CC, 0x0010);
  m.bios.WriteWord(0, 0x00CE, 0x1234);
  m.bios.WriteByte(0x1234, 0x0010, platform::kIretOpcode);
  mouse::ShowMousePointer(m.state);
  EXPECT_EQ(m.state.MouseDriverPresent, 0);
  EXPECT_FALSE(m.backend.pointer_visible());

  // The installed driver is found there and answers with AX left as it was.
  MousePc n;
  EXPECT_NE(n.bios.ReadWord(0, 0x00CE), 0);
  EXPECT_NE(n.bios.ReadByte(n.bios.ReadWord(0, 0x00CE), n.bios.ReadWord(0, 0x00CC)),
            platform::kIretOpcode);
  int16_t ax = 1, bx = 0, cx = 0, dx = 0;
  mouse::CallMouseDriver(n.state, ax, bx, cx, dx);
  EXPECT_EQ(ax, 1);
  EXPECT_EQ(n.state.MouseDriverChecked, -1);
  EXPECT_EQ(n.state.MouseDriverPresent, -1);
  EXPECT_EQ(n.state.MouseRegisters.ax, 1);
}

TEST(ShowAndHide, PointerFollowsTheShowCounter) {
  MousePc m;
  ASSERT_TRUE(m.pc.screen().SetMode(VideoMode::kVga640x480));
  EXPECT_FALSE(m.backend.pointer_visible());
  mouse::ShowMousePointer(m.state);
  EXPECT_TRUE(m.backend.pointer_visible());
  mouse::ShowMousePointer(m.state);  // the counter stops at 0
  EXPECT_EQ(m.bios.mouse_show_counter(), 0);
  mouse::HideMousePointer(m.state);
  EXPECT_FALSE(m.backend.pointer_visible());
  mouse::HideMousePointer(m.state);
  mouse::ShowMousePointer(m.state);  // -2 to -1: still hidden
  EXPECT_FALSE(m.backend.pointer_visible());
  mouse::ShowMousePointer(m.state);
  EXPECT_TRUE(m.backend.pointer_visible());
  // The pointer is never drawn into the frame.
  for (int row = 0; row < 480; ++row)
    for (int column = 0; column < 640; ++column)
      ASSERT_EQ(m.pc.screen().PixelAt(column, row), 0);
}

}  // namespace
