// mapshot: run in a station directory, draws the area map from its files
// with the detector states of its SENSOR.STA, as the station shows them
// after a successful fetch (in the mark style of its FWYMAP.CFG), and saves
// the frame as a PNG picture.
//   mapshot OUT.png
//   mapshot --zoom X,Y OUT.png   the zoom view a left-button pick at pixel
//                                column X, row Y of that area map opens
//   mapshot --publish DIR [OUT.png]
//                                publishes the area map into DIR as the
//                                station does after the fetch that left its
//                                Brevanor.msg: index.html and the files
//                                beside it; with history_days the fetch is
//                                kept in the station's history first
// Exit status: 0 done, 1 a station file or the picture failed, 2 usage.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fwymap/freeway/freeway.h"
#include "fwymap/freeway/history_fetch.h"
#include "fwymap/publish/publish.h"
#include "fwymap/region/station_file.h"
#include "fwymap/region/station_options.h"
#include "fwymap/freeway/zoom_view.h"
#include "platform/host/environment.h"
#include "platform/host/png.h"
#include "platform/host/system_clock.h"
#include "platform/pc/clock.h"
#include "platform/pc/memory_backend.h"
#include "platform/pc/pc.h"
#include "shared/about.h"
#include "shared/lines.h"
#include "shared/result_message.h"

namespace {

constexpr int kDone = 0;
constexpr int kBadFiles = 1;
constexpr int kUsage = 2;

struct Request {
  std::string out_path;
  bool zoom = false;
  int zoom_x = 0;  // pixel column and row of the pick on the area map
  int zoom_y = 0;
  std::string publish_dir;
};

constexpr const char* kUsageText =
    "usage: mapshot OUT.png\n       mapshot --zoom X,Y OUT.png\n"
    "       mapshot --publish DIR [OUT.png]\n";
constexpr const char* kHelp =
    "Usage: mapshot OUT.png\n"
    "       mapshot --zoom X,Y OUT.png\n"
    "       mapshot --publish DIR [OUT.png]\n"
    "Run in a station directory: draws the area map from its files with the\n"
    "detector states of its SENSOR.STA, as the station shows them after a\n"
    "fetch, and saves it as a PNG picture.\n"
    "\n"
    "  --zoom X,Y     the zoom view that a pick at pixel column X, row Y of the\n"
    "                 area map opens\n"
    "  --publish DIR  publish the map into DIR as the station does\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 a station file or the picture failed, 2 usage.\n";

void PrintUsage() { std::fputs(kUsageText, stderr); }

// "X,Y" in pixels of the 640 x 480 area map.
bool ParsePick(const std::string& text, Request& request) {
  int x = 0, y = 0, end = 0;
  if (std::sscanf(text.c_str(), "%d,%d%n", &x, &y, &end) != 2 ||
      end != static_cast<int>(text.size()) || x < 0 || x > 639 || y < 0 || y > 479) {
    std::fprintf(stderr, "mapshot: --zoom wants X,Y with X 0 to 639 and Y 0 to 479, not %s\n",
                 text.c_str());
    return false;
  }
  request.zoom = true;
  request.zoom_x = x;
  request.zoom_y = y;
  return true;
}

// False (after saying why) when the arguments make no request.
bool ParseArguments(const std::vector<std::string>& arguments, Request& request) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-h" || argument == "--help") return false;
    if (argument == "--zoom") {
      if (i + 1 == arguments.size() || !ParsePick(arguments[++i], request)) return false;
      continue;
    }
    if (argument == "--publish") {
      if (i + 1 == arguments.size()) return false;
      request.publish_dir = arguments[++i];
      continue;
    }
    if (argument.size() > 1 && argument[0] == '-') {
      std::fprintf(stderr, "mapshot: unknown option %s\n", argument.c_str());
      return false;
    }
    if (!request.out_path.empty()) {
      std::fprintf(stderr, "mapshot: one picture at a time\n");
      return false;
    }
    request.out_path = argument;
  }
  if (request.zoom && !request.publish_dir.empty()) {
    std::fprintf(stderr, "mapshot: the area map is published, not a zoom view\n");
    return false;
  }
  return !request.out_path.empty() || !request.publish_dir.empty();
}

// True when all is well; otherwise says what is wrong.
bool Ok(const std::string& message) {
  if (message.empty()) return true;
  std::fprintf(stderr, "mapshot: %s\n", message.c_str());
  return false;
}

// The area map as the station draws it: mode, geometry in the station's
// order, the map, then the detectors of the status file.
bool DrawStationMap(platform::Pc& pc, freeway::MapState& map) {
  freeway::ChooseGraphicsMode(pc, map);
  if (map.GraphicsMode == 0) return Ok("No graphic mode found");
  if (!Ok(freeway::ReadCoastTable(map)) || !Ok(freeway::ReadAreaExtent(map)) ||
      !Ok(freeway::ReadDetectorTable(map)))
    return false;
  std::string date_line = freeway::MakeDateLine(pc.clock().Now());
  if (!Ok(freeway::DrawAreaMap(pc, map, date_line))) return false;
  if (!Ok(freeway::ReadSensorStatus(map.StatusText))) return false;
  freeway::PlotDetectors(pc, map);
  return true;
}

// The files of the publish directory, after the fetch of Brevanor.msg.
bool Publish(platform::Pc& pc, freeway::MapState& map, const std::string& directory) {
  publish::PublishState state;
  if (!Ok(publish::StartPublishing(state, directory))) return false;
  std::string message;
  std::optional<std::string> result = freeway::ReadStationFile("Brevanor.msg", shared::kResultMessageFileBytes, message);
  if (!Ok(message)) return false;
  publish::FetchNote fetch =
      publish::NoteOfFetch(shared::FirstLine(*result), pc.clock().Now(), pc.clock().SteadySeconds());
  if (fetch.ResultText.rfind("OK", 0) == 0) {
    freeway::KeepInHistory(map, pc.clock().Now(), std::string(shared::FirstLine(*result)), fetch.ResultText);
    if (!map.History.Problem.empty()) std::fprintf(stderr, "mapshot: the history: %s\n", map.History.Problem.c_str());
    const bool published = Ok(publish::PublishMap(state, pc.screen().state(), map, fetch));
    history::CloseHistory(map.History);
    return published;
  }
  return Ok(publish::PublishFailure(state, fetch));
}

}  // namespace

int main(int argc, char** argv) {
  if (shared::AnswerAboutRequest(argc, argv, "mapshot", kHelp)) return 0;
  if (argc == 2 && std::string(argv[1]) == "-h") {
    std::fputs(kHelp, stdout);
    return kDone;
  }
  Request request;
  if (!ParseArguments(std::vector<std::string>(argv + 1, argv + argc), request)) {
    PrintUsage();
    return kUsage;
  }
  platform::SystemClock clock;
  platform::MemoryBackend backend(clock);
  platform::Pc pc(clock, backend, nullptr, platform::ReadHostSettings().pc);
  auto map = std::make_unique<freeway::MapState>();

  if (!Ok(freeway::ReadStationOptions(map->Options)) || !DrawStationMap(pc, *map)) return kBadFiles;
  if (request.zoom && !Ok(freeway::DrawMouseZoomView(pc, *map, request.zoom_x, request.zoom_y)))
    return kBadFiles;
  if (!request.publish_dir.empty() && !Publish(pc, *map, request.publish_dir)) return kBadFiles;
  if (request.out_path.empty()) return kDone;
  std::string error;
  if (!platform::SaveFramePng(pc.screen().state(), request.out_path, &error)) {
    Ok(request.out_path + ": " + error);
    return kBadFiles;
  }
  return kDone;
}
