// The start of a station program's PC: the station's screen when run by the
// station's shell, else a window (or the memory screen) of its own.
#include <cstdio>
#include <string>

#include "platform/memory_backend.h"
#include "platform/pc_host.h"
#include "platform/sdl_backend.h"

namespace platform {

std::unique_ptr<PcHost> StartPc(PcRole role, bool wall_display) {
  if (role == PcRole::kConsole) return StartConsolePc();
  PcSettings settings = ReadPcSettings();
  if (wall_display) AskWallDisplay(settings);
  if (std::unique_ptr<Host> attached = AttachToStation(settings)) return attached;
  auto host = std::make_unique<Host>();
  if (settings.backend == BackendKind::kMemory) {
    host->backend_ = std::make_unique<MemoryBackend>(host->clock_);
  } else {
    std::string error;
    host->backend_ = SdlBackend::Open(settings, &error);
    if (host->backend_ == nullptr) {
      std::fprintf(stderr, "No window could be opened (%s). Is there a display? "
                           "PELORIX_BACKEND=memory runs without one.\n", error.c_str());
      return nullptr;
    }
  }
  host->shared_ = CreateSharedScreen();
  host->pc_ = std::make_unique<Pc>(host->clock_, *host->backend_, host->shared_, settings);
  // The station's screen is its adapter: the programs it runs find the
  // modes it accepts there, and never set them themselves.
  host->pc_->screen().SetAcceptedModes(settings.accepted_modes);
  return host;
}

}  // namespace platform
