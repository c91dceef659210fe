// The region's named points read from Points.loc.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fwymap/region/route_points.h"
#include "fwymap/region/trips.h"

namespace {

// Each bad line up to the blank one is the first good line with one thing wrong, and the line
// after END is well formed. The count of three therefore fails if a single one of them gets
// through. The points are then checked by index, so they must also come out in the file's order.
TEST(RoutePoints, GoodLinesAreReadAndBadOnesLeftOut) {
  const std::string file =
      "405\tN\t44.949\tJ\t105\t373521\t3755246\t405N759427\r\n"
      "10\tW\t15.562\tJ\t5 60 101\t386892\t3766095\t010W769118\n"  // LF alone, as edited
      "2\tN\t15.188\tE\t\t390000\t3780000\t002N768238\r\n"
      "405\tN\t44.9\tJ\t105\t373521\t3755246\t405N759427\r\n"      // postmile not as written
      "405\tX\t44.949\tJ\t105\t373521\t3755246\t405N759427\r\n"    // no direction
      "405\tN\t44.949\tJ\t\t373521\t3755246\t405N759427\r\n"       // an interchange meeting nothing
      "405\tN\t44.949\tE\t105\t373521\t3755246\t405N759427\r\n"    // an end meeting a route
      "405\tN\t44.949\tJ\t1x5\t373521\t3755246\t405N759427\r\n"
      "405\tN\t44.949\tJ\t105\t373521\t3755246\r\n"                // a field short
      "405\tN\t-4.949\tJ\t105\t373521\t3755246\t405N759427\r\n"
      "\r\n"
      "END\r\n"
      "5\tN\t1.000\tE\t\t1\t1\t005N000001\r\n";                   // after the end
  const std::vector<freeway::RoutePoint> points = freeway::RoutePointsOf(file);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].Route, 405);
  EXPECT_EQ(points[0].Direction, 'N');
  EXPECT_DOUBLE_EQ(points[0].Postmile, 44.949);
  EXPECT_FALSE(points[0].End);
  EXPECT_EQ(points[0].Easting, 373521);
  EXPECT_EQ(points[0].Detector, "405N759427");
  EXPECT_EQ(freeway::RoutePointName(points[0], "x"), "I-105");
  // The routes met keep their order in the field, and the prefix goes by the route: 5 gives I-5,
  // 60 gives SR-60, 101 gives US-101.
  EXPECT_EQ(points[1].Others, (std::vector<int>{5, 60, 101}));
  EXPECT_EQ(freeway::RoutePointName(points[1], "x"), "I-5 / SR-60 / US-101");
  EXPECT_TRUE(points[2].End);
  // An end meets no route to be named after, so it takes the second argument, which the
  // interchanges above ignore.
  EXPECT_EQ(freeway::RoutePointName(points[2], "Eagle Rock Blvd"), "Eagle Rock Blvd");
  EXPECT_TRUE(freeway::RoutePointsOf("").empty());
}

// Read in binary so that the CR LF line ends reach the parser unchanged. A file that does not open
// is reported and gives an empty string; the test goes on.
std::string DataFile(const char* name) {
  std::ifstream in(std::string(PELORIX_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(RoutePoints, TheRegionsFileReadsWhole) {
  const std::string file = DataFile("Points.loc");
  size_t lines = 0;
  for (char c : file) lines += c == '\n';
  const std::vector<freeway::RoutePoint> points = freeway::RoutePointsOf(file);
  // END must close with a line feed too, or this is one off. For an empty file the unsigned 0 - 1
  // wraps to a huge number and the check fails.
  EXPECT_EQ(points.size(), lines - 1);  // all but END
  EXPECT_GT(points.size(), 200u);
}

// Every route-direction's trips from the region's points and detectors,
// all clear: each trip with data takes a minute a mile, and the trips run
// from the first point to the last.
TEST(RoutePoints, TheRegionsTripsRunBetweenItsPoints) {
  std::map<std::pair<int, char>, std::vector<freeway::TripDetector>> detectors;
  std::istringstream places(DataFile("Sensor.loc"));
  std::string line;
  // Only the start of the line is compared, so END followed by a CR also stops the loop.
  while (std::getline(places, line) && line.rfind("END", 0) != 0) {
    std::istringstream fields(line);
    std::string name, station, route, direction, postmile;
    std::getline(fields, name, '\t');
    std::getline(fields, station, '\t');
    std::getline(fields, route, '\t');
    std::getline(fields, direction, '\t');
    std::getline(fields, postmile, '\t');
    detectors[{std::stoi(route), direction[0]}].push_back({std::stod(postmile), 0});
  }
  std::map<std::pair<int, char>, std::vector<freeway::TripPoint>> points;
  for (const freeway::RoutePoint& p : freeway::RoutePointsOf(DataFile("Points.loc")))
    points[{p.Route, p.Direction}].push_back({p.Postmile, freeway::RoutePointName(p, p.Detector)});
  size_t trips = 0, with_minutes = 0;
  for (const auto& [way, own] : points) {
    SCOPED_TRACE(std::to_string(way.first) + way.second);
    // Checked first because detectors[way] below would quietly insert an empty list for a missing
    // key.
    ASSERT_TRUE(detectors.count(way));
    const std::vector<freeway::Trip> made = freeway::TripsOf(detectors[way], own);
    ASSERT_EQ(made.size() + 1, own.size());
    for (const freeway::Trip& t : made) {
      ++trips;
      EXPECT_GT(t.Miles, 0);
      // A trip with too few detectors has no minutes; the share of such trips is limited after the
      // loop.
      if (!t.MinutesNow) continue;
      ++with_minutes;
      // Clear road counts as 60 mph, so 3 miles take 3 / 60 * 60 = 3 minutes.
      EXPECT_NEAR(*t.MinutesNow, t.Miles, 1e-9) << t.From << " to " << t.To;
    }
  }
  std::printf("%zu trips, %zu of them with enough detectors for minutes\n", trips, with_minutes);
  EXPECT_GT(trips, 150u);
  // Multiplied before dividing, since 9 / 10 alone is 0 in integers: 151 trips need more than 135
  // with minutes.
  EXPECT_GT(with_minutes, trips * 9 / 10);
  // The trip of a commuter on I-405 North from LAX.
  const std::vector<freeway::Trip> north = freeway::TripsOf(detectors[{405, 'N'}], points[{405, 'N'}]);
  // Trips join neighbouring points, so this holds only while no other point lies between these
  // two.
  bool found = false;
  for (const freeway::Trip& t : north) found = found || (t.From == "I-105" && t.To == "SR-90");
  EXPECT_TRUE(found);
}

}  // namespace
