// Where each detector is: its Sensor.utm name, the region's Sensor.loc, and
// the station's text in UTF-8.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace freeway {

// The region's place of each detector line (route, postmile, location name).
inline constexpr const char* kPlacesName = "Sensor.loc";

// Text of the station's files, in the PC's code page 437, as UTF-8.
// Control characters become '?'.
std::string Cp437ToUtf8(std::string_view text);

// What is known of a detector line: its name in Sensor.utm and, where
// Sensor.loc has a good line for it, the region's metadata.
struct DetectorPlace {
  std::string Name;       // characters 1 to 10 of its Sensor.utm line, trimmed
  int Route = 0;          // 0: none known
  char Direction = 0;     // 'N', 'S', 'E', 'W'; 0: none known
  std::string Station;    // the detector system's number; "": none
  std::string Location;   // "VERMONT"; "": none
  double Postmile = -1;   // absolute; below 0: none
};

// Characters 1 to 10 of a Sensor.utm line: the route in three digits, the
// direction N, S, E or W, and the station, its district as one hexadecimal
// digit and its five-digit number there. "005NC04198" is route 5 North,
// station 1204198.
DetectorPlace PlaceOfName(std::string_view name);
// Every detector line of Sensor.utm (the map's own line rule: CR LF, CR or
// LF alone, up to "END"), with its line of Sensor.loc when `places` is
// given and that line is good; a bad or missing line leaves the name's own.
std::vector<DetectorPlace> DetectorPlacesOf(std::string_view sensor_file,
                                            std::optional<std::string_view> places_file);
// "I-10 West", "US-101 North", "SR-2 South"; "other" without a route.
std::string RoadName(int route, char direction);
// "VERMONT AVE" as "Vermont Ave"; names in mixed case stay as they are.
std::string PlaceText(std::string_view location);

}  // namespace freeway
