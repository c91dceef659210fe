// Every installed region file, made in memory and then written to a folder.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/mapdata/coast.h"
#include "tools/mapdata/labels.h"
#include "tools/mapdata/network.h"
#include "tools/mapdata/picture.h"
#include "tools/mapdata/roads.h"

namespace mapdata {

// The region: Santa Monica bay to the Long Beach harbour, 4 : 3, its
// bottom-left corner in the ocean south-west of the Palos Verdes peninsula.
constexpr Extent kRegion{346000, 434000, 3730000, 3796000};
constexpr size_t kMaxCoastPieces = 500;
constexpr size_t kMaxDetectors = 2000;
// The data centre's message is one status a detector and a 22-character time
// stamp, and the fetch takes none shorter than 2,000 characters.
constexpr size_t kMinDetectors = 2000 - 22;
constexpr size_t kMaxSegments = 2200;

// Text files with CR LF line ends, as the station's readers take them.
std::string CoastText(const CoastLine& coast);
std::string ExtentText(const Extent& extent);
std::string SensorText(const std::vector<Detector>& detectors);
// Sensor.loc: for each detector line, in the same order, its name, station,
// route, direction, postmile, lanes and place name, separated by tabs.
std::string SensorPlaceText(const std::vector<Detector>& detectors);
std::string FreewayText(const std::vector<Segment>& segments);
std::string LabelText(const std::vector<Label>& labels);
std::string SettingsRecord();

struct StationFiles {
  std::map<std::string, std::vector<uint8_t>> files;  // name -> contents
  // Figures for the report.
  size_t coast_pieces = 0;
  double coast_tolerance_m = 0;
  size_t segments = 0;
  size_t stations_inside = 0;   // mainline stations of the metadata inside the region
  size_t detectors = 0;
  double detector_spacing_mi = 0;  // the thinning that made them fit, in postmile
  size_t routes = 0;
  size_t labels = 0;
  size_t points = 0;            // named points of Points.loc
  Fit road_fit;                 // the road lines given against the lines made
  std::vector<std::string> left_out;  // pieces of the road lines that are not the road
  std::vector<std::string> problems;  // checks of the result that failed
};

// Makes every file from the shorelines (as GMT writes them) and the
// detector system's station metadata (one text a district), then checks
// what the area map will make of them. Routes that `roads` carries are
// drawn along those roads; the others between their stations. `check`,
// roads only measured against the lines made, gives `road_fit` too.
StationFiles MakeStationFiles(const std::string& shoreline_text, const std::vector<std::string>& metadata_texts,
                              const std::vector<RoadLine>& roads = {}, const std::vector<RoadLine>& check = {});

// Writes the files into `folder`; false with a message when one fails.
bool WriteStationFiles(const StationFiles& files, const std::string& folder, std::string& error);

}  // namespace mapdata
