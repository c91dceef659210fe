// Draws on whatever screen the PC gives it: the parent's when run through the
// station's shell. Used by the tests of the shared screen and of the window.
//   screen_child            draw a test picture, echo the first key at row 2
//   screen_child --wait     draw, then wait for "q" (window tests)
#include <cstring>
#include <string>

#include "platform/pc/pc.h"
#include "platform/host/start.h"

int main(int argc, char** argv) {
  bool wait = argc > 1 && std::strcmp(argv[1], "--wait") == 0;
  auto host = platform::StartPc(wait ? platform::PcRole::kStation : platform::PcRole::kConsole);
  if (host == nullptr) return 1;
  platform::Pc& pc = host->pc();
  platform::Screen& screen = pc.screen();
  screen.SetMode(platform::VideoMode::kVga640x480);
  screen.SetPixelWindow();
  for (int colour = 0; colour < 16; ++colour)
    for (int x = colour * 40; x < colour * 40 + 40; ++x) screen.Line(x, 0, x, 100, colour);
  screen.Circle(320, 300, 60, 14);
  screen.Fill(320, 300, 4, 14);
  screen.Locate(1, 1);
  screen.Write(host->attached() ? "attached" : "own screen");
  std::string key;
  for (int i = 0; i < 500 && key.empty() && !wait; ++i) key = pc.Inkey();
  screen.Locate(2, 1);
  screen.Write(key.empty() ? "-" : key);
  while (wait && pc.Inkey() != "q" && !pc.backend().CloseRequested()) {
  }
  return 0;
}
