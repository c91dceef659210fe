// A detector as everything that shows or publishes the map sees it: its
// line, place, position, state class and whether the map shows it; and
// what each class is called and drawn in.
#pragma once
#include <cstdint>
#include <vector>

#include "fwymap/region/map_state.h"
#include "fwymap/region/places.h"
#include "fwymap/region/station_options.h"

namespace freeway {

// The state classes of Sensor.sta ('0' to '3'); any other character, or
// none, is no data.
enum class DetectorClass { kAbove35 = 0, k20To35 = 1, kBelow20 = 2, kIncident = 3, kNoData = 4 };
constexpr int kStateClasses = 4;  // the classes with data, 0 to 3

DetectorClass ClassOfStatus(char status);
// "above 35 MPH", "20 to 35 MPH", "below 20 MPH", "possible incident", "no data".
const char* ClassMeaning(DetectorClass k);

// The marks' colours of classes 0 to 3. Classic: green, yellow, red, magenta.
inline constexpr int kClassicColours[kStateClasses] = {2, 14, 4, 13};
// The shapes style's: light green, brown, white and light magenta are four
// clearly different greys (about 207, 97, 255 and 133 of 255, none near the
// road lines' 170, each at least 3 : 1 against black) and stay apart under
// red-green colour blindness. Slow traffic, the class that matters most, is
// the brightest.
inline constexpr int kShapeColours[kStateClasses] = {10, 6, 15, 13};
// The palette index (0 to 15) of status class 0 to 3's mark in `style`; 0
// for any other class.
int ClassColour(MarkStyle style, int status_class);

struct DetectorView {
  int Index = 0;                         // its line of Sensor.utm, from 1
  const DetectorPlace* Place = nullptr;  // never null: an empty place where none was read
  float X = 0;                           // UTM metres
  int32_t Y = 0;
  DetectorClass Class = DetectorClass::kNoData;
  bool HasPosition = false;  // a position other than 0, 0
  bool Shown = false;        // a position inside the region's extent
};

// The detectors the table holds, 0 to its capacity.
int DetectorCount(const MapState& map);
// Detector j, 1 to DetectorCount(map), with its place from `places` (of
// detector j at j - 1).
DetectorView DetectorAt(const MapState& map, const std::vector<DetectorPlace>& places, int j);

}  // namespace freeway
