/*
 * Joins the separate tables of the map state into one view per detector and gives each class its
 * wording and palette colour. Callers run DetectorAt from 1 to DetectorCount, and the line number
 * ties position, status and place together.
 */
#include "fwymap/region/detectors.h"

#include <algorithm>

namespace freeway {

DetectorClass ClassOfStatus(char status) {
  return status >= '0' && status <= '3' ? static_cast<DetectorClass>(status - '0') : DetectorClass::kNoData;
}

const char* ClassMeaning(DetectorClass k) {
  switch (k) {
    case DetectorClass::kAbove35: return "above 35 MPH";
    case DetectorClass::k20To35: return "20 to 35 MPH";
    case DetectorClass::kBelow20: return "below 20 MPH";
    case DetectorClass::kIncident: return "possible incident";
    case DetectorClass::kNoData: break;
  }
  return "no data";
}

int ClassColour(MarkStyle style, int status_class) {
  if (status_class < 0 || status_class >= kStateClasses) return 0;
  return style == MarkStyle::kShapes ? kShapeColours[status_class] : kClassicColours[status_class];
}

int DetectorCount(const MapState& map) {
  // The count is held as a float and clamped, so loops up to it stay inside the tables.
  return std::clamp(static_cast<int>(map.DetectorCount), 0, kDetectorCapacity);
}

DetectorView DetectorAt(const MapState& map, const std::vector<DetectorPlace>& places, int j) {
  // Static, so the pointer stays valid after the return. Other views point into `places`, which
  // must outlive them unchanged.
  static const DetectorPlace none;
  DetectorView d;
  d.Index = j;
  d.Place = j >= 1 && static_cast<size_t>(j) <= places.size() ? &places[j - 1] : &none;
  if (j < 1 || j > kDetectorCapacity) return d;
  d.X = map.DetectorX[j];
  d.Y = map.DetectorY[j];
  // Positions start at index 1 but status characters at 0. A status text that is too short yields
  // no data.
  d.Class = ClassOfStatus(static_cast<size_t>(j) <= map.StatusText.size() ? map.StatusText[j - 1] : 0);
  d.HasPosition = d.X != 0 || d.Y != 0;
  const WorldWindow& area = map.AreaExtent;
  d.Shown = d.HasPosition && d.X >= area.XMin && d.X <= area.XMax && d.Y >= area.YMin && d.Y <= area.YMax;
  return d;
}

}  // namespace freeway
