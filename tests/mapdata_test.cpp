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
#include "fwymap/freeway/group_reader.h"
#include "fwymap/freeway/map_state.h"
#include "platform/screen.h"
#include "shared/decimal.h"
#include "shared/lines.h"
#include "shared/list_input.h"
#include "tools/mapdata/geometry.h"
#include "tools/mapdata/labels.h"
#include "tools/mapdata/network.h"
#include "tools/mapdata/picture.h"
#include "tools/mapdata/station_files.h"
#include "tools/mapdata/station_list.h"

namespace {

using mapdata::kRegion;

std::string DataFile(const std::string& name) {
  std::ifstream in(std::string(PELORIX_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name << " is missing";
  return {std::istreambuf_iterator<char>(in), {}};
}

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
  freeway::GroupReport report = freeway::ReadPointGroups(bytes, [&](const freeway::GroupPiece& p) {
    pieces.push_back({p.first.easting, static_cast<double>(shared::RoundToInt32(p.first.northing)),
                      p.second.easting, static_cast<double>(shared::RoundToInt32(p.second.northing))});
    // Whole metres in the file: rounding must not move them.
    EXPECT_EQ(p.first.northing, std::floor(p.first.northing)) << name << " group " << p.group;
    EXPECT_EQ(p.second.northing, std::floor(p.second.northing)) << name << " group " << p.group;
    return true;
  });
  end = report.end;
  return pieces;
}

struct SensorLine {
  std::string identifier;
  bool has_position = true;
  double easting = 0;
  int32_t northing = 0;
};

std::vector<SensorLine> ReadSensors(bool& ended) {
  std::string bytes = DataFile("Sensor.utm");
  shared::LineReader lines(bytes);
  std::vector<SensorLine> sensors;
  ended = false;
  while (!lines.AtEnd()) {
    std::string_view line = *lines.Next();
    if (line.compare(0, 3, "END") == 0) {
      ended = true;
      break;
    }
    SensorLine s;
    s.identifier = std::string(shared::Columns(line, 1, 10));
    s.has_position = shared::Columns(line, 11, 12) != ",,";
    if (s.has_position) {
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
    if (bytes.size() < 7) return {};
    auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    EXPECT_EQ(byte(0), 253) << name;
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
  double x_min = list.NextNumber(), x_max = list.NextNumber();
  double y_min = list.NextNumber(), y_max = list.NextNumber();
  EXPECT_EQ(static_cast<float>(x_min), 346000.0f);
  EXPECT_EQ(static_cast<float>(x_max), 434000.0f);
  EXPECT_EQ(static_cast<float>(y_min), 3730000.0f);
  EXPECT_EQ(static_cast<float>(y_max), 3796000.0f);
  EXPECT_EQ((x_max - x_min) * 3, (y_max - y_min) * 4);

  // The overlay's place names stand on their places: row R, column C of the
  // 80 x 30 grid of the 640 x 480 map.
  mapdata::Projection projection;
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
  ASSERT_GE(coast.size(), 300u);
  EXPECT_LE(coast.size(), 500u);
  for (const Piece& p : coast) {
    EXPECT_TRUE(InRegion(p.x1, p.y1) && InRegion(p.x2, p.y2)) << p.x1 << " " << p.y1;
    EXPECT_FALSE(p.x1 == p.x2 && p.y1 == p.y2);
  }
  for (size_t i = 1; i < coast.size(); ++i) {
    EXPECT_EQ(coast[i].x1, coast[i - 1].x2) << "piece " << i + 1;
    EXPECT_EQ(coast[i].y1, coast[i - 1].y2) << "piece " << i + 1;
  }
  EXPECT_EQ(coast.front().x1, kRegion.x_min);
  EXPECT_EQ(coast.back().y2, kRegion.y_min);
}

// The station list the tool makes the network from, projected.
struct ListStation {
  long id;
  mapdata::Point at;
};

std::vector<ListStation> StationList() {
  std::ifstream in(std::string(PELORIX_SOURCE_DIR) + "/tools/mapdata/gla_meta.csv", std::ios::binary);
  EXPECT_TRUE(in) << "the station list is missing";
  std::string text{std::istreambuf_iterator<char>(in), {}};
  std::vector<mapdata::ListedStation> listed;
  std::string error;
  EXPECT_TRUE(mapdata::ParseStationList(text, listed, error)) << error;
  mapdata::Projection projection;
  std::vector<ListStation> stations;
  for (const auto& s : listed) stations.push_back({s.id, projection.ToUtm(s.where)});
  return stations;
}

TEST(RegionFiles, DetectorsAreRealStationsOfBothDirectionsOfEveryFreeway) {
  bool ended = false;
  std::vector<SensorLine> sensors = ReadSensors(ended);
  EXPECT_TRUE(ended);
  EXPECT_GE(sensors.size(), 1978u);
  EXPECT_LE(sensors.size(), 2000u);

  std::map<std::string, mapdata::Point> listed;  // station code -> position
  std::vector<ListStation> list = StationList();
  for (const ListStation& s : list) listed[mapdata::StationCode(s.id)] = s.at;

  const std::regex form("[0-9]{3}[NSEW][0-9A-F][0-9]{5}");
  std::set<std::string> identifiers, runs_seen;
  std::map<std::string, std::set<char>> directions;
  std::string run;
  std::vector<mapdata::Point> table;
  for (const SensorLine& s : sensors) {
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
    ASSERT_NE(station, listed.end()) << s.identifier << " is no station of the list";
    EXPECT_LE(std::hypot(station->second.x - s.easting, station->second.y - s.northing), 1.0) << s.identifier;
    EXPECT_TRUE(InRegion(s.easting, s.northing)) << s.identifier;
    table.push_back({s.easting, static_cast<double>(s.northing)});
  }
  for (const auto& [number, seen] : directions) {
    EXPECT_EQ(seen.size(), 2u) << number;
    EXPECT_TRUE((seen.count('N') && seen.count('S')) || (seen.count('E') && seen.count('W'))) << number;
  }
  // Thinned evenly: every station of the region is in the table or close to one that is.
  for (const ListStation& s : list) {
    if (!InRegion(s.at.x, s.at.y)) continue;
    double nearest = INFINITY;
    for (const mapdata::Point& p : table) nearest = std::min(nearest, mapdata::Distance(p, s.at));
    EXPECT_LT(nearest, 200) << "station " << s.id << " and no detector near it";
  }

  // Every freeway line of the zoom view carries detectors, and no others do.
  std::string bytes = DataFile("Fwy.utm");
  shared::LineReader lines(bytes);
  std::set<std::string> numbers;
  for (int n = 0; !lines.AtEnd(); ++n) {
    std::string_view line = *lines.Next();
    if (n % 4 == 0 && line != "END") numbers.emplace(line);
  }
  std::set<std::string> detector_numbers;
  for (const auto& [number, seen] : directions) detector_numbers.insert(number);
  EXPECT_EQ(numbers, detector_numbers);
}

// The freeway lines lie where the road is: every station of the list inside
// the region (each of them on a road the map carries) close to a line.
TEST(RegionFiles, StationsLieOnTheFreewayLines) {
  freeway::GroupEnd end{};
  std::vector<Piece> segments = ReadPieces("Fwy.utm", end);
  ASSERT_FALSE(segments.empty());
  std::vector<double> distances;
  for (const ListStation& s : StationList()) {
    if (!InRegion(s.at.x, s.at.y)) continue;
    double nearest = INFINITY;
    for (const Piece& p : segments)
      nearest = std::min(nearest, mapdata::DistanceToLine(s.at, {{p.x1, p.y1}, {p.x2, p.y2}}));
    EXPECT_LE(nearest, 300) << "station " << s.id;
    distances.push_back(nearest);
  }
  ASSERT_GT(distances.size(), 2000u);
  std::sort(distances.begin(), distances.end());
  const double median = distances[distances.size() / 2];
  const double ninety = distances[distances.size() * 9 / 10];
  std::printf("%zu stations: median %.1f m, 90 %% within %.1f m, farthest %.1f m\n", distances.size(), median,
              ninety, distances.back());
  EXPECT_LE(median, 50);
  EXPECT_LE(ninety, 120);
}

TEST(RegionFiles, FreewaySegmentsFitTheTable) {
  freeway::GroupEnd end{};
  std::vector<Piece> segments = ReadPieces("Fwy.utm", end);
  EXPECT_EQ(end, freeway::GroupEnd::kEndLine);
  EXPECT_GE(segments.size(), 500u);
  EXPECT_LE(segments.size(), 2200u);
  for (const Piece& s : segments) EXPECT_TRUE(InRegion(s.x1, s.y1) && InRegion(s.x2, s.y2));
}

TEST(RegionFiles, LabelsAreCellsOfTheRegionGrid) {
  std::string bytes = DataFile("Fwylabel.txt");
  shared::ListReader list(bytes);
  std::set<std::string> texts;
  bool ended = false;
  while (!list.AtEnd()) {
    int16_t row = shared::RoundToInt16(list.NextNumber());
    double column = list.NextNumber();
    std::string text = list.NextText();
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
  for (int k = 0; k < 10; ++k) ASSERT_TRUE(screen.PutXor(0, 48.0 * k - (k == 9 ? 1 : 0), strips[k]));
  int background_pixels = 0;
  for (int row = 0; row < 480; ++row)
    for (int column = 0; column < 640; ++column) {
      int colour = screen.PixelAt(column, row);
      EXPECT_NE(colour, 1) << column << "," << row;
      EXPECT_NE(colour, 2) << column << "," << row;
      background_pixels += colour != 0;
      if (row == 0) {
        EXPECT_EQ(colour, 0);
      }
    }
  EXPECT_GT(background_pixels, 3000);
  std::vector<int> background(640 * 480);
  for (int i = 0; i < 640 * 480; ++i) background[i] = screen.PixelAt(i % 640, i / 640);

  screen.SetWindow(kRegion.x_min, kRegion.y_min, kRegion.x_max, kRegion.y_max);
  for (const Piece& p : coast) screen.Line(p.x1, p.y1, p.x2, p.y2, 2);
  screen.SetPixelWindow();
  screen.Fill(1, 1, 1, 2);

  // The sea is what the coast and the west and south edges enclose.
  std::vector<mapdata::Point> sea;
  for (const Piece& p : coast) sea.push_back({p.x1, p.y1});
  sea.push_back({coast.back().x2, coast.back().y2});
  sea.push_back({kRegion.x_min, kRegion.y_min});
  auto at_sea = [&](double x, double y) {
    bool inside = false;
    for (size_t i = 0, j = sea.size() - 1; i < sea.size(); j = i++) {
      if ((sea[i].y > y) != (sea[j].y > y) &&
          x < (sea[j].x - sea[i].x) * (y - sea[i].y) / (sea[j].y - sea[i].y) + sea[i].x)
        inside = !inside;
    }
    return inside;
  };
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
  std::filesystem::current_path(std::string(PELORIX_SOURCE_DIR) + "/data");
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
  for (size_t j = 1; j <= lines.size(); ++j) {
    const SensorLine& line = lines[j - 1];
    if (!line.has_position) {
      EXPECT_EQ(map->DetectorX[j], 0.0f);
      EXPECT_EQ(map->DetectorY[j], 0);
      continue;
    }
    EXPECT_EQ(map->DetectorX[j], static_cast<float>(line.easting)) << line.identifier;
    EXPECT_EQ(map->DetectorY[j], line.northing) << line.identifier;
    EXPECT_TRUE(InRegion(map->DetectorX[j], map->DetectorY[j])) << line.identifier;
  }
}

TEST(RegionFiles, SettingsRecordForTheBundledSimulator) {
  EXPECT_EQ(DataFile("BREVANOR.INI"), std::string("COM12400    555 0147         FWY001Y"));
  EXPECT_EQ(DataFile("BREVANOR.INI").size(), 36u);
}

TEST(RegionFiles, StartUpPictureLoadsWithSdlImage) {
  std::string path = std::string(PELORIX_SOURCE_DIR) + "/data/brevanor.pcx";
  SDL_Surface* picture = IMG_Load(path.c_str());
  ASSERT_NE(picture, nullptr) << IMG_GetError();
  EXPECT_EQ(picture->w, 640);
  EXPECT_EQ(picture->h, 480);
  ASSERT_NE(picture->format->palette, nullptr);
  EXPECT_EQ(picture->format->palette->ncolors, 16);
  std::set<int> used;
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
  uint32_t seed = 7;
  for (size_t i = 640; i < picture.pixels.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    picture.pixels[i] = static_cast<uint8_t>(seed >> 28);
  }
  std::vector<platform::Image> strips = mapdata::CutStrips(picture);
  ASSERT_EQ(strips.size(), 10u);
  EXPECT_EQ(mapdata::StackStrips(strips).pixels, picture.pixels);
  EXPECT_EQ(mapdata::StripBottomRow(0), 479);
  EXPECT_EQ(mapdata::StripBottomRow(9), 49);
  std::vector<uint8_t> file = mapdata::StripFile(strips[3]);
  EXPECT_EQ(file.size(), 7u + 15684u);
  EXPECT_EQ(file[0], 253);
}

TEST(MapdataGeometry, ClipEndsPartsOnTheEdge) {
  mapdata::Extent box{0, 10, 0, 10};
  // In, out across the right edge, back in across the top edge.
  mapdata::Polyline line{{5, 5}, {15, 5}, {15, 15}, {5, 5}};
  std::vector<mapdata::Polyline> parts = mapdata::ClipToExtent(line, box);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_DOUBLE_EQ(parts[0].back().x, 10);
  EXPECT_DOUBLE_EQ(parts[0].back().y, 5);
  EXPECT_DOUBLE_EQ(parts[1].front().x, 10);
  EXPECT_DOUBLE_EQ(parts[1].front().y, 10);
  EXPECT_DOUBLE_EQ(parts[1].back().x, 5);
  EXPECT_EQ(mapdata::ClipToExtent({{20, 20}, {30, 30}}, box).size(), 0u);
}

// A route of ten stations a direction along a meridian, 0.002 degrees
// (222 m) apart, northbound on the east side: its northbound stations come
// from two districts, the second listed north to south.
std::vector<mapdata::ListedStation> TwoDistrictRoute() {
  std::vector<mapdata::ListedStation> list;
  for (int k = 0; k < 5; ++k) list.push_back({700000 + k, {33.80 + 0.002 * k, -117.9998}});
  for (int k = 0; k < 10; ++k) list.push_back({700100 + k, {33.80 + 0.002 * k, -118.0002}});
  for (int k = 9; k >= 5; --k) list.push_back({1200000 + k, {33.80 + 0.002 * k, -117.9998}});
  return list;
}

TEST(MapdataNetwork, DirectionsChainedAlongTheRouteAndTheLineBetweenThem) {
  mapdata::Projection projection;
  const mapdata::Extent extent{300000, 500000, 3700000, 3800000};
  std::vector<std::string> problems;
  std::vector<mapdata::Course> courses =
      mapdata::MakeCourses(TwoDistrictRoute(), {{700000, "007", 'N'}, {700100, "007", 'S'}, {1200009, "007", 'N'}},
                           projection, extent, mapdata::NetworkSettings{}, problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  ASSERT_EQ(courses.size(), 1u);
  const mapdata::Course& course = courses[0];
  std::vector<long> ahead, back;
  for (const auto& s : course.ahead) ahead.push_back(s.id);
  for (const auto& s : course.back) back.push_back(s.id);
  EXPECT_EQ(ahead, (std::vector<long>{700000, 700001, 700002, 700003, 700004, 1200005, 1200006, 1200007, 1200008,
                                      1200009}));
  EXPECT_EQ(back.front(), 700109);  // southbound from the north end
  EXPECT_EQ(back.back(), 700100);
  // Straight along the meridian, halfway between the two carriageways.
  EXPECT_EQ(course.centre.size(), 2u);
  const mapdata::Polyline meridian{projection.ToUtm({33.80, -118.0}), projection.ToUtm({33.818, -118.0})};
  for (const mapdata::Point& p : course.centre) EXPECT_LT(mapdata::DistanceToLine(p, meridian), 1.0);

  double spacing = 0;
  std::vector<mapdata::Detector> all = mapdata::MakeDetectors(courses, extent, 2000, spacing);
  EXPECT_EQ(spacing, 0);
  ASSERT_EQ(all.size(), 20u);
  EXPECT_EQ(all[0].identifier, "007N700000");
  EXPECT_EQ(all[9].identifier, "007NC00009");
  EXPECT_EQ(all[10].identifier, "007S700109");
  // Thinned to fit: every other station, in both directions alike.
  std::vector<mapdata::Detector> thinned = mapdata::MakeDetectors(courses, extent, 10, spacing);
  EXPECT_EQ(thinned.size(), 10u);
  EXPECT_GT(spacing, 200);
  EXPECT_LT(spacing, 440);
  EXPECT_EQ(thinned[1].identifier, "007N700002");
  EXPECT_EQ(thinned[6].identifier, "007S700107");

  // Northbound stations on the west side break the rule of keeping right.
  problems.clear();
  mapdata::MakeCourses(TwoDistrictRoute(), {{700000, "007", 'S'}, {700100, "007", 'N'}, {1200009, "007", 'S'}},
                       projection, extent, mapdata::NetworkSettings{}, problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("keeps right"), std::string::npos) << problems[0];
}

// Where only one direction has stations, the line runs through them.
TEST(MapdataNetwork, CentreLineOfOneDirectionKeepsItsStations) {
  mapdata::NetworkSettings settings;
  mapdata::Polyline ahead{{0, 0}, {0, 1000}, {0, 2000}, {500, 3000}, {1000, 4000}};
  mapdata::Polyline back{{-30, 0}, {-30, 1000}, {-30, 2000}};
  mapdata::Polyline centre = mapdata::CentreLine(ahead, back, settings);
  ASSERT_GE(centre.size(), 3u);
  EXPECT_NEAR(centre.front().x, -15, 1e-9);
  EXPECT_DOUBLE_EQ(centre.back().x, 1000);
  EXPECT_DOUBLE_EQ(centre.back().y, 4000);
  for (const mapdata::Point& p : ahead) EXPECT_LE(mapdata::DistanceToLine(p, centre), 15 + settings.tolerance_m);
}

TEST(MapdataStations, ListAndStationCodes) {
  std::vector<mapdata::ListedStation> list;
  std::string error;
  ASSERT_TRUE(mapdata::ParseStationList("ID,Lat,Lng\r\n716272,33.872586,-118.289005\r\n", list, error)) << error;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, 716272);
  EXPECT_DOUBLE_EQ(list[0].where.lon, -118.289005);
  for (const auto& [text, says] : std::vector<std::pair<std::string, std::string>>{
           {"ID,Lat\n1,2\n", "line 1"},
           {"ID,Lat,Lng\n716272,33.8\n", "line 2"},
           {"ID,Lat,Lng\n716272,33.8,west\n", "line 2"},
           {"ID,Lat,Lng\n1,2,3\n7.5,33.8,-118\n", "line 3"},
           {"ID,Lat,Lng\n", "no stations"}}) {
    EXPECT_FALSE(mapdata::ParseStationList(text, list, error)) << text;
    EXPECT_NE(error.find(says), std::string::npos) << text << ": " << error;
  }
  EXPECT_EQ(mapdata::StationCode(716272), "716272");
  EXPECT_EQ(mapdata::StationCode(801232), "801232");
  EXPECT_EQ(mapdata::StationCode(1204198), "C04198");
  EXPECT_EQ(mapdata::StationCode(42), "");
}

TEST(MapdataFiles, FixedColumns) {
  std::vector<mapdata::Detector> detectors = {{"405N771826", true, 368123, 3756789},
                                              {"405NC01959", false, 0, 0}};
  EXPECT_EQ(mapdata::SensorText(detectors),
            "405N771826     368123           3756789\r\n"
            "405NC01959,,                           \r\n"
            "END\r\n");
  std::vector<mapdata::Segment> segments = {{"405", 368123, 3756789, 368200, 3756900}};
  EXPECT_EQ(mapdata::FreewayText(segments), "405\r\n368123  3756789\r\n368200  3756900\r\n\r\nEND\r\n");
  EXPECT_EQ(mapdata::LabelText({{14, 16.5, "Santa Monica"}}), "14,16.50,\"Santa Monica\"\r\n0,0,\"END\"\r\n");
}

}  // namespace
