/*
 * Input comes from hooks and queued pointer states, and waiting sleeps on the given clock.
 */
#include "platform/pc/memory_backend.h"

namespace platform {

void MemoryBackend::Pump(Keyboard& keyboard, const ScreenState&) {
  if (on_pump) on_pump(keyboard);
}

PointerState MemoryBackend::Pointer() {
  if (!pointer_queue_.empty()) {
    pointer_.now() = pointer_queue_.front();
    pointer_queue_.pop_front();
  }
  return pointer_.Look();
}

void MemoryBackend::Wait(Keyboard& keyboard, const ScreenState& screen, int wait_ms) {
  ++waits;
  clock_.SleepMs(wait_ms);
  // One wait fires both hooks: this one after the sleep, then on_pump.
  if (on_wait) on_wait(keyboard);
  Pump(keyboard, screen);
}

}  // namespace platform
