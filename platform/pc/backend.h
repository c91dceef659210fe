// Where the PC's screen is shown and its keys and pointer come from.
// Chosen once, when a program starts (see pc.h).
#pragma once
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"

namespace platform {

// The pointing device, in pixels of the current frame (0,0 top-left).
struct PointerState {
  bool present = false;  // the backend has a pointing device
  int x = 0;
  int y = 0;
  bool left = false;
  bool right = false;
};

// The buttons between two looks of the mouse driver. The program samples
// them, so a button pressed since the last look reads as down even when it
// was let go before it (a tap, a quick click); presses that came while the
// program was not sampling the buttons are forgotten. Every backend keeps
// its pointer in one of these.
class PointerTracker {
 public:
  PointerState& now() { return now_; }
  const PointerState& now() const { return now_; }
  // A button went down; it counts at the next look.
  void Pressed(bool left, bool right) {
    left_pressed_ = left_pressed_ || left;
    right_pressed_ = right_pressed_ || right;
  }
  PointerState Look() {
    PointerState sample = now_;
    sample.left = sample.left || left_pressed_;
    sample.right = sample.right || right_pressed_;
    Forget();
    return sample;
  }
  void Forget() { left_pressed_ = right_pressed_ = false; }

 private:
  PointerState now_{};
  bool left_pressed_ = false;
  bool right_pressed_ = false;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Takes pending input into the keyboard and shows a changed frame.
  virtual void Pump(Keyboard& keyboard, const ScreenState& screen) = 0;
  // Nothing is pending: gives the processor away for up to `wait_ms` or until
  // input arrives, then pumps. This is what keeps polling loops cool.
  virtual void Wait(Keyboard& keyboard, const ScreenState& screen, int wait_ms) = 0;
  // The pointer for the mouse driver: where it is and which buttons are
  // down, or were pressed since the last call (see PointerTracker).
  virtual PointerState Pointer() = 0;
  // Presses so far were made while nothing sampled the buttons: they do
  // not count at the next look.
  virtual void ForgetPresses() = 0;
  // The pointer is drawn over the shown picture, never into the frame.
  virtual void ShowPointer(bool visible) = 0;
  // The user closed the window.
  virtual bool CloseRequested() = 0;
  // The Esc key is held down now (for an act that holds it on purpose).
  virtual bool EscapeDown() { return false; }
  // A descriptor that becomes readable when input arrives, for a wait that
  // watches the keyboard and a port at once; -1 when there is none.
  virtual int InputHandle() const { return -1; }
};

}  // namespace platform
