// The start of a station program's PC: the station's screen when run by the
// station's shell, else a backend of its own from the table below.
#include <strings.h>

#include <cstdio>
#include <string>

#include "platform/host/pc_host.h"
#include "platform/host/sdl_backend.h"
#include "platform/pc/memory_backend.h"

namespace platform {

namespace {

std::unique_ptr<Backend> OpenWindow(Host&, const HostSettings& settings, std::string* error) {
  return SdlBackend::Open(settings.window, error);
}

std::unique_ptr<Backend> OpenMemory(Host& host, const HostSettings&, std::string*) {
  return std::make_unique<MemoryBackend>(host.clock_);
}

struct BackendEntry {
  const char* name;  // as PELORIX_BACKEND gives it, in any letter case
  std::unique_ptr<Backend> (*open)(Host& host, const HostSettings& settings, std::string* error);
};

// The backends a station program can have; the first is the one taken when
// none is named.
constexpr BackendEntry kBackends[] = {
    {"sdl", OpenWindow},
    {"memory", OpenMemory},
};

const BackendEntry& ChosenBackend(const std::string& name) {
  for (const BackendEntry& entry : kBackends)
    if (strcasecmp(entry.name, name.c_str()) == 0) return entry;
  return kBackends[0];
}

}  // namespace

std::unique_ptr<PcHost> StartPc(PcRole role, bool wall_display) {
  if (role == PcRole::kConsole) return StartConsolePc();
  HostSettings settings = ReadHostSettings();
  if (wall_display) AskWallDisplay(settings);
  if (std::unique_ptr<Host> attached = AttachToStation(settings.pc)) return attached;
  auto host = std::make_unique<Host>();
  std::string error;
  host->backend_ = ChosenBackend(settings.backend).open(*host, settings, &error);
  if (host->backend_ == nullptr) {
    std::fprintf(stderr, "No window could be opened (%s). Is there a display? "
                         "PELORIX_BACKEND=memory runs without one.\n", error.c_str());
    return nullptr;
  }
  host->shared_ = CreateSharedScreen();
  host->pc_ = std::make_unique<Pc>(host->clock_, *host->backend_, host->shared_, settings.pc);
  // The station's screen is its adapter: the programs it runs find the
  // modes it accepts there, and never set them themselves.
  host->pc_->screen().SetAcceptedModes(settings.pc.accepted_modes);
  return host;
}

}  // namespace platform
