// The clock refresh with a clock of the test's own: when ticks run and what
// they write.
#include <gtest/gtest.h>

#include <string>

#include "fwymap/freeway/freeway.h"
#include "platform/pc/clock.h"
#include "platform/pc/memory_backend.h"
#include "platform/pc/pc.h"

namespace {

struct ClockPc {
  explicit ClockPc(platform::LocalTime start) : clock(start), backend(clock), pc(clock, backend) {
    pc.screen().SetMode(platform::VideoMode::kVga640x480);
  }
  // The time cell as the screen holds it; blanks when nothing was written.
  std::string Shown() {
    std::string text;
    for (int column = 69; column < 74; ++column)
      text += static_cast<char>(pc.screen().CharacterAt(5, column));
    return text;
  }
  // Moves the clock on and runs the event point; what it wrote, or "".
  std::string After(double seconds) {
    clock.Advance(seconds);
    pc.screen().Clear();
    freeway::CheckEvents(pc);
    std::string shown = Shown();
    return shown == "     " ? "" : shown;
  }
  platform::FakeClock clock;
  platform::MemoryBackend backend;
  platform::Pc pc;
};

constexpr platform::LocalTime kTenThirty{1995, 12, 21, 5, 10, 0, 30, 0};

TEST(ClockRefresh, TicksEverySixtySecondsAfterArming) {
  ClockPc m(kTenThirty);
  EXPECT_EQ(m.After(0), "") << "not armed";
  m.pc.timer().Arm(60);
  EXPECT_EQ(m.After(59.5), "");
  EXPECT_EQ(m.After(0.5), "10:01");  // 10:01:30
  EXPECT_EQ(m.After(0), "") << "one tick per period";
  EXPECT_EQ(m.After(30), "");
  EXPECT_EQ(m.After(30), "10:02");
  EXPECT_EQ(m.After(60), "10:03");
}

TEST(ClockRefresh, ArmingAgainRestartsThePeriod) {
  ClockPc m(kTenThirty);
  m.pc.timer().Arm(60);
  m.clock.Advance(50);
  m.pc.timer().Arm(60);
  EXPECT_EQ(m.After(10), "") << "60 s after the first arming";
  EXPECT_EQ(m.After(49.9), "");
  EXPECT_EQ(m.After(0.1), "10:02");  // 10:02:20, 60 s after the second arming
}

TEST(ClockRefresh, SwitchedOffDropsADueTick) {
  ClockPc m(kTenThirty);
  m.pc.timer().Arm(60);
  m.clock.Advance(61);  // due, not yet run
  m.pc.timer().Off();
  EXPECT_EQ(m.After(0), "");
  EXPECT_EQ(m.After(600), "");
  m.pc.timer().Arm(60);
  EXPECT_EQ(m.After(60), "10:12");
}

TEST(ClockTick, HoursAndMinutesWithTheSecondsCutOff) {
  struct Case {
    int hour, minute, second, hundredths;
    const char* shown;
  };
  const Case cases[] = {{9, 5, 59, 99, "09:05"}, {0, 0, 0, 0, "00:00"}, {23, 59, 59, 99, "23:59"},
                        {12, 30, 29, 50, "12:30"}};
  for (const Case& c : cases) {
    ClockPc m({1995, 12, 21, 5, c.hour, c.minute, c.second, c.hundredths});
    freeway::ClockTick(m.pc);
    EXPECT_EQ(m.Shown(), c.shown);
    // Written as text on the graphics screen, the cursor then at the next row.
    EXPECT_EQ(m.pc.screen().state().cursor_row, 6);
    EXPECT_EQ(m.pc.screen().state().cursor_column, 1);
  }
  // The cells are those of row 5, column 69: pixel rows 64 to 79 from column 544.
  ClockPc m({1995, 12, 21, 5, 8, 8, 0, 0});
  freeway::ClockTick(m.pc);
  int lit = 0;
  for (int row = 0; row < 480; ++row)
    for (int column = 0; column < 640; ++column) {
      int pixel = m.pc.screen().PixelAt(column, row);
      bool inside = row >= 64 && row < 80 && column >= 544 && column < 584;
      if (!inside) {
        ASSERT_EQ(pixel, 0) << column << "," << row;
      }
      lit += inside && pixel == 15;
    }
  EXPECT_GT(lit, 20);
}

}  // namespace
