// The detector system's list of stations: a header line "ID,Lat,Lng", then
// one station a line, its number and its position in degrees.
#pragma once
#include <string>
#include <vector>

#include "tools/mapdata/routes.h"

namespace mapdata {

struct ListedStation {
  long id = 0;
  LatLon where;
};

// False, with a message naming the line, when the text is not such a list.
bool ParseStationList(const std::string& text, std::vector<ListedStation>& stations, std::string& error);

// The six characters that name a station in a detector identifier: its
// district as one hexadecimal digit, then its five-digit number there
// (716272 -> "716272", 1204198 -> "C04198"). Empty for a number of another form.
std::string StationCode(long id);

}  // namespace mapdata
