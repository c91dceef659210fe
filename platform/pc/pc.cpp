/*
 * Each key read pumps the backend first, so input that has just arrived can reach the buffer
 * before it is looked at.
 */
#include "platform/pc/pc.h"

namespace platform {

Pc::Pc(Clock& clock, Backend& backend, ScreenState* shared_screen, PcSettings settings)
    : clock_(clock), backend_(backend), settings_(std::move(settings)), screen_(shared_screen),
      timer_(clock) {
  // A shared screen keeps the modes already in its state.
  if (shared_screen == nullptr) screen_.SetAcceptedModes(settings_.accepted_modes);
}

std::string Pc::Inkey() {
  backend_.Pump(keyboard_, screen_.state());
  // A key that arrives during this wait is still returned by this call.
  if (!keyboard_.Waiting()) Yield();
  return keyboard_.Take();
}

std::string Pc::TakeKey() {
  backend_.Pump(keyboard_, screen_.state());
  return keyboard_.Take();
}

bool Pc::KeyWaiting() {
  backend_.Pump(keyboard_, screen_.state());
  return keyboard_.Waiting();
}

void Pc::Pump() { backend_.Pump(keyboard_, screen_.state()); }

void Pc::Yield(int wait_ms) { backend_.Wait(keyboard_, screen_.state(), wait_ms); }

}  // namespace platform
