#include "fwymap/publish/open_data.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "fwymap/publish/text.h"
#include "fwymap/region/detectors.h"

namespace publish {

using freeway::DetectorClass;
using freeway::DetectorPlace;
using freeway::DetectorView;
using freeway::MapState;

namespace {

// The apostrophe goes in before the quoting, so that it lands inside the quotes: =a,b becomes
// "'=a,b". A quote within a quoted field is doubled, and a field without a comma, quote or line
// break stays bare.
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

std::string JsonText(std::string_view text) { return JsonQuoted(NeutralText(text)); }

// The class as a number, "" without data.
std::string ClassText(DetectorClass k) {
  return k == DetectorClass::kNoData ? "" : std::to_string(static_cast<int>(k));
}

// A negative postmile stands for none; 0 is a real one and gives "0.000".
std::string Postmile(const DetectorPlace& place) {
  if (place.Postmile < 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", place.Postmile);
  return text;
}

std::string DirectionText(const DetectorPlace& place) {
  return place.Direction == 0 ? "" : std::string(1, place.Direction);
}

// The data's time with its zone, or the station's text of it.
std::string IsoTime(const FetchNote& fetch) {
  if (!fetch.HaveData) return "";
  return PageTimeOf(fetch.Data).Machine;
}

}  // namespace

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
  constexpr double n = f / (2 - f);
  constexpr double A = a / (1 + n) * (1 + n * n / 4 + n * n * n * n / 64);
  constexpr double beta[3] = {n / 2 - 2 * n * n / 3 + 37 * n * n * n / 96,
                              n * n / 48 + n * n * n / 15, 17 * n * n * n / 480};
  constexpr double delta[3] = {2 * n - 2 * n * n / 3 - 2 * n * n * n, 7 * n * n / 3 - 8 * n * n * n / 5,
                               56 * n * n * n / 15};
  // Both are lengths divided by the scaled radius, so they are angles in radians. An easting of
  // 500000 gives eta 0, and with it a longitude of exactly -117.
  const double xi = northing / (k0 * A);
  const double eta = (easting - kFalseEasting) / (k0 * A);
  double xi1 = xi, eta1 = eta;
  for (int j = 1; j <= 3; ++j) {
    // The sines and cosines take the unchanged xi and eta, not the running xi1 and eta1; feeding
    // the corrected values back in would give another series.
    xi1 -= beta[j - 1] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
    eta1 -= beta[j - 1] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
  }
  // This is the conformal latitude; the delta terms below turn it into the geodetic one.
  const double chi = std::asin(std::sin(xi1) / std::cosh(eta1));
  double phi = chi;
  for (int j = 1; j <= 3; ++j) phi += delta[j - 1] * std::sin(2 * j * chi);
  const double lambda = std::atan2(std::sinh(eta1), std::cos(xi1));
  return {phi * 180 / kPi, kCentralMeridian + lambda * 180 / kPi};
}

std::string StatesCsv(const MapState& map, const std::vector<DetectorPlace>& places, const FetchNote& fetch) {
  std::string csv = "line,station,latitude,longitude,class,meaning,time,route,direction,location,postmile\r\n";
  const std::string time = IsoTime(fetch);
  for (int j = 1; j <= freeway::DetectorCount(map); ++j) {
    const DetectorView d = freeway::DetectorAt(map, places, j);
    const DetectorPlace& place = *d.Place;
    // The lone comma stands for two empty columns, so a row without a position still has all
    // eleven fields.
    char position[64] = ",";
    if (d.HasPosition) {
      LatLon where = UtmToLatLon(d.X, d.Y);
      std::snprintf(position, sizeof position, "%.6f,%.6f", where.Latitude, where.Longitude);
    }
    csv += std::to_string(j) + "," + CsvField(place.Name) + "," + position + "," +
           ClassText(d.Class) + "," + freeway::ClassMeaning(d.Class) + "," + time + "," +
           (place.Route > 0 ? std::to_string(place.Route) : "") + "," + DirectionText(place) + "," +
           CsvField(place.Location) + "," + Postmile(place) + "\r\n";
  }
  return csv;
}

std::string StatesGeoJson(const MapState& map, const std::vector<DetectorPlace>& places, const FetchNote& fetch) {
  std::string json = "{\"type\":\"FeatureCollection\",\"features\":[";
  // The time is quoted once here, or is a bare null, and goes into each feature as it stands. It
  // is an empty string when the data has a time but its zone cannot be told.
  const std::string time = fetch.HaveData ? JsonText(IsoTime(fetch)) : "null";
  bool first = true;
  for (int j = 1; j <= freeway::DetectorCount(map); ++j) {
    const DetectorView d = freeway::DetectorAt(map, places, j);
    if (!d.HasPosition) continue;  // a feature is a place
    const DetectorPlace& place = *d.Place;
    LatLon where = UtmToLatLon(d.X, d.Y);
    char point[96];
    // GeoJSON wants the longitude first, the reverse of the CSV's columns.
    std::snprintf(point, sizeof point, "[%.6f,%.6f]", where.Longitude, where.Latitude);
    // The comma goes before each feature but the first written, since j = 1 may itself have been
    // skipped.
    json += first ? "\n" : ",\n";
    first = false;
    json += std::string("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":") + point +
            "},\"properties\":{\"line\":" + std::to_string(j) + ",\"station\":" + JsonText(place.Name) +
            ",\"route\":" + (place.Route > 0 ? std::to_string(place.Route) : "null") +
            ",\"direction\":" + (place.Direction ? JsonText(DirectionText(place)) : "null") +
            ",\"location\":" + (place.Location.empty() ? "null" : JsonText(place.Location)) +
            ",\"postmile\":" + (place.Postmile < 0 ? "null" : Postmile(place)) +
            ",\"class\":" + (d.Class == DetectorClass::kNoData ? "null" : ClassText(d.Class)) +
            ",\"meaning\":" + JsonText(freeway::ClassMeaning(d.Class)) + ",\"time\":" + time + "}}";
  }
  return json + "\n]}\n";
}

}  // namespace publish
