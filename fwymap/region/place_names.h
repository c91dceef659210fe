// The names drivers know for the detector system's location names: the
// detector numbering dropped ("FLORENCE 2" is Florence), words the metadata
// ran together split, connectors said as connectors ("I-605 connector"),
// placeholders ("LOCATION 51") replaced by the nearest real name of the same
// road, names the metadata cut ("IMPERIAL HWY & VALEN") mended or cut
// cleanly, and a street that names places far apart given its town.
// Plain values in, plain values out: the caller reads the files.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace freeway {

// What the naming needs of one detector line.
struct NamingDetector {
  int Route = 0;           // as Sensor.loc gives it: 405
  char Direction = 0;      // 'N', 'S', 'E', 'W'
  double Postmile = -1;    // below 0: none
  std::string Location;    // as the metadata gives it: "FLORENCE 2"
  bool HasPosition = false;
  double Easting = 0, Northing = 0;  // UTM metres, as in Sensor.utm
};

// A place name of the region (the legend's), where it is.
struct Town {
  std::string Name;  // "Sherman Oaks"
  double Easting = 0, Northing = 0;
};

// "I-405", "US-101", "SR-2"; "Route 43" for a number that is no route of
// the region's map.
std::string RouteLabel(int route);

// One location name said plainly, by itself (no numbering, connectors and
// directions said, words split, in mixed case); "" for a placeholder.
// `route` is the detector's own, left out of a connector's name.
std::string PlainName(std::string_view location, int route);

// The name of every detector, in the same order: each plain name, its cut
// words mended from the other names and the towns, a placeholder given the
// nearest real name of the same route and direction (or route), and a
// name used at places more than `kSameNameReachM` apart given the nearest
// town after a comma ("Burbank, Sherman Oaks") unless it is that town.
inline constexpr double kSameNameReachM = 3000;
std::vector<std::string> DriverNames(const std::vector<NamingDetector>& detectors, const std::vector<Town>& towns);

}  // namespace freeway
