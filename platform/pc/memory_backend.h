// A backend without a window: for tests and pictures made off screen.
#pragma once
#include <deque>
#include <functional>

#include "platform/pc/backend.h"
#include "platform/pc/clock.h"

namespace platform {

class MemoryBackend final : public Backend {
 public:
  explicit MemoryBackend(Clock& clock) : clock_(clock) {}
  void Pump(Keyboard& keyboard, const ScreenState& screen) override;
  void Wait(Keyboard& keyboard, const ScreenState& screen, int wait_ms) override;
  PointerState Pointer() override;
  void ForgetPresses() override { pointer_.Forget(); }
  void ShowPointer(bool visible) override { pointer_visible_ = visible; }
  bool CloseRequested() override { return close_requested_; }
  bool EscapeDown() override { return escape_down; }

  // For tests: the pointer, a close of the window, and hooks that run on
  // every wait (to type keys or move the pointer as time goes by) and on
  // every pump (input that comes while the program is busy, as in a fetch).
  void SetPointer(PointerState pointer) {
    pointer_.now() = pointer;
    pointer_queue_.clear();
  }
  // States the pointer takes at the next samples, one a sample; the last stays.
  void QueuePointer(std::deque<PointerState> states) { pointer_queue_ = std::move(states); }
  // Buttons pressed and let go again before the next sample: a tap.
  void Tap(bool left, bool right) { pointer_.Pressed(left, right); }
  bool pointer_visible() const { return pointer_visible_; }
  void RequestClose() { close_requested_ = true; }
  std::function<void(Keyboard&)> on_wait;
  std::function<void(Keyboard&)> on_pump;
  int waits = 0;
  bool escape_down = false;  // for tests: the Esc key held

 private:
  Clock& clock_;
  PointerTracker pointer_;
  std::deque<PointerState> pointer_queue_;
  bool pointer_visible_ = false;
  bool close_requested_ = false;
};

}  // namespace platform
