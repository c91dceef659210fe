/*
 * Waiting counts the call, sleeps on the given clock, then lets on_wait feed the keyboard.
 */
#include "platform/memory_backend.h"

namespace platform {

void MemoryBackend::Pump(Keyboard&, const ScreenState&) {}

void MemoryBackend::Wait(Keyboard& keyboard, const ScreenState& screen, int wait_ms) {
  ++waits;
  clock_.SleepMs(wait_ms);
  if (on_wait) on_wait(keyboard);
  Pump(keyboard, screen);
}

}  // namespace platform
