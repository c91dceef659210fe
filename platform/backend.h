// Where the PC's screen is shown and its keys and pointer come from.
// Chosen once, when a program starts (see pc.h).
#pragma once
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace platform {

// The pointing device, in pixels of the current frame (0,0 top-left).
struct PointerState {
  bool present = false;  // the backend has a pointing device
  int x = 0;
  int y = 0;
  bool left = false;
  bool right = false;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Takes pending input into the keyboard and shows a changed frame.
  virtual void Pump(Keyboard& keyboard, const ScreenState& screen) = 0;
  // Nothing is pending: gives the processor away for up to `wait_ms` or until
  // input arrives, then pumps. This is what keeps polling loops cool.
  virtual void Wait(Keyboard& keyboard, const ScreenState& screen, int wait_ms) = 0;
  virtual PointerState Pointer() = 0;
  // The pointer is drawn over the shown picture, never into the frame.
  virtual void ShowPointer(bool visible) = 0;
  // The user closed the window.
  virtual bool CloseRequested() = 0;
  // A descriptor that becomes readable when input arrives, for a wait that
  // watches the keyboard and a port at once; -1 when there is none.
  virtual int InputHandle() const { return -1; }
};

}  // namespace platform
