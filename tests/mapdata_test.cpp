// The installed region files in data/, read back as the station reads them,
// and the pieces of the tool that makes them.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fwymap/freeway/freeway.h"
#include "fwymap/region/group_reader.h"
#include "fwymap/region/map_state.h"
#include "platform/pc/screen.h"
#include "shared/decimal.h"
#include "shared/lines.h"
#include "shared/list_input.h"
#include "tools/mapdata/geometry.h"
#include "tools/mapdata/labels.h"
#include "tools/mapdata/network.h"
#include "tools/mapdata/picture.h"
#include "tools/mapdata/roads.h"
#include "tools/mapdata/station_files.h"
#include "tools/mapdata/station_list.h"

namespace {

using mapdata::kRegion;

// Reads the whole file in binary mode, so the CR LF line ends and the picture bytes reach the
// tests unchanged. A missing file records a failure but does not stop the test: the caller gets an
// empty string and runs on, so callers that index into the result check its size first.
std::string DataFile(const std::string& name) {
  std::ifstream in(std::string(PELORIX_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name << " is missing";
  return {std::istreambuf_iterator<char>(in), {}};
}

// All four edges count as inside. They have to, because lines cut at the region's border end
// exactly on it: the coast starts at x_min and ends at y_min.
bool InRegion(double x, double y) {
  return x >= kRegion.x_min && x <= kRegion.x_max && y >= kRegion.y_min && y <= kRegion.y_max;
}

struct Piece {
  double x1, y1, x2, y2;
};

// The coast or freeway file through the station's group reader, northings
// rounded as the coast table stores them.
std::vector<Piece> ReadPieces(const std::string& name, freeway::GroupEnd& end) {
  std::vector<Piece> pieces;
  std::string bytes = DataFile(name);
  // Each group of the file becomes one Piece, so piece i is group i of the file. RoutePieces
  // depends on that order to pair pieces with route numbers.
  freeway::GroupReport report = freeway::ReadPointGroups(bytes, [&](const freeway::GroupPiece& p) {
    pieces.push_back({p.first.easting, static_cast<double>(shared::RoundToInt32(p.first.northing)),
                      p.second.easting, static_cast<double>(shared::RoundToInt32(p.second.northing))});
    // Whole metres in the file: rounding must not move them.
    EXPECT_EQ(p.first.northing, std::floor(p.first.northing)) << name << " group " << p.group;
    EXPECT_EQ(p.second.northing, std::floor(p.second.northing)) << name << " group " << p.group;
    return true;
  });
  // How the reading ended goes back through the parameter, so a test can tell a file closed by its
  // END line from one that stopped for another reason.
  end = report.end;
  return pieces;
}

struct SensorLine {
  std::string identifier;
  // When this is false, easting and northing stay at 0, the values the station's own table is
  // expected to hold for such a detector.
  bool has_position = true;
  double easting = 0;
  int32_t northing = 0;
};

// Parses the detector file independently of ReadDetectorTable, so the two readings can be compared
// line by line. Without an END line the loop runs to the end of the file and `ended` stays false.
std::vector<SensorLine> ReadSensors(bool& ended) {
  std::string bytes = DataFile("Sensor.utm");
  shared::LineReader lines(bytes);
  std::vector<SensorLine> sensors;
  ended = false;
  while (!lines.AtEnd()) {
    std::string_view line = *lines.Next();
    // Compares the first three characters alone, so text after END does not matter. An identifier
    // starts with digits and cannot be taken for it.
    if (line.compare(0, 3, "END") == 0) {
      ended = true;
      break;
    }
    SensorLine s;
    s.identifier = std::string(shared::Columns(line, 1, 10));
    // Two commas straight after the ten-character identifier mark a detector without a position.
    // Its coordinate columns are blank, so they must not be parsed as numbers.
    s.has_position = shared::Columns(line, 11, 12) != ",,";
    if (s.has_position) {
      // Columns are counted from 1, both ends included. With a position the line is identifier
      // 1-10, five blanks, easting 16-21, eleven blanks, northing 33-39. Checking the gaps catches
      // a number that has slipped sideways and would otherwise be read with digits missing.
      EXPECT_EQ(shared::Columns(line, 11, 15), "     ") << line;
      EXPECT_EQ(shared::Columns(line, 22, 32), std::string(11, ' ')) << line;
      s.easting = shared::ReadDecimal(shared::Columns(line, 16, 21));
      s.northing = shared::RoundToInt32(shared::ReadDecimal(shared::Columns(line, 33, 39)));
    }
    sensors.push_back(s);
  }
  return sensors;
}

std::vector<platform::Image> ReadStrips() {
  std::vector<platform::Image> strips;
  for (int k = 0; k < mapdata::kStripCount; ++k) {
    std::string name = "Map" + std::to_string(k) + ".grh";
    std::string bytes = DataFile(name);
    EXPECT_EQ(bytes.size(), 7u + 15684u) << name;
    // The code below reads bytes 5 and 6 and subtracts 7 from an unsigned size, which would wrap
    // round for a shorter file. The empty result then fails the caller's check for ten strips.
    if (bytes.size() < 7) return {};
    // The cast to unsigned keeps bytes of 128 and above from turning negative, which would spoil
    // both the comparison with 253 and the length put together below.
    auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    EXPECT_EQ(byte(0), 253) << name;
    // The length is stored low byte first: 15684 is 61 * 256 + 68, so byte 5 holds 68 and byte 6
    // holds 61. It counts what follows the seven header bytes.
    size_t length = byte(5) | (byte(6) << 8);
    EXPECT_EQ(length, 15684u) << name;
    platform::Image image;
    EXPECT_TRUE(platform::DecodePlanarImage(reinterpret_cast<const uint8_t*>(bytes.data()) + 7,
                                            bytes.size() - 7, image))
        << name;
    EXPECT_EQ(image.width, 640) << name;
    EXPECT_EQ(image.height, 49) << name;
    strips.push_back(image);
  }
  return strips;
}

TEST(RegionFiles, ExtentIsTheFourToThreeWindowOfTheBay) {
  std::string bytes = DataFile("Xyminmax.txt");
  shared::ListReader list(bytes);
  // The file's order is both x limits, then both y limits. Declarators are evaluated from left to
  // right, so each variable takes the next number of the list; reordering them would swap the
  // limits.
  double x_min = list.NextNumber(), x_max = list.NextNumber();
  double y_min = list.NextNumber(), y_max = list.NextNumber();
  EXPECT_EQ(static_cast<float>(x_min), 346000.0f);
  EXPECT_EQ(static_cast<float>(x_max), 434000.0f);
  EXPECT_EQ(static_cast<float>(y_min), 3730000.0f);
  EXPECT_EQ(static_cast<float>(y_max), 3796000.0f);
  // The sides are 88,000 m and 66,000 m, and 88,000 * 3 = 66,000 * 4 = 264,000. With the same
  // proportions as 640 x 480, a metre covers nearly the same number of pixels across and down, so
  // the map is not stretched.
  EXPECT_EQ((x_max - x_min) * 3, (y_max - y_min) * 4);

  // The overlay's place names stand on their places: row R, column C of the
  // 80 x 30 grid of the 640 x 480 map.
  mapdata::Projection projection;
  // Scales a place to pixels and then to text cells of 8 x 16 pixels, counted from 1. Northing is
  // subtracted from y_max because rows count downwards from the north edge. Pixel column 120 and
  // pixel row 223 give column 120 / 8 + 1 = 16 and row 223 / 16 + 1 = 14.
  auto cell = [&](mapdata::LatLon where) {
    mapdata::Point p = projection.ToUtm(where);
    double column = (p.x - x_min) * 639 / (x_max - x_min), row = (y_max - p.y) * 479 / (y_max - y_min);
    return std::pair<int, int>{static_cast<int>(row) / 16 + 1, static_cast<int>(column) / 8 + 1};
  };
  auto [sm_row, sm_column] = cell({34.0195, -118.4912});  // Santa Monica
  EXPECT_TRUE(sm_row >= 14 && sm_row <= 15) << sm_row;
  EXPECT_TRUE(sm_column >= 15 && sm_column <= 21) << sm_column;
  auto [lb_row, lb_column] = cell({33.7701, -118.1937});  // Long Beach
  EXPECT_TRUE(lb_row >= 27 && lb_row <= 28) << lb_row;
  EXPECT_TRUE(lb_column >= 40 && lb_column <= 49) << lb_column;
}

TEST(RegionFiles, CoastIsOneLineFromTheWestEdgeToTheSouthEdge) {
  freeway::GroupEnd end{};
  std::vector<Piece> coast = ReadPieces("Coast.utm", end);
  EXPECT_EQ(end, freeway::GroupEnd::kEndLine);
  // This one is an ASSERT because front() and back() below need at least one piece.
  ASSERT_GE(coast.size(), 300u);
  EXPECT_LE(coast.size(), 500u);
  for (const Piece& p : coast) {
    EXPECT_TRUE(InRegion(p.x1, p.y1) && InRegion(p.x2, p.y2)) << p.x1 << " " << p.y1;
    EXPECT_FALSE(p.x1 == p.x2 && p.y1 == p.y2);
  }
  // Each piece must begin exactly where the one before it ended. A gap of a single pixel in the
  // drawn coast would let the ocean fill run out over the land.
  for (size_t i = 1; i < coast.size(); ++i) {
    EXPECT_EQ(coast[i].x1, coast[i - 1].x2) << "piece " << i + 1;
    EXPECT_EQ(coast[i].y1, coast[i - 1].y2) << "piece " << i + 1;
  }
  // Both ends have to lie on the region's border, since there the border takes over from the coast
  // in enclosing the sea. OceanFillCoversTheSeaAndNoLand builds its outline on this.
  EXPECT_EQ(coast.front().x1, kRegion.x_min);
  EXPECT_EQ(coast.back().y2, kRegion.y_min);
}

// The station metadata the tool makes the network from, projected.
struct ListStation {
  long id;
  int route;
  char direction;
  std::string type;
  mapdata::Point at;
};

std::vector<ListStation> StationList() {
  std::vector<mapdata::ListedStation> listed;
  for (const char* name : {"d07_text_meta_2023_12_22.txt", "d12_text_meta_2023_12_05.txt"}) {
    std::ifstream in(std::string(PELORIX_SOURCE_DIR) + "/tools/mapdata/metadata/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name << " is missing";
    std::string text{std::istreambuf_iterator<char>(in), {}};
    std::string error;
    EXPECT_TRUE(mapdata::ParseStationMetadata(text, listed, error)) << name << ": " << error;
  }
  // Stations without a position are dropped here, because there is nothing to project. Each user
  // of this list can therefore rely on `at`.
  mapdata::Projection projection;
  std::vector<ListStation> stations;
  for (const auto& s : listed)
    if (s.has_position) stations.push_back({s.id, s.route, s.direction, s.type, projection.ToUtm(s.where)});
  return stations;
}

// The freeway file's segments with the route number of each.
std::map<int, std::vector<Piece>> RoutePieces() {
  freeway::GroupEnd end{};
  std::vector<Piece> pieces = ReadPieces("Fwy.utm", end);
  std::string bytes = DataFile("Fwy.utm");
  shared::LineReader lines(bytes);
  std::vector<int> numbers;
  for (int n = 0; !lines.AtEnd(); ++n) {
    std::string_view line = *lines.Next();
    if (n % 4 == 0 && line != "END") numbers.push_back(std::stoi(std::string(line)));
  }
  EXPECT_EQ(numbers.size(), pieces.size());
  std::map<int, std::vector<Piece>> routes;
  // The count check above does not stop the test, so the loop is bounded by both sizes and stays
  // in range when they differ.
  for (size_t i = 0; i < pieces.size() && i < numbers.size(); ++i) routes[numbers[i]].push_back(pieces[i]);
  return routes;
}

double NearestPiece(mapdata::Point p, const std::vector<Piece>& pieces) {
  // With no pieces the result stays infinite, so a route without lines fails a distance limit
  // instead of passing it.
  double nearest = INFINITY;
  for (const Piece& piece : pieces)
    nearest = std::min(nearest, mapdata::DistanceToLine(p, {{piece.x1, piece.y1}, {piece.x2, piece.y2}}));
  return nearest;
}

TEST(RegionFiles, DetectorsAreRealStationsOfBothDirectionsOfEveryFreeway) {
  bool ended = false;
  std::vector<SensorLine> sensors = ReadSensors(ended);
  EXPECT_TRUE(ended);
  // The data centre's message is a status a detector and a 22-character
  // time stamp, and the fetch takes no message shorter than 2,000.
  EXPECT_GE(sensors.size(), 1978u);
  EXPECT_LE(sensors.size(), 2000u);

  std::map<std::string, ListStation> listed;  // station code -> its metadata
  std::vector<ListStation> list = StationList();
  // Only mainline stations go in, so a detector whose code belongs to a ramp or another type is
  // not found below. If a code occurs twice, emplace keeps the first station.
  for (const ListStation& s : list)
    if (s.type == "ML") listed.emplace(mapdata::StationCode(s.id), s);

  // Three digits of route, a direction letter and a six-character station code fill the ten
  // identifier columns. The code may start with a hexadecimal letter, which lets a seven-digit
  // station number starting with 12 fit as C and five digits.
  const std::regex form("[0-9]{3}[NSEW][0-9A-F][0-9]{5}");
  std::set<std::string> identifiers, runs_seen;
  std::map<std::string, std::set<char>> directions;
  std::string run;
  std::vector<mapdata::Point> table;
  for (const SensorLine& s : sensors) {
    // Stops the test on a bad form, because the lines below cut the identifier at fixed places.
    ASSERT_TRUE(std::regex_match(s.identifier, form)) << s.identifier;
    EXPECT_TRUE(identifiers.insert(s.identifier).second) << "twice: " << s.identifier;
    // Each freeway and direction is one run of lines.
    if (s.identifier.substr(0, 4) != run) {
      run = s.identifier.substr(0, 4);
      EXPECT_TRUE(runs_seen.insert(run).second) << "a second run of " << run;
    }
    directions[s.identifier.substr(0, 3)].insert(s.identifier[3]);
    // The station of the identifier is where the line puts it.
    ASSERT_TRUE(s.has_position) << s.identifier;
    auto station = listed.find(s.identifier.substr(4));
    ASSERT_NE(station, listed.end()) << s.identifier << " is no mainline station of the metadata";
    const ListStation& meta = station->second;
    // The file holds whole metres. Rounding moves each coordinate by at most 0.5 m, so the point
    // moves by at most about 0.71 m and 1 m leaves a little room.
    EXPECT_LE(std::hypot(meta.at.x - s.easting, meta.at.y - s.northing), 1.0) << s.identifier;
    // Named with the route and direction the metadata gives the station;
    // SR-2 keeps its signed north and south for the listed east and west.
    const char signed_direction = meta.route != 2 ? meta.direction : meta.direction == 'E' ? 'N' : 'S';
    char named[8];
    // Zero padding gives route 10 westbound the name 010W. Three digits, a letter and the closing
    // null take five of the eight bytes.
    std::snprintf(named, sizeof named, "%03d%c", meta.route, signed_direction);
    EXPECT_EQ(s.identifier.substr(0, 4), named) << s.identifier;
    EXPECT_TRUE(InRegion(s.easting, s.northing)) << s.identifier;
    table.push_back({s.easting, static_cast<double>(s.northing)});
  }
  for (const auto& [number, seen] : directions) {
    // Two directions are not enough by themselves: N with E would also count two. The next check
    // asks for an opposite pair.
    EXPECT_EQ(seen.size(), 2u) << number;
    EXPECT_TRUE((seen.count('N') && seen.count('S')) || (seen.count('E') && seen.count('W'))) << number;
  }
  // Thinned evenly: every mainline station of the region is in the table or close to one that is.
  for (const ListStation& s : list) {
    // Runs over the metadata instead of the detector table, so it finds stretches of road that
    // thinning left without a detector, which the loop above cannot notice.
    if (s.type != "ML" || !InRegion(s.at.x, s.at.y)) continue;
    double nearest = INFINITY;
    for (const mapdata::Point& p : table) nearest = std::min(nearest, mapdata::Distance(p, s.at));
    EXPECT_LT(nearest, 320) << "station " << s.id << " and no detector near it";
  }

  // Every freeway with detectors has its line; the only line without them
  // is the Terminal Island Freeway, which the road lines add.
  std::string bytes = DataFile("Fwy.utm");
  shared::LineReader lines(bytes);
  std::set<std::string> numbers;
  for (int n = 0; !lines.AtEnd(); ++n) {
    std::string_view line = *lines.Next();
    if (n % 4 == 0 && line != "END") numbers.emplace(line);
  }
  // Comparing whole sets works both ways: a freeway with detectors but no line fails, and so does
  // a line without detectors, except 103. The numbers stay text, so their leading zeros must agree
  // as well.
  std::set<std::string> detector_numbers;
  for (const auto& [number, seen] : directions) detector_numbers.insert(number);
  detector_numbers.insert("103");
  EXPECT_EQ(numbers, detector_numbers);
}

// Sensor.loc: one line a detector line, in the same order, each naming the
// detector's station as the metadata does.
TEST(RegionFiles, PlaceFileNamesEachDetectorsStation) {
  bool ended = false;
  std::vector<SensorLine> sensors = ReadSensors(ended);
  // Keyed by the full station number, since this file writes that out beside the shortened code in
  // the identifier.
  std::map<long, ListStation> listed;
  for (const ListStation& s : StationList())
    if (s.type == "ML") listed.emplace(s.id, s);
  std::string bytes = DataFile("Sensor.loc");
  // Without five bytes the subtraction below would wrap round and substr would throw.
  ASSERT_GE(bytes.size(), 5u);
  EXPECT_EQ(bytes.substr(bytes.size() - 5), "END\r\n");
  shared::LineReader lines(bytes);
  // Seven fields separated by tabs: identifier, station number, route without leading zeros,
  // direction, postmile with exactly three decimals, lanes, and a name in printable ASCII that may
  // be empty. The groups are numbered from 1 in the matches below.
  const std::regex form("([0-9]{3}[NSEW][0-9A-F][0-9]{5})\t([0-9]+)\t([1-9][0-9]*)\t([NSEW])\t([0-9]+\\.[0-9]{3})\t"
                        "([0-9]+)\t([ -~]*)");
  size_t index = 0;
  for (; !lines.AtEnd(); ++index) {
    std::string line(*lines.Next());
    if (line == "END") break;
    // Must come before sensors[index] is used. The opposite case, too few lines, is caught by the
    // count after the loop.
    ASSERT_LT(index, sensors.size()) << "more lines than detectors";
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, form)) << line;
    EXPECT_EQ(m[1].str(), sensors[index].identifier);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    long station = std::stol(m[2].str());
    // Works the code out again from the full number and compares it with the identifier's last six
    // characters: 1201959 must give C01959.
    EXPECT_EQ(mapdata::StationCode(station), sensors[index].identifier.substr(4)) << line;
    ASSERT_TRUE(listed.count(station)) << line;
    EXPECT_EQ(std::stoi(m[3].str()), listed[station].route) << line;
    EXPECT_EQ(m[4].str()[0], sensors[index].identifier[3]) << line;
  }
  // The loop leaves on END before index is raised, so index is the number of lines in front of it.
  EXPECT_EQ(index, sensors.size());
  EXPECT_NE(bytes.find("\tVERMONT\r\n"), std::string::npos);
}

// The freeway lines lie where the road is: every station of the metadata
// on a mainline (its own lanes or the carpool lane) inside the region,
// against the line of its own route.
TEST(RegionFiles, StationsLieOnTheFreewayLines) {
  std::map<int, std::vector<Piece>> routes = RoutePieces();
  ASSERT_FALSE(routes.empty());
  std::vector<double> distances;
  for (const ListStation& s : StationList()) {
    // Carpool-lane stations count here although the detector table takes mainline ones only. They
    // stand on the same road and give more points to test the lines with.
    if ((s.type != "ML" && s.type != "HV") || !InRegion(s.at.x, s.at.y)) continue;
    // Has to stop the test: routes[...] on a missing route would insert an empty entry, and the
    // distance would come out infinite.
    ASSERT_TRUE(routes.count(s.route)) << "route " << s.route << " of station " << s.id << " is not drawn";
    double nearest = NearestPiece(s.at, routes[s.route]);
    EXPECT_LE(nearest, 300) << "station " << s.id << " on route " << s.route;
    distances.push_back(nearest);
  }
  // Ensures the percentiles below rest on a large sample, and that the vector is not empty when it
  // is indexed.
  ASSERT_GT(distances.size(), 3000u);
  std::sort(distances.begin(), distances.end());
  const double median = distances[distances.size() / 2];
  // Multiplying before dividing matters in whole numbers, as 99 / 100 alone is 0. With 3001 sorted
  // distances the index is 3001 * 99 / 100 = 2970.
  const double ninety_nine = distances[distances.size() * 99 / 100];
  std::printf("%zu stations: median %.1f m, 99 %% within %.1f m, farthest %.1f m\n", distances.size(), median,
              ninety_nine, distances.back());
  EXPECT_LE(median, 15);
  EXPECT_LE(ninety_nine, 55);
}

// And the road lines they are drawn along: points every 50 m along the kept
// freeway lines inside the region, against the line of their route.
TEST(RegionFiles, RoadLinesLieOnTheFreewayLines) {
  // A build that cannot read the road lines fails here instead of skipping the test.
  ASSERT_TRUE(mapdata::CanReadRoads()) << "mapdata was built without GDAL (libgdal-dev)";
  std::vector<mapdata::RoadLine> roads;
  std::string error;
  ASSERT_TRUE(mapdata::ReadRoads(std::string(PELORIX_SOURCE_DIR) +
                                     "/tools/mapdata/roads/los-angeles-county-freeways.shp.zip",
                                 "", roads, error))
      << error;
  std::map<int, std::vector<Piece>> routes = RoutePieces();
  std::vector<double> distances;
  for (const mapdata::RoadLine& road : roads) {
    const double length = mapdata::Length(road.line);
    // Steps from the start of the line: one of 120 m is sampled at 0, 50 and 100 m. Its far end is
    // included only when the length is a multiple of 50.
    for (double d = 0; d <= length; d += 50) {
      const mapdata::Point p = mapdata::PointAlong(road.line, d).where;
      if (!InRegion(p.x, p.y)) continue;
      ASSERT_TRUE(routes.count(road.route)) << "route " << road.route << " of the road lines is not drawn";
      distances.push_back(NearestPiece(p, routes[road.route]));
    }
  }
  // 20,000 points at 50 m stand for about 1000 km of road line, so a road file that was read only
  // in part does not pass.
  ASSERT_GT(distances.size(), 20000u);
  std::sort(distances.begin(), distances.end());
  const double median = distances[distances.size() / 2];
  const double ninety_nine = distances[distances.size() * 99 / 100];
  // upper_bound finds the first distance greater than 150, so a point at exactly 150 m is not
  // counted as beyond.
  const auto beyond = distances.end() - std::upper_bound(distances.begin(), distances.end(), 150.0);
  std::printf("%zu road points: median %.1f m, 99 %% within %.1f m, %td farther than 150 m\n", distances.size(),
              median, ninety_nine, beyond);
  EXPECT_LE(median, 15);
  EXPECT_LE(ninety_nine, 50);
  // Among them the county's copies drawn beside the road (a busway beside
  // I-10, collectors beside I-110), which mapdata leaves out.
  EXPECT_LE(beyond, 20);
}

TEST(RegionFiles, FreewaySegmentsFitTheTable) {
  freeway::GroupEnd end{};
  std::vector<Piece> segments = ReadPieces("Fwy.utm", end);
  EXPECT_EQ(end, freeway::GroupEnd::kEndLine);
  EXPECT_GE(segments.size(), 500u);
  EXPECT_LE(segments.size(), 2200u);
  // Unlike the coast, the pieces are not required to join: each is a line of its own with its own
  // route number.
  for (const Piece& s : segments) EXPECT_TRUE(InRegion(s.x1, s.y1) && InRegion(s.x2, s.y2));
}

TEST(RegionFiles, LabelsAreCellsOfTheRegionGrid) {
  std::string bytes = DataFile("Fwylabel.txt");
  shared::ListReader list(bytes);
  std::set<std::string> texts;
  bool ended = false;
  while (!list.AtEnd()) {
    // A label is three items: row, column, text. All three are read before the end is tested, so
    // the list stays in step. The row is rounded to a whole number, while the column may have a
    // fraction, such as 16.50.
    int16_t row = shared::RoundToInt16(list.NextNumber());
    double column = list.NextNumber();
    std::string text = list.NextText();
    // Row 0 lies outside the grid and marks the closing entry. The loop goes by the row and not by
    // the text, so a list without that entry leaves `ended` false.
    if (row == 0) {
      ended = true;
      break;
    }
    EXPECT_TRUE(row >= 1 && row <= 30) << text;
    EXPECT_TRUE(column >= 0 && column <= 80) << text;
    EXPECT_FALSE(text.empty());
    texts.insert(text);
  }
  EXPECT_TRUE(ended);
  // Labels show route numbers without padding, 5 and not 005 as in the identifiers. The set drops
  // repeats, so a route labelled in several places still counts as present.
  for (const char* number : {"2", "5", "10", "22", "47", "55", "57", "60", "71", "90", "91", "101", "105",
                             "110", "118", "133", "134", "170", "210", "241", "261", "405", "605", "710"})
    EXPECT_TRUE(texts.count(number)) << number;
  for (const char* place : {"Santa Monica", "Long Beach", "Downtown", "Pasadena", "La Canada Flintridge", "Anaheim"})
    EXPECT_TRUE(texts.count(place)) << place;
}

// Strips stacked as the area map stacks them, the coast drawn over them and
// the ocean filled from the bottom-left corner.
TEST(RegionFiles, OceanFillCoversTheSeaAndNoLand) {
  std::vector<platform::Image> strips = ReadStrips();
  ASSERT_EQ(strips.size(), 10u);
  freeway::GroupEnd end{};
  std::vector<Piece> coast = ReadPieces("Coast.utm", end);

  platform::Screen screen;
  screen.SetMode(platform::VideoMode::kVga640x480);
  screen.SetPixelWindow();
  // Strips are stacked from the bottom up, 48 apart although each is 49 rows high, so neighbours
  // share a row. XOR combines them there, which needs an empty screen at the start and strips cut
  // to allow for it. The last one goes at 431 instead of 432.
  for (int k = 0; k < 10; ++k) ASSERT_TRUE(screen.PutXor(0, 48.0 * k - (k == 9 ? 1 : 0), strips[k]));
  int background_pixels = 0;
  for (int row = 0; row < 480; ++row)
    for (int column = 0; column < 640; ++column) {
      int colour = screen.PixelAt(column, row);
      // Colours 1 and 2 are kept for the sea and the coast. A background pixel in either would be
      // mistaken for one of them by the fill and the counts below.
      EXPECT_NE(colour, 1) << column << "," << row;
      EXPECT_NE(colour, 2) << column << "," << row;
      background_pixels += colour != 0;
      // Row 0 must be empty because the strips do not carry it: the last one has its bottom on row
      // 49 and is 49 rows high, so it covers rows 1 to 49.
      if (row == 0) {
        EXPECT_EQ(colour, 0);
      }
    }
  EXPECT_GT(background_pixels, 3000);
  // Keeps the picture as it was before the coast and the fill are drawn, in row order: index i is
  // column i % 640 of row i / 640.
  std::vector<int> background(640 * 480);
  for (int i = 0; i < 640 * 480; ++i) background[i] = screen.PixelAt(i % 640, i / 640);

  // The coast is drawn in metres, so the window is set to the region first and back to pixels
  // before the fill, whose starting point is given in pixels.
  screen.SetWindow(kRegion.x_min, kRegion.y_min, kRegion.x_max, kRegion.y_max);
  for (const Piece& p : coast) screen.Line(p.x1, p.y1, p.x2, p.y2, 2);
  screen.SetPixelWindow();
  // Starts near the bottom-left corner with colour 1 and stops at colour 2. Freeway colours are no
  // border to it, so a leak through the coast would paint over the roads as well, which the land
  // check below would show.
  screen.Fill(1, 1, 1, 2);

  // The sea is what the coast and the west and south edges enclose.
  std::vector<mapdata::Point> sea;
  for (const Piece& p : coast) sea.push_back({p.x1, p.y1});
  sea.push_back({coast.back().x2, coast.back().y2});
  sea.push_back({kRegion.x_min, kRegion.y_min});
  // Counts how many sides of the outline cross a horizontal ray going right from the point; an odd
  // number means inside. The test on y passes only sides with one end above and one not above, so
  // level sides are skipped, the division is never by zero, and a shared corner is not counted
  // twice. j trails i and starts at the last point, which brings in the closing side.
  auto at_sea = [&](double x, double y) {
    bool inside = false;
    for (size_t i = 0, j = sea.size() - 1; i < sea.size(); j = i++) {
      if ((sea[i].y > y) != (sea[j].y > y) &&
          x < (sea[j].x - sea[i].x) * (y - sea[i].y) / (sea[j].y - sea[i].y) + sea[i].x)
        inside = !inside;
    }
    return inside;
  };
  // Looks for coast colour in the 5 x 5 pixels around a point. So close to the line, rounding in
  // the drawing and in the outline can disagree, so those pixels are left out of the counts. At
  // the screen's edge it asks PixelAt for columns from -2 to 641 and rows from -2 to 481.
  auto near_coast = [&](int column, int row) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (screen.PixelAt(column + dx, row + dy) == 2) return true;
    return false;
  };
  int sea_pixels = 0, blue_sea = 0, land_pixels = 0, blue_land = 0;
  for (int row = 0; row < 480; ++row)
    for (int column = 0; column < 640; ++column) {
      if (near_coast(column, row)) continue;
      // Turns a pixel back into metres: column 0 is x_min, column 639 is x_max and row 0 is the
      // north edge. One pixel is about 138 m.
      double x = kRegion.x_min + column * (kRegion.x_max - kRegion.x_min) / 639;
      double y = kRegion.y_max - row * (kRegion.y_max - kRegion.y_min) / 479;
      bool blue = screen.PixelAt(column, row) == 1;
      if (at_sea(x, y)) {
        ++sea_pixels;
        blue_sea += blue;
      } else {
        ++land_pixels;
        blue_land += blue;
        // Freeways stay on land and keep their colour.
        if (background[row * 640 + column] != 0) {
          EXPECT_EQ(screen.PixelAt(column, row), background[row * 640 + column]);
        }
      }
    }
  // Both areas must be large, or the checks on their colours would pass with hardly a pixel looked
  // at. The screen has 307,200 pixels in all.
  EXPECT_GT(sea_pixels, 30000);
  EXPECT_GT(land_pixels, 150000);
  EXPECT_EQ(blue_land, 0);
  // Harbour basins behind narrow entrances may stay dark; the open sea is blue.
  EXPECT_GT(blue_sea, sea_pixels * 98 / 100) << blue_sea << " of " << sea_pixels;
  EXPECT_EQ(screen.PixelAt(1, 478), 1);
  // The legend block, rows 20 to 24 and columns 5 to 18, lies on the sea.
  for (int row = 16 * 19; row < 16 * 24; ++row)
    for (int column = 8 * 4; column < 8 * 18; ++column)
      ASSERT_EQ(screen.PixelAt(column, row), 1) << column << "," << row;
}

// The area map's own readers, in the station directory the files make.
TEST(RegionFiles, StationReadersTakeEveryFileWithinTheTables) {
  std::filesystem::path before = std::filesystem::current_path();
  // The readers are given no path, so the working directory decides which files they open. It
  // belongs to the whole process, so it is put back before the first ASSERT, which would leave the
  // function at once and take later tests along into data/.
  std::filesystem::current_path(std::string(PELORIX_SOURCE_DIR) + "/data");
  // Allocated on the heap, which keeps the tables of the map state off the test's stack.
  auto map = std::make_unique<freeway::MapState>();
  std::string coast = freeway::ReadCoastTable(*map);
  std::string extent = freeway::ReadAreaExtent(*map);
  std::string detectors = freeway::ReadDetectorTable(*map);
  std::filesystem::current_path(before);
  ASSERT_EQ(coast, "");
  ASSERT_EQ(extent, "");
  ASSERT_EQ(detectors, "");

  EXPECT_EQ(map->AreaExtent.XMin, 346000.0f);
  EXPECT_EQ(map->AreaExtent.YMax, 3796000.0f);
  EXPECT_EQ(map->MapWindow.XMax, 434000.0f);
  // All pieces stored (odd count: one more than the points), none cut off.
  int coast_points = static_cast<int>(map->CoastCount) - 1;
  EXPECT_EQ(coast_points % 2, 0);
  EXPECT_GE(coast_points, 600);
  EXPECT_LE(coast_points, freeway::kCoastCapacity);
  for (int j = 1; j <= coast_points; ++j)
    EXPECT_TRUE(InRegion(map->CoastX[j], map->CoastY[j])) << "coast point " << j;

  bool ended = false;
  std::vector<SensorLine> lines = ReadSensors(ended);
  ASSERT_EQ(static_cast<size_t>(map->DetectorCount), lines.size());
  // The station's table starts at 1 and the vector at 0, hence j - 1. This also proves that the
  // order of the file is kept.
  for (size_t j = 1; j <= lines.size(); ++j) {
    const SensorLine& line = lines[j - 1];
    if (!line.has_position) {
      EXPECT_EQ(map->DetectorX[j], 0.0f);
      EXPECT_EQ(map->DetectorY[j], 0);
      continue;
    }
    // Eastings are whole metres far below 2^24, so they fit a float exactly and can be compared
    // for equality.
    EXPECT_EQ(map->DetectorX[j], static_cast<float>(line.easting)) << line.identifier;
    EXPECT_EQ(map->DetectorY[j], line.northing) << line.identifier;
    EXPECT_TRUE(InRegion(map->DetectorX[j], map->DetectorY[j])) << line.identifier;
  }
}

TEST(RegionFiles, SettingsRecordForTheBundledSimulator) {
  // The fields are padded with blanks to fixed places and the record ends without a line break,
  // giving 36 bytes. An editor that adds a line end on saving would break this.
  EXPECT_EQ(DataFile("BREVANOR.INI"), std::string("COM12400    555 0147         FWY001Y"));
  EXPECT_EQ(DataFile("BREVANOR.INI").size(), 36u);
}

TEST(RegionFiles, StartUpPictureLoadsWithSdlImage) {
  std::string path = std::string(PELORIX_SOURCE_DIR) + "/data/brevanor.pcx";
  SDL_Surface* picture = IMG_Load(path.c_str());
  ASSERT_NE(picture, nullptr) << IMG_GetError();
  EXPECT_EQ(picture->w, 640);
  EXPECT_EQ(picture->h, 480);
  // The loop below reads one byte a pixel as a palette index, so the surface must have a palette.
  ASSERT_NE(picture->format->palette, nullptr);
  EXPECT_EQ(picture->format->palette->ncolors, 16);
  std::set<int> used;
  // Rows are reached through pitch, since a surface may pad its rows beyond the visible width.
  for (int row = 0; row < picture->h; ++row)
    for (int column = 0; column < picture->w; ++column)
      used.insert(static_cast<const uint8_t*>(picture->pixels)[row * picture->pitch + column]);
  EXPECT_GE(used.size(), 6u);
  // Colour 1 is the palette's blue.
  EXPECT_EQ(picture->format->palette->colors[1].b, 0xAA);
  EXPECT_EQ(picture->format->palette->colors[1].r, 0);
  SDL_FreeSurface(picture);
}

// Any picture survives the cut into overlapping strips and the stacking.
TEST(MapdataStrips, StackingGivesBackAnyPicture) {
  mapdata::Picture picture;
  // A fixed seed makes the same picture on every run. The unsigned arithmetic wraps by definition,
  // and shifting by 28 keeps the top four bits, a colour from 0 to 15.
  uint32_t seed = 7;
  // Starts at the second row, because the strips hold rows 1 to 479 and row 0 could not come back
  // from them.
  for (size_t i = 640; i < picture.pixels.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    picture.pixels[i] = static_cast<uint8_t>(seed >> 28);
  }
  std::vector<platform::Image> strips = mapdata::CutStrips(picture);
  ASSERT_EQ(strips.size(), 10u);
  // Ten strips of 49 rows hold 490 rows for a picture of 479, so some rows lie in two strips.
  // Random pixels make it very unlikely that wrong handling of those rows goes unnoticed.
  EXPECT_EQ(mapdata::StackStrips(strips).pixels, picture.pixels);
  EXPECT_EQ(mapdata::StripBottomRow(0), 479);
  EXPECT_EQ(mapdata::StripBottomRow(9), 49);
  std::vector<uint8_t> file = mapdata::StripFile(strips[3]);
  // The same seven header bytes and length that ReadStrips expects of the installed files.
  EXPECT_EQ(file.size(), 7u + 15684u);
  EXPECT_EQ(file[0], 253);
}

TEST(MapdataGeometry, ClipEndsPartsOnTheEdge) {
  mapdata::Extent box{0, 10, 0, 10};
  // In, out across the right edge, back in across the top edge.
  mapdata::Polyline line{{5, 5}, {15, 5}, {15, 15}, {5, 5}};
  // The line leaves at (10, 5) and comes back at the corner (10, 10). The stretch outside must
  // split it in two and not be bridged by a straight line between those points.
  std::vector<mapdata::Polyline> parts = mapdata::ClipToExtent(line, box);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_DOUBLE_EQ(parts[0].back().x, 10);
  EXPECT_DOUBLE_EQ(parts[0].back().y, 5);
  EXPECT_DOUBLE_EQ(parts[1].front().x, 10);
  EXPECT_DOUBLE_EQ(parts[1].front().y, 10);
  EXPECT_DOUBLE_EQ(parts[1].back().x, 5);
  EXPECT_EQ(mapdata::ClipToExtent({{20, 20}, {30, 30}}, box).size(), 0u);
}

// A route of ten mainline stations a direction along a meridian, 0.002
// degrees (222 m, 0.138 mi of postmile) apart, northbound on the east side,
// listed out of order and from two districts, with a ramp and a station
// without a position that the network leaves out. `pm_north` false counts
// the postmiles from the north end.
std::vector<mapdata::ListedStation> MeridianRoute(bool pm_north = true) {
  std::vector<mapdata::ListedStation> list;
  auto add = [&](long id, char direction, int k, double lon, const char* type = "ML") {
    // k counts stations from the south. With the postmiles turned round, station 9 gets 0 and
    // station 0 gets 0.138 * 9 = 1.242, while the positions stay the same.
    const double pm = 0.138 * (pm_north ? k : 9 - k);
    list.push_back({id, 7, direction, pm, 3, type, "PLACE " + std::to_string(k), true, {33.80 + 0.002 * k, lon}});
  };
  // Northbound stations 5 to 9 come first, from the north down, and 0 to 4 only after the
  // southbound ones. A network that kept the order of the list would fail. The two longitudes lie
  // about 37 m apart.
  for (int k = 9; k >= 5; --k) add(1200000 + k, 'N', k, -117.9998);
  for (int k = 0; k < 10; ++k) add(700100 + k, 'S', k, -118.0002);
  for (int k = 0; k < 5; ++k) add(700000 + k, 'N', k, -117.9998);
  add(700050, 'N', 3, -117.9990, "OR");
  list.push_back({700060, 7, 'N', 0.3, 3, "ML", "", false, {}});
  return list;
}

TEST(MapdataNetwork, DirectionsInPostmileOrderAndTheLineBetweenThem) {
  mapdata::Projection projection;
  const mapdata::Extent extent{300000, 500000, 3700000, 3800000};
  // The same expectations hold for both ways of counting postmiles: ahead runs north either way,
  // so the order cannot come from rising postmiles alone.
  for (bool pm_north : {true, false}) {
    SCOPED_TRACE(pm_north ? "postmiles grow north" : "postmiles grow south");
    std::vector<std::string> problems;
    std::vector<mapdata::Course> courses =
        mapdata::MakeCourses(MeridianRoute(pm_north), projection, extent, mapdata::NetworkSettings{}, problems);
    // problems.front() is evaluated only when the check fails, and then there is a first problem
    // to print.
    EXPECT_TRUE(problems.empty()) << problems.front();
    ASSERT_EQ(courses.size(), 1u);
    const mapdata::Course& course = courses[0];
    EXPECT_EQ(course.number, "007");
    std::vector<long> ahead, back;
    for (const auto& s : course.ahead) ahead.push_back(s.id);
    for (const auto& s : course.back) back.push_back(s.id);
    EXPECT_EQ(ahead, (std::vector<long>{700000, 700001, 700002, 700003, 700004, 1200005, 1200006, 1200007,
                                        1200008, 1200009}));
    EXPECT_EQ(back.front(), 700109);  // southbound from the north end
    // Southbound stations run in their direction of travel, so the list opens with the
    // northernmost, 700109, and closes with 700100.
    EXPECT_EQ(back.back(), 700100);
    // Straight along the meridian, halfway between the two carriageways.
    EXPECT_EQ(course.centre.size(), 2u);
    const mapdata::Polyline meridian{projection.ToUtm({33.80, -118.0}), projection.ToUtm({33.818, -118.0})};
    for (const mapdata::Point& p : course.centre) EXPECT_LT(mapdata::DistanceToLine(p, meridian), 1.0);

    double spacing = 0;
    // The table has room for 2000 and the route has 20 stations, so nothing is thinned and the
    // spacing comes back as 0. Northbound detectors come first, then southbound.
    std::vector<mapdata::Detector> all = mapdata::MakeDetectors(courses, extent, 2000, spacing);
    EXPECT_EQ(spacing, 0);
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(all[0].identifier, "007N700000");
    EXPECT_EQ(all[9].identifier, "007NC00009");
    EXPECT_EQ(all[10].identifier, "007S700109");
    EXPECT_EQ(all[9].station, 1200009);
    EXPECT_EQ(all[9].name, "PLACE 9");
    EXPECT_DOUBLE_EQ(all[9].abs_pm, pm_north ? 0.138 * 9 : 0);
    // Thinned to fit by postmile: every other station, in both directions alike.
    std::vector<mapdata::Detector> thinned = mapdata::MakeDetectors(courses, extent, 10, spacing);
    EXPECT_EQ(thinned.size(), 10u);
    EXPECT_GT(spacing, 0.138);
    EXPECT_LE(spacing, 0.276);
    EXPECT_EQ(thinned[1].identifier, "007N700002");
    EXPECT_EQ(thinned[6].identifier, "007S700107");
    // A table between two spacings is filled up with stations left out.
    EXPECT_EQ(mapdata::MakeDetectors(courses, extent, 13, spacing).size(), 13u);
  }

  // Northbound stations on the west side break the rule of keeping right.
  std::vector<mapdata::ListedStation> swapped = MeridianRoute();
  // Exchanges the direction letters and leaves the positions, so northbound now lies to the west.
  // This must be reported as a problem, and as the only one.
  for (auto& s : swapped) s.direction = s.direction == 'N' ? 'S' : 'N';
  std::vector<std::string> problems;
  mapdata::MakeCourses(swapped, projection, extent, mapdata::NetworkSettings{}, problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("keeps right"), std::string::npos) << problems[0];
}

// Where only one direction has stations, the line runs through them.
TEST(MapdataNetwork, CentreLineOfOneDirectionKeepsItsStations) {
  mapdata::NetworkSettings settings;
  mapdata::Polyline ahead{{0, 0}, {0, 1000}, {0, 2000}, {500, 3000}, {1000, 4000}};
  // The opposite direction ends at 2000 while the other goes on to 4000, so the line has to change
  // from the middle of two carriageways to a single one.
  mapdata::Polyline back{{-30, 0}, {-30, 1000}, {-30, 2000}};
  mapdata::Polyline centre = mapdata::CentreLine(ahead, back, settings);
  ASSERT_GE(centre.size(), 3u);
  // Halfway between x = 0 and x = -30. Beyond the end of the opposite direction the line must
  // reach the last station itself, (1000, 4000).
  EXPECT_NEAR(centre.front().x, -15, 1e-9);
  EXPECT_DOUBLE_EQ(centre.back().x, 1000);
  EXPECT_DOUBLE_EQ(centre.back().y, 4000);
  // Half the 30 m gap is the farthest the middle line lies from a station; simplifying the line
  // may add the tolerance.
  for (const mapdata::Point& p : ahead) EXPECT_LE(mapdata::DistanceToLine(p, centre), 15 + settings.tolerance_m);
}

TEST(MapdataStations, MetadataAndStationCodes) {
  const std::string header =
      "ID\tFwy\tDir\tDistrict\tCounty\tCity\tState_PM\tAbs_PM\tLatitude\tLongitude\tLength\tType\tLanes\tName\tUser_ID_1\n";
  std::vector<mapdata::ListedStation> list;
  std::string error;
  // The two lines differ on purpose: one ends in CR LF and the other in LF, and the second has
  // neither latitude nor longitude, which is accepted and only clears has_position.
  ASSERT_TRUE(mapdata::ParseStationMetadata(
      header + "717763\t10\tW\t7\t37\t44000\t17.35\t17.35\t34.037\t-118.2916\t.5\tML\t5\tVERMONT\t\r\n"
               "715900\t5\tS\t7\t37\t40032\t1.06\t117.63\t\t\t\tOR\t1\t  VALLEY \x01 VIEW \t3255\n",
      list, error))
      << error;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, 717763);
  EXPECT_EQ(list[0].route, 10);
  EXPECT_EQ(list[0].direction, 'W');
  EXPECT_DOUBLE_EQ(list[0].abs_pm, 17.35);
  EXPECT_EQ(list[0].lanes, 5);
  EXPECT_EQ(list[0].type, "ML");
  EXPECT_EQ(list[0].name, "VERMONT");
  EXPECT_TRUE(list[0].has_position);
  EXPECT_DOUBLE_EQ(list[0].where.lon, -118.2916);
  EXPECT_FALSE(list[1].has_position);
  EXPECT_EQ(list[1].name, "VALLEY VIEW");  // printable ASCII, one blank between words
  const std::string good = "717763\t10\tW\t7\t37\t44000\t17.35\t17.35\t34.037\t-118.2916\t.5\tML\t5\tVERMONT\n";
  // Each pair is a text and a part of the message it must cause. Lines are counted with the header
  // as 1. A latitude without a longitude is an error, although leaving out both is not. Route 1000
  // is refused: it would not fit the three digits of an identifier.
  for (const auto& [text, says] : std::vector<std::pair<std::string, std::string>>{
           {"ID\tFwy\tDir\n1\t2\tN\n", "no column Abs_PM"},
           {"", "line 1"},
           {header, "no stations"},
           {header + "x717763\t10\tW\t7\t37\t44000\t17.35\t17.35\t34.037\t-118.2916\t.5\tML\t5\tV\n", "line 2"},
           {header + good + "717764\t10\tX\t7\t37\t44000\t17.35\t17.35\t34.037\t-118.2916\t.5\tML\t5\tV\n",
            "line 3: expected a direction"},
           {header + "717763\t10\tW\t7\t37\t44000\t17.35\t\t34.037\t-118.2916\t.5\tML\t5\tV\n", "postmile"},
           {header + "717763\t10\tW\t7\t37\t44000\t17.35\t17.35\t34.037\t\t.5\tML\t5\tV\n", "latitude"},
           {header + "717763\t10\tW\t7\t37\t44000\t17.35\t17.35\t94\t-118\t.5\tML\t5\tV\n", "latitude"},
           {header + "717763\t1000\tW\t7\t37\t44000\t17.35\t17.35\t34\t-118\t.5\tML\t5\tV\n", "route"}}) {
    list.clear();
    EXPECT_FALSE(mapdata::ParseStationMetadata(text, list, error)) << text;
    EXPECT_NE(error.find(says), std::string::npos) << text << ": " << error;
  }
  EXPECT_EQ(mapdata::StationCode(716272), "716272");
  EXPECT_EQ(mapdata::StationCode(801232), "801232");
  // The code has six characters, so in a seven-digit number the leading 12 becomes the hexadecimal
  // digit C and the other five digits stay.
  EXPECT_EQ(mapdata::StationCode(1204198), "C04198");
  EXPECT_EQ(mapdata::StationCode(42), "");
}

// A region too small for the fetch's least message is not made.
TEST(MapdataFiles, TooFewDetectorsForTheFetchAreAProblem) {
  // Two places with a station in each direction. Eastbound lies slightly south of westbound, as
  // keeping to the right requires.
  const std::string metadata =
      "ID\tFwy\tDir\tDistrict\tCounty\tCity\tState_PM\tAbs_PM\tLatitude\tLongitude\tLength\tType\tLanes\tName\n"
      "717763\t10\tW\t7\t37\t44000\t17.35\t17.35\t34.037\t-118.2916\t.5\tML\t5\tVERMONT\n"
      "717764\t10\tE\t7\t37\t44000\t17.35\t17.35\t34.0367\t-118.2916\t.5\tML\t5\tVERMONT\n"
      "717765\t10\tW\t7\t37\t44000\t17.85\t17.85\t34.037\t-118.2816\t.5\tML\t5\tNORMANDIE\n"
      "717766\t10\tE\t7\t37\t44000\t17.85\t17.85\t34.0367\t-118.2816\t.5\tML\t5\tNORMANDIE\n";
  mapdata::StationFiles files = mapdata::MakeStationFiles("", {metadata});
  EXPECT_EQ(files.detectors, 4u);
  bool said = false;
  // Searches the whole list, because other problems may be reported beside this one.
  for (const std::string& problem : files.problems) said |= problem.find("only 4 detectors") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST(MapdataFiles, FixedColumns) {
  // One detector with a position and one without, the second with a seven-digit station number, no
  // lanes and no name, to show how each gap is written.
  std::vector<mapdata::Detector> detectors = {{"405N771826", true, 368123, 3756789, 771826, 405, 'N', 17.35, 5, "VERMONT"},
                                              {"405NC01959", false, 0, 0, 1201959, 405, 'N', 0.5, 0, ""}};
  // Both lines are 39 columns wide: the one without a position has two commas in columns 11 and 12
  // and blanks after them. ReadSensors takes the fields from these same columns.
  EXPECT_EQ(mapdata::SensorText(detectors),
            "405N771826     368123           3756789\r\n"
            "405NC01959,,                           \r\n"
            "END\r\n");
  // Postmiles are filled to three decimals, so 17.35 becomes 17.350. An empty name still keeps the
  // tab before it, so the number of fields stays the same.
  EXPECT_EQ(mapdata::SensorPlaceText(detectors),
            "405N771826\t771826\t405\tN\t17.350\t5\tVERMONT\r\n"
            "405NC01959\t1201959\t405\tN\t0.500\t0\t\r\n"
            "END\r\n");
  std::vector<mapdata::Segment> segments = {{"405", 368123, 3756789, 368200, 3756900}};
  // The blank line after the two points makes four lines a segment, the rhythm by which
  // RoutePieces finds the route numbers.
  EXPECT_EQ(mapdata::FreewayText(segments), "405\r\n368123  3756789\r\n368200  3756900\r\n\r\nEND\r\n");
  // The column is written with two decimals and the text in quotes, which keeps a name with a
  // blank in it together. The closing entry has row 0.
  EXPECT_EQ(mapdata::LabelText({{14, 16.5, "Santa Monica"}}), "14,16.50,\"Santa Monica\"\r\n0,0,\"END\"\r\n");
}

}  // namespace
