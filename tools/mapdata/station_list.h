// The detector system's station metadata of a district: a header line
// naming the columns (ID, Fwy, Dir, District, ..., Abs_PM, Latitude,
// Longitude, Length, Type, Lanes, Name, ...), then one station a line,
// the fields separated by tabs.
#pragma once
#include <string>
#include <vector>

#include "tools/mapdata/routes.h"

namespace mapdata {

struct ListedStation {
  long id = 0;
  int route = 0;            // as the metadata gives it: 5, 405
  char direction = 'N';     // of travel: N, S, E or W
  double abs_pm = 0;        // absolute postmile, growing north or east along the route
  int lanes = 0;
  std::string type;         // ML mainline, HV carpool lane, OR/FR ramps, ...
  std::string name;         // the location as the metadata names it, printable ASCII
  bool has_position = false;
  LatLon where;
};

// Appends the stations of one district's file. False, with a message naming
// the line, when the text is not such a file. Stations without a position
// are kept, marked so.
bool ParseStationMetadata(const std::string& text, std::vector<ListedStation>& stations, std::string& error);

// The six characters that name a station in a detector identifier: its
// district as one hexadecimal digit, then its five-digit number there
// (716272 -> "716272", 1204198 -> "C04198"). Empty for a number of another form.
std::string StationCode(long id);

}  // namespace mapdata
