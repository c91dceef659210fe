// What the two ways of starting a program's PC share: the host record and
// the station's screen in shared memory. Known only to the platform.
#pragma once
#include <memory>

#include "platform/host/environment.h"
#include "platform/host/start.h"
#include "platform/host/system_clock.h"
#include "platform/pc/pc.h"

namespace platform {

class Host final : public PcHost {
 public:
  Pc& pc() override { return *pc_; }
  bool attached() const override { return attached_; }
  ~Host() override;

  SystemClock clock_;
  std::unique_ptr<Backend> backend_;
  ScreenState* shared_ = nullptr;
  std::unique_ptr<Pc> pc_;
  bool attached_ = false;
};

// The station's screen when this program was run by the station's shell.
ScreenState* AttachParentScreen();
// A screen in shared memory whose descriptor the programs run by the shell inherit.
ScreenState* CreateSharedScreen();
// A PC drawing on the station's screen if there is one, with keys from
// standard input; nullptr when this program was not run by the station.
std::unique_ptr<Host> AttachToStation(const PcSettings& settings);

}  // namespace platform
