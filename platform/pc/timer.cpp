#include "platform/pc/timer.h"

namespace platform {

void EventTimer::Arm(double period_seconds) {
  period_seconds_ = period_seconds;
  next_due_ = clock_.SteadySeconds() + period_seconds;
  armed_ = true;
}

bool EventTimer::TakeDue() {
  if (!armed_) return false;
  double now = clock_.SteadySeconds();
  if (now < next_due_) return false;
  // Ticks missed while the program was busy run once, late; the period keeps its phase.
  while (next_due_ <= now) next_due_ += period_seconds_;
  return true;
}

}  // namespace platform
