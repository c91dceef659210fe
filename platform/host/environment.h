// The PELORIX_* variables: the settings of the emulated PC and of the host
// it runs on. This is the one place that reads them.
#pragma once
#include <string>

#include "platform/pc/pc.h"

namespace platform {

// How the window shows the PC's screen.
struct WindowSettings {
  int scale = 0;                    // PELORIX_SCALE: window scale, 0 = fit the desktop
  bool scale_fit = false;           // PELORIX_SCALE=fit: the largest 4:3 size, not a whole number
  bool fullscreen = false;          // PELORIX_FULLSCREEN=1
  bool hide_still_pointer = false;  // a wall display: no pointer while the mouse is still
  bool close_is_stray = false;      // a wall display: a window close request is ignored
  std::string screenshot_dir;       // PELORIX_SCREENSHOT_DIR, else the current directory
};

struct HostSettings {
  std::string backend;  // PELORIX_BACKEND: a name of the backends' table; "" for its first
  WindowSettings window;
  PcSettings pc;        // PELORIX_ADAPTER=vga|ega|cga|text, PELORIX_MOUSE=0
};

HostSettings ReadHostSettings();

// A wall display: the whole display at the fitting size, the pointer hidden
// while the mouse is still, no close by request. PELORIX_FULLSCREEN and
// PELORIX_SCALE, when set, still have their say.
void AskWallDisplay(HostSettings& settings);

// The directory of the serial ports' UUCP lock files: /run/lock, or the one
// PELORIX_LOCK_DIR names (tests; a system whose serial programs lock elsewhere).
inline constexpr const char* kLockDirectory = "/run/lock";
inline constexpr const char* kLockDirectoryVariable = "PELORIX_LOCK_DIR";
std::string LockDirectory();

// The station's screen in shared memory, handed to the programs its shell
// runs: the descriptor a parent left in PELORIX_SCREEN_FD (-1 when none),
// and the hand-over to the children to come.
int InheritedScreenHandle();
void HandScreenToChildren(int handle);

}  // namespace platform
