// The one timed event of a program: armed with a period, switched off, and
// run only where the program checks for events.
#pragma once
#include "platform/pc/clock.h"

namespace platform {

class EventTimer {
 public:
  explicit EventTimer(Clock& clock) : clock_(clock) {}
  // Starts the period anew, also when already armed.
  void Arm(double period_seconds);
  // No tick runs until armed again; a tick already due is dropped.
  void Off() { armed_ = false; }
  bool Armed() const { return armed_; }
  // True once for a tick that has fallen due; the caller then runs it.
  bool TakeDue();

 private:
  Clock& clock_;
  bool armed_ = false;
  double period_seconds_ = 0;
  double next_due_ = 0;
};

}  // namespace platform
