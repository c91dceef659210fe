// The host's clock for the PC: the local time of the host, its steady
// clock, and a real sleep.
#pragma once
#include "platform/pc/clock.h"

namespace platform {

// The host's local time; follows libfaketime like any other program.
class SystemClock final : public Clock {
 public:
  LocalTime Now() override;
  double SteadySeconds() override;
  void SleepMs(int duration_ms) override;
};

}  // namespace platform
