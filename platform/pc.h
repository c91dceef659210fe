// The emulated PC of one program: screen, keyboard, clock, timed event,
// the backend that shows it, and the command shell.
#pragma once
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/serial.h"
#include "platform/settings.h"
#include "platform/timer.h"

namespace platform {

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
  // One wait on the keyboard and a port together: it ends when a key comes,
  // when the port receives something, or after `wait_ms`; the keys are then
  // in the buffer and the port's bytes in its own.
  SerialError WaitForKeyOrPort(SerialPort& port, int wait_ms);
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

// What a program's main() starts: the PC made from the PELORIX_* settings.
// A program run by the station's shell attaches to the station's screen and
// takes its keys from standard input; otherwise a station program opens a
// window (or draws in memory), and a console program reads the terminal.
enum class PcRole { kStation, kConsole };

class PcHost {
 public:
  virtual ~PcHost() = default;
  virtual Pc& pc() = 0;
  // True when this program draws on a parent's screen.
  virtual bool attached() const = 0;
};

// `wall_display`: the station runs as a wall display (see AskWallDisplay).
std::unique_ptr<PcHost> StartPc(PcRole role, bool wall_display = false);

// The console start alone, for programs that never open a window (they then
// need no window library): the station's screen when run by its shell,
// else the terminal's keys.
std::unique_ptr<PcHost> StartConsolePc();

}  // namespace platform
