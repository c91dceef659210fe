// The open data beside the page: every detector's state as CSV and as
// GeoJSON, positions in WGS 84 degrees.
#include <cmath>
#include <cstdio>
#include <string>

#include "fwymap/freeway/map_state.h"
#include "fwymap/publish/publish.h"

namespace freeway {

namespace {

// Neutralises first and quotes second, so that the apostrophe lands inside the quotes. A field is
// quoted only if it holds a comma, quote or line break, and inner quotes are doubled: 5" pipe
// becomes "5"" pipe".
std::string CsvField(std::string_view text) {
  std::string field = NeutralText(text);
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Text passes through NeutralText here too, so a name such as -A reads '-A in both formats.
std::string JsonText(std::string_view text) {
  std::string out = "\"";
  for (char c : NeutralText(text)) {
    // Unsigned, or bytes from 0x80 up could be negative and be taken for control characters below.
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

const char* MeaningOf(char status) {
  switch (status) {
    case '0': return "above 35 MPH";
    case '1': return "20 to 35 MPH";
    case '2': return "below 20 MPH";
    case '3': return "possible incident";
    default: return "no data";
  }
}

// Detectors count from 1 but StatusText from 0, hence j - 1. A text that is too short, or a
// character outside 0 to 3, gives 0, which the writers show as no data.
char ClassOf(const MapState& map, int j) {
  char status = j >= 1 && static_cast<size_t>(j) <= map.StatusText.size() ? map.StatusText[j - 1] : 0;
  return status >= '0' && status <= '3' ? status : 0;
}

// Clamped to 0..kDetectorCapacity, so that a bad count cannot lead the loops beyond that index in
// the position arrays.
int CountOf(const MapState& map) {
  int count = static_cast<int>(map.DetectorCount);
  return count < 0 ? 0 : count > kDetectorCapacity ? kDetectorCapacity : count;
}

// The fallback is static because a reference to it is returned; it must outlive the call.
const DetectorPlace& PlaceAt(const std::vector<DetectorPlace>& places, int j) {
  static const DetectorPlace none;
  return j >= 1 && static_cast<size_t>(j) <= places.size() ? places[j - 1] : none;
}

// Both coordinates at zero mark a detector without a place.
bool HasPosition(const MapState& map, int j) { return map.DetectorX[j] != 0 || map.DetectorY[j] != 0; }

// A negative postmile means none; 5.25 is written as 5.250.
std::string Postmile(const DetectorPlace& place) {
  if (place.Postmile < 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", place.Postmile);
  return text;
}

// Without the test, a missing direction would put a NUL character into the output.
std::string DirectionText(const DetectorPlace& place) {
  return place.Direction == 0 ? "" : std::string(1, place.Direction);
}

// The data's time with its zone, or the station's text of it.
std::string IsoTime(const FetchNote& fetch) {
  if (!fetch.HaveData) return "";
  return PageTimeOf(fetch.Data).Machine;
}

}  // namespace

// Only the first character decides. Commas, quotes and control characters are left to the caller's
// own escaping.
std::string NeutralText(std::string_view text) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos)
    return "'" + std::string(text);
  return std::string(text);
}

LatLon UtmToLatLon(double easting, double northing) {
  // The inverse of the transverse Mercator projection by Krueger's series in
  // the third flattening, to its third order: within a millimetre over the zone.
  constexpr double kPi = 3.14159265358979323846;
  constexpr double a = 6378137.0;
  constexpr double f = 1 / 298.257223563;
  constexpr double k0 = 0.9996;
  constexpr double kFalseEasting = 500000;
  constexpr double kCentralMeridian = -117.0;  // zone 11
  // n is the third flattening, and A the radius of the circle as long as a meridian; beta undoes
  // the projection, delta turns conformal latitude into geographic.
  constexpr double n = f / (2 - f);
  constexpr double A = a / (1 + n) * (1 + n * n / 4 + n * n * n * n / 64);
  constexpr double beta[3] = {n / 2 - 2 * n * n / 3 + 37 * n * n * n / 96,
                              n * n / 48 + n * n * n / 15, 17 * n * n * n / 480};
  constexpr double delta[3] = {2 * n - 2 * n * n / 3 - 2 * n * n * n, 7 * n * n / 3 - 8 * n * n * n / 5,
                               56 * n * n * n / 15};
  // No false northing is taken off, so the result holds for the northern hemisphere. An easting of
  // 500000 gives eta = 0 and so a longitude of exactly -117.
  const double xi = northing / (k0 * A);
  const double eta = (easting - kFalseEasting) / (k0 * A);
  double xi1 = xi, eta1 = eta;
  for (int j = 1; j <= 3; ++j) {
    // The terms use the uncorrected xi and eta; feeding xi1 or eta1 back in would change the
    // series.
    xi1 -= beta[j - 1] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
    eta1 -= beta[j - 1] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
  }
  const double chi = std::asin(std::sin(xi1) / std::cosh(eta1));
  double phi = chi;
  for (int j = 1; j <= 3; ++j) phi += delta[j - 1] * std::sin(2 * j * chi);
  const double lambda = std::atan2(std::sinh(eta1), std::cos(xi1));
  return {phi * 180 / kPi, kCentralMeridian + lambda * 180 / kPi};
}

// Each detector up to the count gets a row, with or without a position or class, so the line
// column runs without gaps.
std::string StatesCsv(const MapState& map, const std::vector<DetectorPlace>& places, const FetchNote& fetch) {
  std::string csv = "line,station,latitude,longitude,class,meaning,time,route,direction,location,postmile\r\n";
  const std::string time = CsvField(fetch.DataTime);
  for (int j = 1; j <= CountOf(map); ++j) {
    const DetectorPlace& place = PlaceAt(places, j);
    char status = ClassOf(map, j);
    // The lone comma stands for two empty fields, latitude and longitude, and keeps the later
    // columns in place.
    char position[64] = ",";
    if (HasPosition(map, j)) {
      LatLon where = UtmToLatLon(map.DetectorX[j], map.DetectorY[j]);
      std::snprintf(position, sizeof position, "%.6f,%.6f", where.Latitude, where.Longitude);
    }
    csv += std::to_string(j) + "," + CsvField(place.Name) + "," + position + "," +
           (status ? std::string(1, status) : "") + "," + MeaningOf(status) + "," + time + "," +
           (place.Route > 0 ? std::to_string(place.Route) : "") + "," + DirectionText(place) + "," +
           CsvField(place.Location) + "," + Postmile(place) + "\r\n";
  }
  return csv;
}

// Unlike the CSV, this leaves out detectors without a position and writes missing values as null.
std::string StatesGeoJson(const MapState& map, const std::vector<DetectorPlace>& places, const FetchNote& fetch) {
  std::string json = "{\"type\":\"FeatureCollection\",\"features\":[";
  const std::string time = fetch.HaveData ? JsonText(IsoTime(fetch)) : "null";
  bool first = true;
  for (int j = 1; j <= CountOf(map); ++j) {
    if (!HasPosition(map, j)) continue;  // a feature is a place
    const DetectorPlace& place = PlaceAt(places, j);
    char status = ClassOf(map, j);
    LatLon where = UtmToLatLon(map.DetectorX[j], map.DetectorY[j]);
    char point[96];
    // GeoJSON puts longitude before latitude, the reverse of the CSV's columns.
    std::snprintf(point, sizeof point, "[%.6f,%.6f]", where.Longitude, where.Latitude);
    json += first ? "\n" : ",\n";
    first = false;
    // Class, route and postmile go in unquoted, as numbers.
    json += std::string("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":") + point +
            "},\"properties\":{\"line\":" + std::to_string(j) + ",\"station\":" + JsonText(place.Name) +
            ",\"route\":" + (place.Route > 0 ? std::to_string(place.Route) : "null") +
            ",\"direction\":" + (place.Direction ? JsonText(DirectionText(place)) : "null") +
            ",\"location\":" + (place.Location.empty() ? "null" : JsonText(place.Location)) +
            ",\"postmile\":" + (place.Postmile < 0 ? "null" : Postmile(place)) +
            ",\"class\":" + (status ? std::string(1, status) : "null") +
            ",\"meaning\":" + JsonText(MeaningOf(status)) + ",\"time\":" + time + "}}";
  }
  return json + "\n]}\n";
}

}  // namespace freeway
