// Settings of the emulated PC, read only here, from PELORIX_* variables.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

enum class BackendKind { kWindow, kMemory };

struct PcSettings {
  BackendKind backend = BackendKind::kWindow;  // PELORIX_BACKEND=sdl|memory
  int scale = 0;                 // PELORIX_SCALE: window scale, 0 = fit the desktop
  bool scale_fit = false;        // PELORIX_SCALE=fit: the largest 4:3 size, not a whole number
  bool fullscreen = false;       // PELORIX_FULLSCREEN=1
  bool hide_still_pointer = false;  // a wall display: no pointer while the mouse is still
  bool close_is_stray = false;   // a wall display: a window close request is ignored
  uint32_t accepted_modes = 0xF; // PELORIX_ADAPTER=vga|ega|cga|text
  bool mouse_driver = true;      // PELORIX_MOUSE=0 removes the mouse driver
  std::string screenshot_dir;    // PELORIX_SCREENSHOT_DIR, else the current directory
};

PcSettings ReadPcSettings();

// A wall display: the whole display at the fitting size, the pointer hidden
// while the mouse is still, no close by request. PELORIX_FULLSCREEN and PELORIX_SCALE, when set,
// still have their say.
void AskWallDisplay(PcSettings& settings);

}  // namespace platform
