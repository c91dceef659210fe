// fwymap: the interactive program of the station.
#include <cstdio>
#include <memory>
#include <string>

#include "fwymap/freeway/freeway.h"
#include "fwymap/freeway/screen_policy.h"
#include "fwymap/region/map_state.h"
#include "fwymap/region/station_options.h"
#include "fwymap/fwy.h"
#include "fwymap/mouse/mouse.h"
#include "fwymap/publish/publish.h"
#include "platform/host/start.h"
#include "platform/pc/forms.h"
#include "platform/pc/pc.h"
#include "platform/pc/pcbios.h"
#include "shared/about.h"

namespace {

constexpr const char* kHelp =
    "Usage: fwymap\n"
    "The freeway traffic status station: the menu, the area map of the region's\n"
    "freeways with every detector in the colour of its speed class, and the zoom\n"
    "view, run in the station directory (the current directory). It takes no\n"
    "options; its settings are BREVANOR.INI and FWYMAP.CFG there (man fwymap,\n"
    "man FWYMAP.CFG, man BREVANOR.INI). The fetch program halvidor and the\n"
    "picture viewer picem are run from there, beside fwymap, or from PATH.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  // Only these words alone are options; the station opens on any other line.
  if (shared::AnswerAboutRequest(argc, argv, "fwymap", kHelp)) return 0;
  // The settings come first: a kiosk opens on the whole display.
  auto map = std::make_unique<freeway::MapState>();
  const std::string problem = freeway::ReadStationOptions(map->Options);
  // The area map hands its fetches over to the publisher, where one is set up.
  publish::Publisher publisher;
  if (!map->Options.PublishDirectory.empty()) map->Publisher = &publisher;
  const freeway::ScreenPolicy& policy = freeway::PolicyOf(map->Options);
  auto host = platform::StartPc(platform::PcRole::kStation, policy.wall_display);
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
  fwy.straight_to_map = policy.opens_on_map;
  fwy.back_to_map_seconds = policy.wait_idle_seconds;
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
