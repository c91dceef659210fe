// One view of a detector for all that publishes the map: its place, its
// class from the states' text, and whether the map shows it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fwymap/region/detectors.h"

namespace {

using freeway::DetectorClass;

// Hand-filled map states go through the detector functions: first whole views of six detectors,
// then the limits put on the stored count, then the class and wording for each state character.
// The map's coordinate tables count from 1, while the state text and the places count from 0, so
// detector j takes character j - 1 and places[j - 1].
TEST(DetectorView, ClassPositionAndPlaceOfEachLine) {
  auto map = std::make_unique<freeway::MapState>();
  // West, east, then the two y limits: x 150 lies inside 100 to 200, x 250 does not, and y 2000 on
  // the edge still counts as shown.
  map->AreaExtent = {100, 200, 1000, 2000};
  map->DetectorCount = 6;
  // Element 0 is filler, as the loop starts at 1.
  const float x[] = {0, 150, 150, 0, 250, 150, 150};
  const int y[] = {0, 1500, 1500, 0, 1500, 2000, 1500};
  for (int j = 1; j <= 6; ++j) {
    map->DetectorX[j] = x[j];
    map->DetectorY[j] = y[j];
  }
  // Detector 1 gets '2', detector 2 '3', detector 3 the unknown 'x', which reads as no data.
  map->StatusText = "23x0-";  // shorter than the table: the sixth has no state
  std::vector<freeway::DetectorPlace> places(2);
  places[0].Name = "first";
  places[1].Name = "second";
  struct Case {
    int j;
    DetectorClass k;
    bool has_position, shown;
    const char* name;
  };
  const Case cases[] = {
      {1, DetectorClass::kBelow20, true, true, "first"},
      {2, DetectorClass::kIncident, true, true, "second"},
      {3, DetectorClass::kNoData, false, false, ""},      // at 0, 0: no position
      {4, DetectorClass::kAbove35, true, false, ""},      // east of the region
      {5, DetectorClass::kNoData, true, true, ""},        // on the region's edge
      {6, DetectorClass::kNoData, true, true, ""},
  };
  ASSERT_EQ(freeway::DetectorCount(*map), 6);
  for (const Case& c : cases) {
    const freeway::DetectorView d = freeway::DetectorAt(*map, places, c.j);
    EXPECT_EQ(d.Index, c.j);
    EXPECT_EQ(d.Class, c.k) << c.j;
    EXPECT_EQ(d.HasPosition, c.has_position) << c.j;
    EXPECT_EQ(d.Shown, c.shown) << c.j;
    // Detectors 3 to 6 have no entry in places, yet Place must still point to an object, one with
    // an empty name.
    ASSERT_NE(d.Place, nullptr);
    EXPECT_EQ(d.Place->Name, c.name) << c.j;
  }
}

TEST(DetectorView, CountWithinTheTable) {
  auto map = std::make_unique<freeway::MapState>();
  // The count is stored as a float: -3 becomes 0, 17 stays, and 1e9 is held to the capacity.
  for (auto [count, within] : {std::pair{-3.0f, 0}, std::pair{0.0f, 0}, std::pair{17.0f, 17},
                               std::pair{1e9f, freeway::kDetectorCapacity}}) {
    map->DetectorCount = count;
    EXPECT_EQ(freeway::DetectorCount(*map), within) << count;
  }
}

TEST(DetectorClasses, FromTheStatesAndNamedOnce) {
  struct Case {
    char status;
    DetectorClass k;
    const char* meaning;
  };
  // Both '4' and '-' mean no data, and so does a zero character.
  for (const Case& c : {Case{'0', DetectorClass::kAbove35, "above 35 MPH"},
                        Case{'1', DetectorClass::k20To35, "20 to 35 MPH"},
                        Case{'2', DetectorClass::kBelow20, "below 20 MPH"},
                        Case{'3', DetectorClass::kIncident, "possible incident"},
                        Case{'4', DetectorClass::kNoData, "no data"}, Case{'-', DetectorClass::kNoData, "no data"},
                        Case{'\0', DetectorClass::kNoData, "no data"}}) {
    EXPECT_EQ(freeway::ClassOfStatus(c.status), c.k) << c.status;
    EXPECT_STREQ(freeway::ClassMeaning(c.k), c.meaning);
  }
}

}  // namespace
