// The emulated PC of one program: screen, keyboard, clock, timed event,
// and the backend that shows it. The PC knows nothing of the host it runs
// on but the backend and the clock it is given.
#pragma once
#include <cstdint>
#include <string>

#include "platform/pc/backend.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "platform/pc/timer.h"

namespace platform {

// What the PC is fitted with.
struct PcSettings {
  uint32_t accepted_modes = 0xF;  // the display adapter's modes (see Screen::SetAcceptedModes)
  bool mouse_driver = true;       // a mouse driver is installed
};

class Pc {
 public:
  Pc(Clock& clock, Backend& backend, ScreenState* shared_screen = nullptr,
     PcSettings settings = {});
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  Screen& screen() { return screen_; }
  Keyboard& keyboard() { return keyboard_; }
  Clock& clock() { return clock_; }
  Backend& backend() { return backend_; }
  EventTimer& timer() { return timer_; }
  const PcSettings& settings() const { return settings_; }

  // Keyboard read without waiting: "" when no key is there. A poll that
  // finds nothing gives the processor away briefly, so wait loops stay cool.
  std::string Inkey();
  // The same without giving the processor away.
  std::string TakeKey();
  bool KeyWaiting();
  // Input in, changed frame out.
  void Pump();
  // Nothing to do for now: give the processor away for a few milliseconds.
  void Yield(int wait_ms = kPollWaitMs);
  // A frame: input that arrives ends the wait at once, so this bounds only
  // how often an idle loop wakes. (libfaketime's speed-up turns waits under
  // 10 ms into none at all.)
  static constexpr int kPollWaitMs = 16;

 private:
  Clock& clock_;
  Backend& backend_;
  PcSettings settings_;
  Screen screen_;
  Keyboard keyboard_;
  EventTimer timer_;
};

}  // namespace platform
