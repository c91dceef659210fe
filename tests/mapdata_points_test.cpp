// The named points of each route-direction: interchanges where the lines
// meet, the route's ends, each at its postmile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/mapdata/interchanges.h"

namespace {

using mapdata::Course;
using mapdata::Detector;
using mapdata::PlacedStation;

// A route of stations every 800 m (half a mile of postmile) along a
// straight line, both directions on it, its line the same.
Course Straight(int route, char forward, char backward, mapdata::Point from, mapdata::Point to, double first_pm,
                int count) {
  Course c;
  c.route = route;
  c.number = std::string(3 - std::to_string(route).size(), '0') + std::to_string(route);
  c.forward = forward;
  c.backward = backward;
  for (int k = 0; k < count; ++k) {
    const double t = count > 1 ? static_cast<double>(k) / (count - 1) : 0;
    c.ahead.push_back({route * 1000L + k, {from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)},
                       first_pm + 0.5 * k, 4, ""});
  }
  c.back.assign(c.ahead.rbegin(), c.ahead.rend());
  for (PlacedStation& s : c.back) s.id += 500;
  c.lines = {{from, to}};
  return c;
}

std::vector<Detector> DetectorsOf(const std::vector<Course>& courses) {
  std::vector<Detector> out;
  for (const Course& c : courses)
    for (const auto& [direction, run] : {std::pair{c.forward, &c.ahead}, std::pair{c.backward, &c.back}})
      for (const PlacedStation& s : *run) {
        Detector d;
        d.identifier = c.number + direction + std::to_string(s.id);
        d.route = c.route;
        d.direction = direction;
        d.abs_pm = s.abs_pm;
        d.easting = static_cast<long>(s.at.x);
        d.northing = static_cast<long>(s.at.y);
        out.push_back(d);
      }
  return out;
}

std::string Describe(const std::vector<mapdata::NamedPoint>& points) {
  std::string out;
  for (const mapdata::NamedPoint& p : points) {
    char line[64];
    std::snprintf(line, sizeof line, "%d%c %.2f %c", p.route, p.direction, p.postmile, p.kind);
    out += line;
    for (int r : p.others) out += " " + std::to_string(r);
    out += "; ";
  }
  return out;
}

TEST(MapdataPoints, PostmileBetweenTheStationsBesideIt) {
  const Course c = Straight(5, 'N', 'S', {0, 0}, {0, 4000}, 10.0, 6);  // 10.0 .. 12.5 every 800 m
  for (const auto& [x, y, within, found, pm] : std::vector<std::tuple<double, double, double, bool, double>>{
           {0, 0, 100, true, 10.0},
           {0, 400, 100, true, 10.25},
           {50, 1200, 100, true, 10.75},    // beside the line
           {0, 4000, 100, true, 12.5},
           {0, 4100, 200, true, 12.5},      // past the last station: its postmile
           {300, 2000, 100, false, 0},      // too far from the stations
       }) {
    double got = 0;
    EXPECT_EQ(mapdata::PostmileAt(c.ahead, {x, y}, within, got), found) << x << "," << y;
    if (found) {
      EXPECT_NEAR(got, pm, 1e-9) << x << "," << y;
    }
    EXPECT_EQ(mapdata::PostmileAt(c.back, {x, y}, within, got), found);
    if (found) {
      EXPECT_NEAR(got, pm, 1e-9) << "the other way, " << x << "," << y;
    }
  }
  double pm = 0;
  EXPECT_FALSE(mapdata::PostmileAt({}, {0, 0}, 100, pm));
}

// A north-south route 8 km long; an east-west route crossing it at 3.2 km
// whose line goes on 4 km east to end 500 m short of a third route (its
// stations stop there, as they often do); a fourth route that only
// touches the first at the edge of the region, where both are cut.
TEST(MapdataPoints, InterchangesWhereTheLinesMeetAndTheEnds) {
  const mapdata::Extent extent{-5000, 10000, 0, 10000};
  std::vector<Course> courses = {
      Straight(5, 'N', 'S', {0, 0}, {0, 8000}, 20.0, 11),           // 20.0 .. 25.0
      Straight(10, 'E', 'W', {-4000, 3200}, {4000, 3200}, 3.0, 11),  // 3.0 .. 8.0
      Straight(57, 'N', 'S', {4500, 0}, {4500, 8000}, 0.0, 11),
      Straight(90, 'E', 'W', {-5000, 100}, {-5000, 5000}, 0.0, 3),
  };
  // SR-90's line is cut at the west edge, beside I-5's start only there.
  courses[3].lines = {{{-5000, 100}, {-5000, 5000}}};
  courses[0].lines[0].insert(courses[0].lines[0].begin(), {-5000, 0});
  const std::vector<mapdata::NamedPoint> points =
      mapdata::FindNamedPoints(courses, DetectorsOf(courses), extent, mapdata::PointSettings{});
  EXPECT_EQ(Describe(points),
            "5N 20.00 E; 5N 22.00 J 10; 5N 25.00 E; "
            "5S 25.00 E; 5S 22.00 J 10; 5S 20.00 E; "
            "10E 3.00 E; 10E 5.50 J 5; 10E 8.00 J 57; "
            "10W 8.00 J 57; 10W 5.50 J 5; 10W 3.00 E; "
            "57N 0.00 E; 57N 2.00 J 10; 57N 5.00 E; "
            "57S 5.00 E; 57S 2.00 J 10; 57S 0.00 E; "
            "90E 0.00 E; 90E 1.00 E; 90W 1.00 E; 90W 0.00 E; ");
  // Each point names the direction's own detector nearest it, and where it is.
  EXPECT_EQ(points[1].detector, "005N5004");
  EXPECT_EQ(points[1].easting, 0);
  EXPECT_EQ(points[1].northing, 3200);
  EXPECT_EQ(points[4].detector, "005S5504");
}

// Interchanges close together along a route are one point naming both
// routes; a route running beside another, crossing it on the way, meets it
// where they come together and where they part.
TEST(MapdataPoints, ClosePointsAreOneAndSideBySideIsMeetAndPart) {
  const mapdata::Extent extent{-10000, 10000, -1000, 20000};
  std::vector<Course> courses = {
      Straight(405, 'N', 'S', {0, 0}, {0, 16000}, 0.0, 21),        // 0 .. 10 mi
      Straight(105, 'E', 'W', {-3000, 8000}, {3000, 8000}, 0.0, 9),
      Straight(110, 'E', 'W', {-3000, 8400}, {3000, 8400}, 0.0, 9),  // 400 m on: the same interchange
      Straight(22, 'N', 'S', {300, 1000}, {300, 5000}, 0.0, 6),
  };
  // SR-22 weaves across I-405 while running beside it.
  courses[3].lines = {{{300, 1000}, {-100, 2000}, {100, 3000}, {-100, 4000}, {300, 5000}}};
  const std::vector<mapdata::NamedPoint> points =
      mapdata::FindNamedPoints(courses, DetectorsOf(courses), extent, mapdata::PointSettings{});
  std::vector<std::string> north;
  for (const mapdata::NamedPoint& p : points)
    if (p.route == 405 && p.direction == 'N') north.push_back(Describe({p}));
  ASSERT_EQ(north.size(), 5u) << Describe(points);
  EXPECT_EQ(north[0], "405N 0.00 E; ");
  EXPECT_EQ(north[1], "405N 0.62 J 22; ");  // where SR-22's line ends beside it
  EXPECT_EQ(north[2], "405N 2.66 J 22; ");  // the last crossing, 1.3 miles on
  EXPECT_EQ(north[3], "405N 5.00 J 105 110; ");
  EXPECT_EQ(north[4], "405N 10.00 E; ");
}

TEST(MapdataPoints, FileLayout) {
  mapdata::NamedPoint junction{405, 'S', 44.9, 'J', {105, 110}, 373521, 3755246, "405S759427"};
  mapdata::NamedPoint end{2, 'N', 15.188, 'E', {}, 390000, 3780000, "002N768238"};
  EXPECT_EQ(mapdata::PointsText({junction, end}),
            "405\tS\t44.900\tJ\t105 110\t373521\t3755246\t405S759427\r\n"
            "2\tN\t15.188\tE\t\t390000\t3780000\t002N768238\r\n"
            "END\r\n");
  EXPECT_EQ(mapdata::PointsText({}), "END\r\n");
}

}  // namespace
