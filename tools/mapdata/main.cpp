// mapdata --out DIR [--stations FILE]: makes every installed region file again.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "tools/mapdata/station_files.h"

namespace {

constexpr const char* kUsage =
    "usage: mapdata --out DIR [--stations FILE]\n"
    "  FILE: the station list, ID,Lat,Lng (default: " MAPDATA_STATION_LIST ")\n";

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  std::string stations_path = MAPDATA_STATION_LIST;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      folder = argv[++i];
    } else if (arg == "--stations" && i + 1 < argc) {
      stations_path = argv[++i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (folder.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::ifstream stations(stations_path, std::ios::binary);
  if (!stations) {
    std::fprintf(stderr, "mapdata: cannot read the station list %s\n", stations_path.c_str());
    return 1;
  }
  std::ostringstream station_list;
  station_list << stations.rdbuf();
  try {
    // Room around the region so the coast runs to its edges.
    std::string shorelines = mapdata::DumpShorelines(-118.75, -117.65, 33.65, 34.35);
    mapdata::StationFiles files = mapdata::MakeStationFiles(shorelines, station_list.str());
    for (const std::string& problem : files.problems) std::fprintf(stderr, "mapdata: %s\n", problem.c_str());
    if (!files.problems.empty()) return 1;
    std::string error;
    if (!mapdata::WriteStationFiles(files, folder, error)) {
      std::fprintf(stderr, "mapdata: %s\n", error.c_str());
      return 1;
    }
    std::printf("coast pieces %zu (thinned to %.1f m), routes %zu, segments %zu, "
                "stations in the region %zu, detectors %zu (spacing %.0f m), labels %zu\n",
                files.coast_pieces, files.coast_tolerance_m, files.routes, files.segments, files.stations_inside,
                files.detectors, files.detector_spacing_m, files.labels);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mapdata: %s\n", e.what());
    return 1;
  }
  return 0;
}
