// mapdata --out DIR: makes every installed region file again.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "tools/mapdata/station_files.h"

namespace {

constexpr const char* kUsage = "usage: mapdata --out DIR\n";

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      folder = argv[++i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (folder.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    // Room around the region so the coast runs to its edges.
    std::string shorelines = mapdata::DumpShorelines(-118.75, -117.65, 33.65, 34.35);
    mapdata::StationFiles files = mapdata::MakeStationFiles(shorelines);
    for (const std::string& problem : files.problems)
      std::fprintf(stderr, "mapdata: %s\n", problem.c_str());
    if (!files.problems.empty()) return 1;
    std::string error;
    if (!mapdata::WriteStationFiles(files, folder, error)) {
      std::fprintf(stderr, "mapdata: %s\n", error.c_str());
      return 1;
    }
    std::printf("coast pieces %zu (thinned to %.1f m), segments %zu, detectors %zu (%zu without position), "
                "labels %zu\n",
                files.coast_pieces, files.coast_tolerance_m, files.segments, files.detectors,
                files.detectors_without_position, files.labels);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mapdata: %s\n", e.what());
    return 1;
  }
  return 0;
}
