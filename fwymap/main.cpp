// fwymap: the interactive program of the station.
#include <cstdio>
#include <memory>
#include <string>

#include "fwymap/freeway/freeway.h"
#include "fwymap/freeway/map_state.h"
#include "fwymap/freeway/station_options.h"
#include "fwymap/fwy.h"
#include "fwymap/mouse.h"
#include "platform/pc/forms.h"
#include "platform/host/start.h"
#include "platform/pc/pc.h"
#include "platform/pc/pcbios.h"

int main() {
  // The settings come first: a kiosk opens on the whole display.
  auto map = std::make_unique<freeway::MapState>();
  const std::string problem = freeway::ReadStationOptions(map->Options);
  auto host = platform::StartPc(platform::PcRole::kStation, map->Options.Kiosk);
  if (host == nullptr) return 1;
  platform::Pc& pc = host->pc();
  platform::PcBios bios(pc);
  mouse::MouseState mouse{bios};
  // A settings file that does not read ends the station with its message:
  // a feature set up for a wall display is never left off unnoticed.
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    platform::ShowRunTimeError(pc, problem);
    return 1;
  }
  fwy::FwyState fwy(pc, bios, [&] { freeway::ShowAreaMap(pc, *map, mouse); });
  fwy.straight_to_map = map->Options.Kiosk;
  try {
    fwy::StartFwy(fwy);
  } catch (const platform::RunTimeError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    // A station started from a desktop launcher has no terminal to say it.
    platform::ShowRunTimeError(pc, error.what());
    return 1;
  }
  return 0;
}
