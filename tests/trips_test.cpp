// Trip minutes between named points and the reach of slow stretches.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fwymap/region/trips.h"

namespace {

using freeway::TripDetector;
using freeway::TripPoint;

// Five detectors a mile apart; points A, B, C at miles 0, 2 and 4. In the
// other direction the same road is driven from mile 4 to mile 0.
TEST(Trips, MinutesAtEachClassSpeed) {
  struct Case {
    const char* what;
    std::vector<int> classes;  // of the detectors at miles 0, 1, 2, 3, 4; -1 no data
    std::optional<double> ab, bc;  // minutes
  };
  for (const Case& c : std::vector<Case>{
           {"all clear: 2 miles at 60 mph", {0, 0, 0, 0, 0}, 2.0, 2.0},
           // Mile 1 stands for 0.5 to 1.5: a mile at 12 mph is 5 minutes.
           {"one red detector", {0, 2, 0, 0, 0}, 1.0 + 5.0, 2.0},
           // Mile 2 stands for half a mile of each trip, at 27 mph.
           {"yellow at the point between", {0, 0, 1, 0, 0}, 1.5 + 0.5 / 27 * 60, 1.5 + 0.5 / 27 * 60},
           {"a possible incident", {0, 0, 0, 3, 0}, 2.0, 0.5 + 1.0 / 8 * 60 + 0.5},
           // Half of A-B without data: no figure.
           {"a mile without data", {0, -1, 0, 0, 0}, std::nullopt, 2.0},
           // A quarter without data: the rest's pace taken for the whole.
           {"a quarter without data", {-1, 0, 0, 0, 2}, 2.0, 1.5 + 0.5 / 12 * 60},
           {"no data at all", {-1, -1, -1, -1, -1}, std::nullopt, std::nullopt},
           {"a class out of range is no data", {0, 7, 0, 0, 0}, std::nullopt, 2.0},
       }) {
    SCOPED_TRACE(c.what);
    for (bool north : {true, false}) {
      std::vector<TripDetector> detectors;
      for (int mile = 0; mile <= 4; ++mile) detectors.push_back({double(mile), c.classes[size_t(mile)]});
      std::vector<TripPoint> points = {{0, "A"}, {2, "B"}, {4, "C"}};
      if (!north) {
        std::reverse(detectors.begin(), detectors.end());
        std::reverse(points.begin(), points.end());
      }
      const std::vector<freeway::Trip> trips = freeway::TripsOf(detectors, points);
      ASSERT_EQ(trips.size(), 2u);
      const freeway::Trip& ab = trips[north ? 0 : 1];
      const freeway::Trip& bc = trips[north ? 1 : 0];
      EXPECT_EQ(ab.From + ab.To, north ? "AB" : "BA");
      EXPECT_DOUBLE_EQ(ab.Miles, 2);
      for (const auto& [trip, want] : {std::pair{&ab, c.ab}, std::pair{&bc, c.bc}}) {
        ASSERT_EQ(trip->MinutesNow.has_value(), want.has_value()) << (north ? "north" : "south");
        if (want) {
          EXPECT_NEAR(*trip->MinutesNow, *want, 1e-9) << (north ? "north" : "south");
        }
      }
    }
  }
}

TEST(Trips, PointsInAnyOrderAndBeyondTheDetectors) {
  const std::vector<TripDetector> detectors = {{10.0, 0}, {10.5, 0}, {11.0, 0}};
  // Falling postmiles: driven from 11 to 10, then on past the last detector.
  const std::vector<TripDetector> south = {{11.0, 0}, {10.5, 0}, {10.0, 0}};
  const std::vector<freeway::Trip> trips =
      freeway::TripsOf(south, {{8.0, "end"}, {11.0, "I-5"}, {10.0, "SR-91"}, {10.0, "twice"}});
  ASSERT_EQ(trips.size(), 2u);  // two points at one postmile make no trip
  EXPECT_EQ(trips[0].From, "I-5");
  EXPECT_EQ(trips[0].To, "SR-91");
  EXPECT_DOUBLE_EQ(trips[0].FromPostmile, 11.0);
  EXPECT_DOUBLE_EQ(trips[0].MilesWithData, 1.0);
  EXPECT_NEAR(*trips[0].MinutesNow, 1.0, 1e-9);
  EXPECT_EQ(trips[0].FirstDetector, 0u);
  EXPECT_EQ(trips[0].LastDetector, 2u);
  // Past the last detector nothing stands for the road.
  EXPECT_EQ(trips[1].To, "end");
  EXPECT_DOUBLE_EQ(trips[1].Miles, 2.0);
  EXPECT_DOUBLE_EQ(trips[1].MilesWithData, 0.0);
  EXPECT_FALSE(trips[1].MinutesNow);
  EXPECT_EQ(trips[1].FirstDetector, 2u);
  EXPECT_EQ(trips[1].LastDetector, 2u);

  EXPECT_TRUE(freeway::TripsOf(detectors, {{10.0, "one point"}}).empty());
  const std::vector<freeway::Trip> bare = freeway::TripsOf({}, {{0, "A"}, {1, "B"}});
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_FALSE(bare[0].MinutesNow);
  EXPECT_GT(bare[0].FirstDetector, bare[0].LastDetector);
}

// Two slow detectors 0.2 mile apart read 0.2 mile from first to last; the
// queue reaches half-way to the fast detectors beside them.
TEST(Trips, SlowStretchReachesHalfWayToItsFastNeighbours) {
  const std::vector<TripDetector> north = {{0.0, 0}, {0.2, 0}, {0.4, 2}, {0.6, 2}, {1.4, 0}};
  struct Case {
    size_t first, last;
    double from, to;
  };
  for (const Case& c : std::vector<Case>{{2, 3, 0.3, 1.0}, {0, 0, 0.0, 0.1}, {4, 4, 1.0, 1.4}, {0, 4, 0.0, 1.4}}) {
    const freeway::StretchReach reach = freeway::SlowStretchReach(north, c.first, c.last);
    EXPECT_NEAR(reach.FromPostmile, c.from, 1e-9) << c.first << ".." << c.last;
    EXPECT_NEAR(reach.ToPostmile, c.to, 1e-9) << c.first << ".." << c.last;
    EXPECT_NEAR(reach.Miles, c.to - c.from, 1e-9);
  }
  std::vector<TripDetector> south(north.rbegin(), north.rend());
  const freeway::StretchReach reach = freeway::SlowStretchReach(south, 1, 2);
  EXPECT_NEAR(reach.FromPostmile, 1.0, 1e-9);
  EXPECT_NEAR(reach.ToPostmile, 0.3, 1e-9);
  EXPECT_NEAR(reach.Miles, 0.7, 1e-9);
  EXPECT_DOUBLE_EQ(freeway::SlowStretchReach({}, 0, 0).Miles, 0);
  EXPECT_NEAR(freeway::SlowStretchReach(north, 3, 99).ToPostmile, 1.4, 1e-9);  // clamped to the last
}

}  // namespace
