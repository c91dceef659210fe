// The open data beside the page: every detector's state as CSV and as
// GeoJSON, positions in WGS 84 degrees.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "fwymap/publish/fetch_note.h"
#include "fwymap/region/map_state.h"
#include "fwymap/region/places.h"

namespace publish {

struct LatLon {
  double Latitude = 0;
  double Longitude = 0;
};
// A position of UTM zone 11 north (WGS 84) in degrees.
LatLon UtmToLatLon(double easting, double northing);

// A text field as a spreadsheet takes it as text: one that starts with
// = + - @, a tab or a CR gets a leading apostrophe.
std::string NeutralText(std::string_view text);

// The types of the CSV's columns, for readers that would guess them (a
// direction "N" or "S" is no Boolean).
inline constexpr const char* kStatesCsvTypes =
    "\"Integer\",\"String\",\"Real\",\"Real\",\"Integer\",\"String\",\"DateTime\",\"Integer\",\"String\","
    "\"String\",\"Real\"\r\n";

// The data's time with its zone, ISO 8601, in every row.
std::string StatesCsv(const freeway::MapState& map, const std::vector<freeway::DetectorPlace>& places,
                      const FetchNote& fetch);
std::string StatesGeoJson(const freeway::MapState& map, const std::vector<freeway::DetectorPlace>& places,
                          const FetchNote& fetch);

}  // namespace publish
