// What a program's main() starts: the PC made from the PELORIX_* settings.
// A program run by the station's shell attaches to the station's screen and
// takes its keys from standard input; otherwise a station program opens a
// window (or draws in memory), and a console program reads the terminal.
#pragma once
#include <memory>

#include "platform/pc/pc.h"

namespace platform {

enum class PcRole { kStation, kConsole };

class PcHost {
 public:
  virtual ~PcHost() = default;
  virtual Pc& pc() = 0;
  // True when this program draws on a parent's screen.
  virtual bool attached() const = 0;
};

// `wall_display`: the station runs as a wall display (see AskWallDisplay).
// The backend is the one PELORIX_BACKEND names in the table of backends,
// else the table's first (the window). Needs the window library.
std::unique_ptr<PcHost> StartPc(PcRole role, bool wall_display = false);

// The console start alone, for programs that never open a window (they then
// need no window library): the station's screen when run by its shell,
// else the terminal's keys.
std::unique_ptr<PcHost> StartConsolePc();

}  // namespace platform
