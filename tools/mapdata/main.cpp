// mapdata --out DIR [--stations FILE]... [--roads FILE | --no-roads]: makes
// every installed region file again.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "shared/about.h"
#include "tools/mapdata/station_files.h"

namespace {

// Printed both for --help and, on stderr, after a command line that cannot be used. The two
// MAPDATA_ macros are glued to the text around them by the compiler, so the build has to define
// them as quoted string literals.
constexpr const char* kUsage =
    "usage: mapdata --out DIR [--stations FILE]... [--roads FILE [--roads-field NAME] | --no-roads]\n"
    "  --stations: the detector system's station metadata of a district, tab-separated\n"
    "              (default: the files of districts 7 and 12 in " MAPDATA_METADATA_DIR ")\n"
    "  --roads:    road lines to draw the routes along, any geodata file GDAL reads\n"
    "              (shapefile, GeoJSON, CSV with a WKT column; zipped: /vsizip/FILE.zip);\n"
    "              each line's route from the field NAME, or from route, ref, fullname, ...\n"
    "              (default: the county's freeway lines " MAPDATA_ROADS_FILE ")\n"
    "  --no-roads: draw the routes between their stations alone\n"
    "  --check-roads FILE: only measure how far that file's lines lie from the lines made\n"
    "              (from the stations alone unless --roads is given)\n"
    "  --help:     show this help and exit\n"
    "  --version:  show the version and exit\n";

// Stands in only when no --stations is given: a single --stations replaces both files rather than
// adding to them.
const char* const kMetadataFiles[] = {MAPDATA_METADATA_DIR "/d07_text_meta_2023_12_22.txt",
                                      MAPDATA_METADATA_DIR "/d12_text_meta_2023_12_05.txt"};

// Reads in binary so that line ends arrive as they are in the file. An empty file still counts as
// read: copying nothing sets the fail bit of `bytes`, not the bad bit of `in`.
bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the loop, which knows neither --help nor --version and would answer them
  // with the usage and exit code 2.
  if (shared::AnswerAboutRequest(argc, argv, "mapdata", kUsage)) return 0;
  std::string folder;
  std::vector<std::string> metadata_paths;
  std::string roads_path, roads_field, check_path;
  bool no_roads = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // An option that takes a value matches only if another argument follows; as the last word it
    // falls through to the usage. The value itself is not looked at, so "--out --no-roads" makes a
    // folder name of "--no-roads". Given twice, --stations adds a file, while for the other
    // options with a value the last one counts.
    if (arg == "--out" && i + 1 < argc) {
      folder = argv[++i];
    } else if (arg == "--stations" && i + 1 < argc) {
      metadata_paths.push_back(argv[++i]);
    } else if (arg == "--roads" && i + 1 < argc) {
      roads_path = argv[++i];
    } else if (arg == "--no-roads") {
      no_roads = true;
    } else if (arg == "--check-roads" && i + 1 < argc) {
      check_path = argv[++i];
    } else if (arg == "--roads-field" && i + 1 < argc) {
      roads_field = argv[++i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  // Checked after the loop so that --roads and --no-roads exclude each other in either order. Exit
  // code 2 means a wrong command line, 1 that the work itself failed.
  if (folder.empty() || (no_roads && !roads_path.empty())) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (metadata_paths.empty()) metadata_paths.assign(std::begin(kMetadataFiles), std::end(kMetadataFiles));
  std::vector<std::string> metadata;
  for (const std::string& path : metadata_paths) {
    std::string text;
    if (!ReadFile(path, text)) {
      std::fprintf(stderr, "mapdata: cannot read the station metadata %s\n", path.c_str());
      return 1;
    }
    metadata.push_back(std::move(text));
  }
  // The region's own files are drawn along the kept road lines; a check
  // measures a file against the stations' lines unless told otherwise.
  if (roads_path.empty() && !no_roads && check_path.empty()) roads_path = MAPDATA_ROADS_FILE;
  std::vector<mapdata::RoadLine> roads, check;
  // The pairs hold pointers, so the loop fills `roads` and `check` themselves. An empty path
  // leaves its list empty, which later stands for "not given"; --roads-field applies to both
  // files.
  for (auto [path, lines] : {std::pair{&roads_path, &roads}, std::pair{&check_path, &check}}) {
    std::string error;
    if (!path->empty() && !mapdata::ReadRoads(*path, roads_field, *lines, error)) {
      std::fprintf(stderr, "mapdata: %s\n", error.c_str());
      return 1;
    }
  }
  try {
    // Room around the region so the coast runs to its edges.
    std::string shorelines = mapdata::DumpShorelines(-118.75, -117.65, 33.65, 34.35);
    mapdata::StationFiles files = mapdata::MakeStationFiles(shorelines, metadata, roads, check);
    // All problems are shown before giving up, so one run tells everything there is to mend, and
    // nothing is written while there is even one.
    for (const std::string& problem : files.problems) std::fprintf(stderr, "mapdata: %s\n", problem.c_str());
    if (!files.problems.empty()) return 1;
    std::string error;
    if (!mapdata::WriteStationFiles(files, folder, error)) {
      std::fprintf(stderr, "mapdata: %s\n", error.c_str());
      return 1;
    }
    std::printf("coast pieces %zu (thinned to %.1f m), routes %zu, segments %zu, "
                "mainline stations in the region %zu, detectors %zu (spacing %.3f mi), labels %zu, named points %zu\n",
                files.coast_pieces, files.coast_tolerance_m, files.routes, files.segments, files.stations_inside,
                files.detectors, files.detector_spacing_mi, files.labels, files.points);
    for (const std::string& piece : files.left_out) std::printf("left out %s\n", piece.c_str());
    if (!roads.empty() || !check.empty()) {
      // The count is that of the checked file when there is one, otherwise that of the lines the
      // routes were drawn along.
      std::printf("road lines %zu: %zu points every 50 m inside the region lie a median %.1f m from the line "
                  "of their route, 99 %% within %.1f m, %zu farther than 150 m\n",
                  (check.empty() ? roads : check).size(), files.road_fit.points, files.road_fit.median_m, files.road_fit.p99_m, files.road_fit.beyond_150);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mapdata: %s\n", e.what());
    return 1;
  }
  return 0;
}
