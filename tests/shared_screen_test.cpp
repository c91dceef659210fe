/*
 * Starts a station PC on the memory backend, runs commands through its shell, and checks the
 * results by reading that PC's own screen and the returned report.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/pc/pc.h"
#include "platform/host/start.h"
#include "platform/host/shell.h"

namespace {

// The station hands its screen and keys to a program run through the shell.
TEST(SharedScreen, ChildDrawsOnTheParentsScreenAndGetsItsKeys) {
  setenv("PELORIX_BACKEND", "memory", 1);
  auto host = platform::StartPc(platform::PcRole::kStation);
  ASSERT_NE(host, nullptr);
  platform::Pc& pc = host->pc();
  // Queued before the child starts, since RunCommand returns only with the child's exit code; the
  // K is looked for on screen below.
  pc.keyboard().Push("K");
  platform::ShellReport report = platform::RunCommand(pc, PELORIX_BINARY_DIR "/tests/screen_child");
  ASSERT_EQ(report.status, platform::ShellReport::Status::kRan);
  EXPECT_EQ(report.exit_code, 0);
  platform::Screen& screen = pc.screen();
  EXPECT_EQ(screen.mode(), platform::VideoMode::kVga640x480);
  // x is 5 * 40 + 3 = 203, three pixels into the bar that spans 200 to 239, and y is 429, fifty
  // rows above the bottom one.
  EXPECT_EQ(screen.PixelAt(5 * 40 + 3, 479 - 50), 5);  // the colour bars
  EXPECT_EQ(screen.PixelAt(320, 180), 4);             // the filled disc
  EXPECT_EQ(screen.CharacterAt(1, 1), 'a');           // "attached"
  EXPECT_EQ(screen.CharacterAt(2, 1), 'K');           // the key typed before
}

TEST(SharedScreen, ShellLooksUpCommandsAndHasItsOwnCls) {
  setenv("PELORIX_BACKEND", "memory", 1);
  auto host = platform::StartPc(platform::PcRole::kStation);
  platform::Pc& pc = host->pc();
  pc.screen().SetMode(platform::VideoMode::kText80);
  pc.screen().Locate(3, 3);
  // Gives CLS something to erase: a cell already blank would pass the check without it.
  pc.screen().Write("X");
  EXPECT_EQ(platform::RunCommand(pc, "CLS").status, platform::ShellReport::Status::kRan);
  EXPECT_EQ(pc.screen().CharacterAt(3, 3), ' ');
  EXPECT_EQ(platform::RunCommand(pc, "no-such-command-here /s").status,
            platform::ShellReport::Status::kNotFound);
  EXPECT_EQ(platform::RunCommand(pc, "true").status, platform::ShellReport::Status::kRan);
  EXPECT_EQ(platform::RunCommand(pc, "false").exit_code, 1);
}

}  // namespace
