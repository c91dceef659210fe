// A backend without a window: for tests and pictures made off screen.
#pragma once
#include <deque>
#include <functional>

#include "platform/backend.h"
#include "platform/clock.h"

namespace platform {

class MemoryBackend final : public Backend {
 public:
  explicit MemoryBackend(Clock& clock) : clock_(clock) {}
  void Pump(Keyboard& keyboard, const ScreenState& screen) override;
  void Wait(Keyboard& keyboard, const ScreenState& screen, int wait_ms) override;
  PointerState Pointer() override;
  void ShowPointer(bool visible) override { pointer_visible_ = visible; }
  bool CloseRequested() override { return close_requested_; }

  // For tests: the pointer, a close of the window, and a hook that runs on
  // every wait (to type keys or move the pointer as time goes by).
  void SetPointer(PointerState pointer) {
    pointer_ = pointer;
    pointer_queue_.clear();
  }
  // States the pointer takes at the next samples, one a sample; the last stays.
  void QueuePointer(std::deque<PointerState> states) { pointer_queue_ = std::move(states); }
  bool pointer_visible() const { return pointer_visible_; }
  void RequestClose() { close_requested_ = true; }
  std::function<void(Keyboard&)> on_wait;
  int waits = 0;

 private:
  Clock& clock_;
  PointerState pointer_{};
  std::deque<PointerState> pointer_queue_;
  bool pointer_visible_ = false;
  bool close_requested_ = false;
};

}  // namespace platform
