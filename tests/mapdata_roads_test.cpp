// Road lines read from geodata files and the centre lines made from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef MAPDATA_HAVE_GDAL
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#endif

#include "tools/mapdata/geometry.h"
#include "tools/mapdata/network.h"
#include "tools/mapdata/roads.h"

namespace {

// Zero stands for a name that gives no route. Spaces around the number and leading zeros do not
// count, so " 005 " is 5, and of two names in one field the first wins. A number alone is not
// enough: "Hawaii 5" has no prefix that marks a route, and "I-4050" must give 0 rather than be cut
// short to 405.
TEST(MapdataRoads, RouteNumbersAsRoadFilesWriteThem) {
  for (const auto& [name, route] : std::vector<std::pair<std::string, int>>{
           {"405", 405},
           {" 005 ", 5},
           {"I-405", 405},
           {"I- 405", 405},
           {"I 405;US 101", 405},
           {"Interstate 10", 10},
           {"US-101", 101},
           {"US Highway 101", 101},
           {"US Hwy 101", 101},
           {"State Route 2", 2},
           {"State Rte 134", 134},
           {"SR-47", 47},
           {"CA 110", 110},
           {"Route 210", 210},
           {"Golden State Frwy", 0},
           {"Sunset Blvd", 0},
           {"", 0},
           {"I-4050", 0},
           {"Hawaii 5", 0}}) {
    EXPECT_EQ(mapdata::RouteNumber(name), route) << name;
  }
}

// Two carriageways 30 m apart along a bend, each drawn as two pieces that
// meet end to end, the second the other way round: one centre line between
// them, thinned to a few points that stay within 10 m of the middle.
TEST(MapdataRoads, CentreLineRunsBetweenTheCarriageways) {
  // One point per whole degree around (1000, 1000), both ends included. When from is the larger
  // angle the loop counts down, so arc(1985, 90, 50) is the same kind of curve drawn the other
  // way, 41 points from 90 to 50.
  auto arc = [](double radius, int from, int to) {
    mapdata::Polyline line;
    for (int a = from; from < to ? a <= to : a >= to; a += from < to ? 1 : -1) {
      const double t = a * M_PI / 180;
      line.push_back({1000 + radius * std::cos(t), 1000 + radius * std::sin(t)});
    }
    return line;
  };
  // Radii 15 m either side of 2000 give the 30 m between carriageways. The outer one is joined at
  // 45 degrees and the inner one at 50, so the joints do not face each other, and the inner one
  // runs against the outer. Pieces that meet share the very same point, as both compute it from
  // the same angle.
  std::vector<mapdata::Polyline> lines = {arc(2015, 0, 45), arc(2015, 45, 90), arc(1985, 90, 50), arc(1985, 50, 0)};
  mapdata::RoadSettings settings;
  std::vector<mapdata::Polyline> centres = mapdata::RoadCentreLines(lines, settings);
  ASSERT_EQ(centres.size(), 1u);
  const mapdata::Polyline middle = arc(2000, 0, 90);
  // The reference arc has 91 points. A chord that strays 10 m from a circle of 2000 m is about 400
  // m long, so a quarter circle of 3142 m needs about eight of them; the two bounds leave room
  // around that while still showing that the line was thinned and the bend not flattened.
  EXPECT_LT(centres[0].size(), 20u);
  EXPECT_GT(centres[0].size(), 4u);
  // The distance is checked both ways. This way shows that the points kept lie in the middle; the
  // next line shows that the whole middle is covered, which a centre line that stopped halfway
  // would pass here and fail there.
  for (const mapdata::Point& p : centres[0]) EXPECT_LT(mapdata::DistanceToLine(p, middle), 1.0);
  for (const mapdata::Point& p : middle) EXPECT_LT(mapdata::DistanceToLine(p, centres[0]), settings.tolerance_m + 1);

  // One carriageway alone is its own line; a straight one is two points.
  std::vector<mapdata::Polyline> one = mapdata::RoadCentreLines({{{0, 0}, {0, 500}, {0, 1000}}}, settings);
  ASSERT_EQ(one.size(), 1u);
  // The point at 500 lies on the straight line between its neighbours, so thinning drops it; the
  // ends must stay.
  EXPECT_EQ(one[0].size(), 2u);
  EXPECT_DOUBLE_EQ(one[0].back().y, 1000);
  // Two roads of one route far apart stay two lines.
  EXPECT_EQ(mapdata::RoadCentreLines({{{0, 0}, {0, 1000}}, {{5000, 0}, {5000, 1000}}}, settings).size(), 2u);
}

TEST(MapdataRoads, RoadsReplaceTheStationLinesOfTheirRoutesAndAddTheirOwn) {
  const mapdata::Extent extent{0, 10000, 0, 10000};
  std::vector<mapdata::Course> courses(2);
  courses[0].number = "005";
  courses[0].route = 5;
  courses[0].lines = {{{100, 100}, {100, 9000}}};
  courses[1].number = "405";
  courses[1].route = 405;
  courses[1].lines = {{{500, 100}, {500, 9000}}};
  // One road for a route that has a course, running past the north edge at 10000; one for a route
  // that has none; and one wholly outside the extent, which must not add a course.
  std::vector<mapdata::RoadLine> roads = {{405, {{600, 100}, {650, 5000}, {600, 12000}}},
                                          {103, {{2000, 2000}, {3000, 3000}}},
                                          {710, {{20000, 0}, {30000, 0}}}};  // outside
  mapdata::ApplyRoads(courses, roads, extent, mapdata::RoadSettings{});
  ASSERT_EQ(courses.size(), 3u);
  // Route 5 has no road here, so it keeps its station line. The new course for 103 is expected
  // between 005 and 405, so 405 moves from index 1 to 2.
  EXPECT_EQ(courses[0].number, "005");
  EXPECT_EQ(courses[0].lines[0][0].x, 100);
  EXPECT_EQ(courses[1].number, "103");
  EXPECT_EQ(courses[2].number, "405");
  ASSERT_EQ(courses[2].lines.size(), 1u);
  EXPECT_DOUBLE_EQ(courses[2].lines[0].back().y, 10000);  // cut at the edge

  // The courses now carry lines made from these same roads, so the median distance should be close
  // to nothing. The count of points guards against a good median taken from a handful of them.
  mapdata::Fit fit = mapdata::RoadsAgainstLines(roads, courses, extent, 50);
  EXPECT_GT(fit.points, 100u);
  EXPECT_LT(fit.median_m, 1.0);
}

// A route's stations run on where its road lines stop (a county's layer
// ends at the county line) or leave a long gap; a seam between road lines
// and a chord the stations cut across a bend of the road are the road.
TEST(MapdataRoads, StationLinesGoOnWhereTheRoadsStop) {
  const mapdata::Extent extent{-10000, 10000, -10000, 10000};
  struct Case {
    const char* what;
    std::vector<mapdata::Polyline> roads;
    std::vector<std::pair<double, double>> kept;  // northings of the stations' parts kept
  };
  // What decides is how far the stations' line gets from the road. In the middle of the 2 km gap
  // it is 1000 m from the nearest road end and is kept; in the 200 m seam it is only about 100 m
  // away. Beside the bend it is nearly 500 m away and still counts as the road.
  for (const Case& c : std::vector<Case>{
           {"the roads stop at 5 km", {{{20, 0}, {20, 5000}}}, {{5000, 8000}}},
           {"the roads start at 2 km", {{{20, 2000}, {20, 8000}}}, {{0, 2000}}},
           {"a gap of 2 km", {{{20, 0}, {20, 3000}}, {{20, 5000}, {20, 8000}}}, {{3000, 5000}}},
           {"a seam of 200 m", {{{20, 0}, {20, 3900}}, {{20, 4100}, {20, 8000}}}, {}},
           {"a bend 500 m off the chord", {{{20, 0}, {500, 4000}, {20, 8000}}}, {}},
           {"roads the whole way", {{{-30, -100}, {-30, 9000}}}, {}}}) {
    SCOPED_TRACE(c.what);
    std::vector<mapdata::Course> courses(1);
    courses[0].number = "005";
    courses[0].route = 5;
    // The stations run along x = 0 and the roads do not, so a part that starts at exactly 0 must
    // come from the stations.
    courses[0].lines = {{{0, 0}, {0, 8000}}};
    std::vector<mapdata::RoadLine> roads;
    for (const mapdata::Polyline& line : c.roads) roads.push_back({5, line});
    mapdata::ApplyRoads(courses, roads, extent, mapdata::RoadSettings{});
    ASSERT_EQ(courses.size(), 1u);
    // The road lines come first and the stations' parts after them: the 2 km gap gives 2 + 1 = 3
    // lines. The loop below indexes by that order, so a wrong count has to stop the test here.
    ASSERT_EQ(courses[0].lines.size(), c.roads.size() + c.kept.size());
    for (size_t k = 0; k < c.kept.size(); ++k) {
      const mapdata::Polyline& part = courses[0].lines[c.roads.size() + k];
      EXPECT_EQ(part.front().x, 0);
      // From the last station point the roads still reach, to the next.
      EXPECT_NEAR(part.front().y, c.kept[k].first, 60);
      EXPECT_NEAR(part.back().y, c.kept[k].second, 60);
    }
  }
}

// Pieces that are not the road are left out: one by itself that meets no
// line, one drawn beside the road where the stations are not; a piece that
// fills a gap along its stations, a route of one short line and a piece
// cut at the edge stay.
TEST(MapdataRoads, StrayPiecesAreLeftOut) {
  const mapdata::Extent extent{-10000, 10000, -10000, 10000};
  // Only the places differ; the other members are the same for each station.
  auto stations = [](double x, std::vector<double> ys) {
    std::vector<mapdata::PlacedStation> out;
    for (double y : ys) out.push_back({0, {x, y}, 0, 4, ""});
    return out;
  };
  struct Case {
    const char* what;
    mapdata::Polyline piece;
    bool kept;
  };
  for (const Case& c : std::vector<Case>{
           {"a short piece meeting nothing", {{3000, 2000}, {3300, 2600}}, false},
           {"a copy 150 m beside the road", {{150, 1000}, {150, 3000}}, false},
           {"a copy 40 m beside the road", {{40, 1000}, {40, 3000}}, false},
           {"a piece where the stations are", {{0, 9000}, {0, 9900}}, true},
           {"a short piece meeting the road", {{0, 5000}, {600, 5500}}, true},
           {"a short piece cut at the edge", {{9500, 3000}, {10000, 3000}}, true},
       }) {
    SCOPED_TRACE(c.what);
    std::vector<mapdata::Course> courses(2);
    courses[0].number = "110";
    courses[0].route = 110;
    // The road itself is the first line and the piece under test the second, so the checks below
    // can tell which one was left out.
    courses[0].lines = {{{0, 0}, {0, 8000}}, c.piece};
    // The two directions lie 5 m either side of the road. The stations at 9000 and 9900 are beyond
    // the road's end at 8000, which is what lets the piece between them stay although it meets no
    // line.
    courses[0].ahead = stations(5, {500, 1500, 2500, 3500, 9000, 9900});
    courses[0].back = stations(-5, {500, 1500, 2500, 3500, 9000, 9900});
    courses[1].number = "103";
    courses[1].route = 103;
    // About 1100 m long, without stations and touching nothing, yet it must stay because it is all
    // its route has.
    courses[1].lines = {{{-5000, -5000}, {-4000, -4500}}};  // a short route alone
    std::vector<std::string> said;
    mapdata::LeaveOutStrayPieces(courses, extent, mapdata::RoadSettings{}, &said);
    ASSERT_EQ(courses[0].lines.size(), c.kept ? 2u : 1u);
    EXPECT_EQ(courses[0].lines[0].back().y, 8000);
    EXPECT_EQ(courses[1].lines.size(), 1u);
    // One message is expected for each piece left out, and none when nothing is.
    EXPECT_EQ(said.size(), c.kept ? 0u : 1u);
  }
}

#ifdef MAPDATA_HAVE_GDAL

// Two roads in degrees: I-405 as two vertices, SR-103 as three, and a
// street without a route that is left out.
struct Fixture {
  std::filesystem::path folder;
  Fixture() {
    // The process number keeps test processes that run at the same time out of each other's
    // folder.
    folder = std::filesystem::temp_directory_path() / ("mapdata-roads-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  ~Fixture() { std::filesystem::remove_all(folder); }
  std::string Write(const std::string& name, const std::string& text) const {
    std::string path = (folder / name).string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned. Binary mode keeps the line ends as the text has them.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// Positions are longitude first. The route is only in "ref", as the freeway names carry no number,
// and SR-103 is a multi-line of one part, which should come out as one road.
const char* const kGeoJson = R"({"type": "FeatureCollection", "features": [
 {"type": "Feature", "properties": {"ref": "I 405", "name": "San Diego Freeway"},
  "geometry": {"type": "LineString", "coordinates": [[-118.40, 33.95], [-118.39, 33.96]]}},
 {"type": "Feature", "properties": {"ref": null, "name": "Sunset Boulevard"},
  "geometry": {"type": "LineString", "coordinates": [[-118.30, 34.09], [-118.29, 34.09]]}},
 {"type": "Feature", "properties": {"ref": "CA 103", "name": "Terminal Island Freeway"},
  "geometry": {"type": "MultiLineString", "coordinates": [[[-118.22, 33.78], [-118.22, 33.79], [-118.21, 33.80]]]}}
]})";

const char* const kCsv =
    "route,WKT\r\n"
    "405,\"LINESTRING (-118.40 33.95, -118.39 33.96)\"\r\n"
    ",\"LINESTRING (-118.30 34.09, -118.29 34.09)\"\r\n"
    "103,\"MULTILINESTRING ((-118.22 33.78, -118.22 33.79, -118.21 33.80))\"\r\n";

void MakeShapefile(const std::string& path) {
  // Drivers have to be registered before one can be looked up by name.
  GDALAllRegister();
  GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
  ASSERT_NE(driver, nullptr);
  GDALDatasetH data = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  ASSERT_NE(data, nullptr);
  OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(wgs84, 4326);
  OGRLayerH layer = GDALDatasetCreateLayer(data, "roads", wgs84, wkbLineString, nullptr);
  OGRFieldDefnH field = OGR_Fld_Create("FULLNAME", OFTString);
  OGR_L_CreateField(layer, field, TRUE);
  // The layer keeps its own copy of the definition, so this one is freed here.
  OGR_Fld_Destroy(field);
  const std::vector<std::pair<const char*, std::vector<std::pair<double, double>>>> roads = {
      {"I- 405", {{-118.40, 33.95}, {-118.39, 33.96}}},
      {"Sunset Blvd", {{-118.30, 34.09}, {-118.29, 34.09}}},
      {"State Rte 103", {{-118.22, 33.78}, {-118.22, 33.79}, {-118.21, 33.80}}}};
  for (const auto& [name, points] : roads) {
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGR_F_SetFieldString(feature, 0, name);
    OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
    for (const auto& [lon, lat] : points) OGR_G_AddPoint_2D(line, lon, lat);
    // The feature takes over the geometry, so the line is not destroyed separately; it goes with
    // the feature.
    OGR_F_SetGeometryDirectly(feature, line);
    EXPECT_EQ(OGR_L_CreateFeature(layer, feature), OGRERR_NONE);
    OGR_F_Destroy(feature);
  }
  OSRDestroySpatialReference(wgs84);
  // Closing writes out what is still buffered, so the file can be read only after this.
  GDALClose(data);
}

void ExpectTheTwoRoutes(const std::string& path, const std::string& field = "") {
  SCOPED_TRACE(path);
  std::vector<mapdata::RoadLine> roads;
  std::string error;
  ASSERT_TRUE(mapdata::ReadRoads(path, field, roads, error)) << error;
  ASSERT_EQ(roads.size(), 2u);
  mapdata::Projection projection;
  EXPECT_EQ(roads[0].route, 405);
  ASSERT_EQ(roads[0].line.size(), 2u);
  // ToUtm takes latitude first while the files hold longitude first, so a reader that swapped the
  // two would miss by far more than the centimetre allowed.
  mapdata::Point start = projection.ToUtm({33.95, -118.40});
  EXPECT_NEAR(roads[0].line[0].x, start.x, 0.01);
  EXPECT_NEAR(roads[0].line[0].y, start.y, 0.01);
  EXPECT_EQ(roads[1].route, 103);
  ASSERT_EQ(roads[1].line.size(), 3u);
  mapdata::Point end = projection.ToUtm({33.80, -118.21});
  EXPECT_NEAR(roads[1].line[2].x, end.x, 0.01);
  EXPECT_NEAR(roads[1].line[2].y, end.y, 0.01);
}

TEST(MapdataRoads, ReadsEveryFormatItClaims) {
  ASSERT_TRUE(mapdata::CanReadRoads());
  Fixture fixture;
  ExpectTheTwoRoutes(fixture.Write("roads.geojson", kGeoJson));
  ExpectTheTwoRoutes(fixture.Write("roads.csv", kCsv));
  const std::string shapefile = (fixture.folder / "roads.shp").string();
  MakeShapefile(shapefile);
  ExpectTheTwoRoutes(shapefile);
  ExpectTheTwoRoutes(shapefile, "FULLNAME");
  // The GeoJSON and the CSV zipped.
  const std::string zip = (fixture.folder / "roads.zip").string();
  for (const auto& [name, text] : {std::pair{"roads.geojson", kGeoJson}, std::pair{"roads.csv", kCsv}}) {
    // Writing through /vsizip/ makes the archive on the first pass and adds to it on the second.
    // Each entry must be closed before the next is opened, as an archive is written one entry at a
    // time.
    VSILFILE* file = VSIFOpenL(("/vsizip/" + zip + "/" + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    VSIFWriteL(text, 1, std::strlen(text), file);
    VSIFCloseL(file);
  }
  ExpectTheTwoRoutes("/vsizip/" + zip + "/roads.geojson");
  ExpectTheTwoRoutes("/vsizip/" + zip + "/roads.csv");
}

TEST(MapdataRoads, FilesThatGiveNoRoadsSaySo) {
  Fixture fixture;
  std::vector<mapdata::RoadLine> roads;
  std::string error;
  const std::string geojson = fixture.Write("roads.geojson", kGeoJson);
  // Each row fails at a later step: no file, a file that is not geodata, a field that is not
  // there, and last a field or a whole file in which no value names a route. The message must tell
  // these apart.
  for (const auto& [path, field, says] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {(fixture.folder / "none.shp").string(), "", "cannot read"},
           {fixture.Write("text.geojson", "not geodata"), "", "cannot read"},
           {geojson, "lanes", "has no field lanes"},
           {geojson, "name", "names a route"},
           {fixture.Write("streets.csv", "name,WKT\nSunset,\"LINESTRING (-118.3 34.09, -118.29 34.09)\"\n"), "",
            "names a route"}}) {
    EXPECT_FALSE(mapdata::ReadRoads(path, field, roads, error)) << path;
    EXPECT_NE(error.find(says), std::string::npos) << path << ": " << error;
  }
}

#else

TEST(MapdataRoads, ReadsEveryFormatItClaims) {
  // A build without GDAL fails here under the same test name, so the formats cannot go untested
  // unnoticed.
  FAIL() << "mapdata was built without GDAL: install libgdal-dev (scripts/packages.sh) and configure again";
}

#endif

}  // namespace
