// The published map: picture, states and page, each file replaced whole.
#include "fwymap/freeway/publish.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <optional>

#include "fwymap/freeway/freeway_lines.h"
#include "fwymap/freeway/station_file.h"
#include "platform/files.h"
#include "platform/png.h"
#include "shared/decimal.h"
#include "shared/lines.h"
#include "shared/list_input.h"

namespace freeway {

namespace {

using shared::TrimBlanks;

// Publishes the map as a picture, a CSV of detector states and an HTML page in one directory.
// StartPublishing loads station names and place labels into the PublishState; after that
// PublishMap writes all three files for a fetch that brought data, and PublishFailure rewrites the
// page alone around the last map. The page is built from what PublishMap left in the state, so the
// state is updated after the picture and CSV are written and before the page. An empty directory
// turns publishing off.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Each character is replaced in a single pass, so the ampersands of the entities written here are
// not escaped again.
std::string HtmlText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Text with a comma, a quote or a line break is wrapped in quotes and its own quotes are doubled,
// so a,"b" becomes "a,""b""". Other text passes unchanged.
std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The status character of detector J, or 0 when the text has none for it.
char StatusOf(const MapState& map, int j) {
  return j >= 1 && static_cast<size_t>(j) <= map.StatusText.size() ? map.StatusText[j - 1] : 0;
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

// Points on the border count as inside. The test uses the whole area's extent, not the current map
// window, so a zoom does not change the outcome.
bool OnTheMap(const MapState& map, int j) {
  const WorldWindow& area = map.AreaExtent;
  return map.DetectorX[j] >= area.XMin && map.DetectorX[j] <= area.XMax &&
         map.DetectorY[j] >= area.YMin && map.DetectorY[j] <= area.YMax;
}

// A detector without a position in Sensor.utm is stored at 0, 0.
bool HasPosition(const MapState& map, int j) { return map.DetectorX[j] != 0 || map.DetectorY[j] != 0; }

// Held to 0 to kDetectorCapacity, so that loops from 1 to this count stay within the position
// arrays.
int DetectorCountOf(const MapState& map) {
  int count = static_cast<int>(map.DetectorCount);
  return count < 0 ? 0 : count > kDetectorCapacity ? kDetectorCapacity : count;
}

// Returns a reference, so the fallback is a static string that outlives the call. Detector j has
// its name at index j - 1.
const std::string& NameOf(const std::vector<std::string>& names, int j) {
  static const std::string none;
  return j >= 1 && static_cast<size_t>(j) <= names.size() ? names[j - 1] : none;
}

// The middle of a label's text on the region map, in world units.
struct LabelPoint {
  double x = 0, y = 0;
  // Points into the label list given to LabelPoints, which must stay alive and unchanged while the
  // points are used.
  const std::string* text = nullptr;
};

std::vector<LabelPoint> LabelPoints(const std::vector<MapLabel>& labels, const WorldWindow& area) {
  std::vector<LabelPoint> points;
  const double width = area.XMax - area.XMin;
  const double height = area.YMax - area.YMin;
  for (const MapLabel& label : labels) {
    // Cell c of 80 spans (c - 1) / 80 to c / 80 of the width; rows count from the top.
    double column = label.Column - 1 + label.Text.size() / 2.0;
    points.push_back({area.XMin + width * column / 80, area.YMax - height * (label.Row - 0.5) / 30,
                      &label.Text});
  }
  return points;
}

// Squared distances order the points as true distances would, so no root is taken. The first label
// wins a tie, and an empty list gives an empty name.
std::string NearestLabel(const std::vector<LabelPoint>& points, double x, double y) {
  const std::string* best = nullptr;
  double best_distance = std::numeric_limits<double>::infinity();
  for (const LabelPoint& point : points) {
    double distance = (point.x - x) * (point.x - x) + (point.y - y) * (point.y - y);
    if (distance < best_distance) {
      best_distance = distance;
      best = point.text;
    }
  }
  return best == nullptr ? "" : *best;
}

std::string PathIn(const std::string& directory, const char* name) {
  // back() needs a directory that is not empty; Replace returns before calling this when it is.
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// An empty result means either that the file was replaced or that publishing is off; callers treat
// both as no problem.
std::string Replace(const std::string& directory, const char* name, std::string_view bytes) {
  if (directory.empty()) return "";  // publishing is off
  std::string path = PathIn(directory, name);
  int error = platform::ReplaceFile(path, path + ".new", bytes);
  return error == 0 ? "" : "Publishing " + path + ": " + platform::ErrorText(error);
}

std::string Count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Whole minutes, cut off: 7,500 seconds are 125 minutes, shown as 2 hours 5 minutes, and 7,200 are
// just 2 hours. A negative age reads as less than a minute.
std::string AgeText(double seconds) {
  int minutes = seconds > 0 ? static_cast<int>(seconds / 60) : 0;
  if (minutes < 1) return "less than a minute";
  if (minutes < 60) return Count(minutes, "minute", "minutes");
  std::string text = Count(minutes / 60, "hour", "hours");
  if (minutes % 60 != 0) text += " " + Count(minutes % 60, "minute", "minutes");
  return text;
}

std::string ClockText(const platform::LocalTime& when) {
  return platform::DateText(when) + " " + platform::TimeText(when);
}

std::string SpotHtml(const SlowSpot& spot, const std::vector<std::string>& names) {
  std::string place = spot.From == spot.To ? "near " + spot.From : spot.From + " to " + spot.To;
  // Without labels both ends are empty, and the line above would have left a bare "near ".
  if (spot.From.empty() && spot.To.empty()) place = "";
  std::string what;
  if (spot.Slow > 0) what = Count(spot.Slow, "detector", "detectors") + " below 20 MPH";
  if (spot.Incident > 0) {
    if (!what.empty()) what += ", ";
    what += Count(spot.Incident, "possible incident", "possible incidents");
  }
  // The stations at the ends by their numbers, or by their names where these have none.
  const std::string& first_name = NameOf(names, spot.FirstDetector);
  const std::string& last_name = NameOf(names, spot.LastDetector);
  // A number of 0 stands for a name without one. A range uses numbers only when both ends have
  // them, so a number is never paired with a name.
  long first = ReadStationName(first_name).Number, last = ReadStationName(last_name).Number;
  std::string stations;
  if (spot.LastDetector == spot.FirstDetector)
    stations = first != 0 ? "station " + std::to_string(first) : first_name;
  else if (first != 0 && last != 0)
    stations = "stations " + std::to_string(first) + " to " + std::to_string(last);
  else
    stations = first_name + " to " + last_name;
  std::string html = "<li>";
  if (!place.empty()) html += "<b>" + HtmlText(place) + "</b>: ";
  html += HtmlText(what);
  if (!stations.empty()) html += " (" + HtmlText(stations) + ")";
  return html + "</li>\n";
}

std::string SlowSpotsHtml(const std::vector<SlowSpot>& spots, const std::vector<std::string>& names) {
  if (spots.empty()) return "<p>None: no detector below 20 MPH, no possible incident.</p>\n";
  std::string html;
  for (size_t i = 0; i < spots.size(); ++i) {
    // A new heading starts wherever the road differs from the spot before, so the spots of a road
    // must be adjacent, as FindSlowSpots delivers them.
    if (i == 0 || spots[i].Road != spots[i - 1].Road) {
      if (i != 0) html += "</ul>\n";
      html += "<h3>" + HtmlText(spots[i].Road) + "</h3>\n<ul>\n";
    }
    html += SpotHtml(spots[i], names);
  }
  return html + "</ul>\n";
}

}  // namespace

LatLon UtmToLatLon(double easting, double northing) {
  // The inverse of the transverse Mercator projection by Krueger's series in
  // the third flattening, to its third order: within a millimetre over the zone.
  constexpr double kPi = 3.14159265358979323846;
  constexpr double a = 6378137.0;
  constexpr double f = 1 / 298.257223563;
  constexpr double k0 = 0.9996;
  constexpr double kFalseEasting = 500000;
  // Fixes the conversion to one zone: eastings from another zone would come out at the wrong
  // longitude. West is negative.
  constexpr double kCentralMeridian = -117.0;  // zone 11
  constexpr double n = f / (2 - f);
  constexpr double A = a / (1 + n) * (1 + n * n / 4 + n * n * n * n / 64);
  constexpr double beta[3] = {n / 2 - 2 * n * n / 3 + 37 * n * n * n / 96,
                              n * n / 48 + n * n * n / 15, 17 * n * n * n / 480};
  constexpr double delta[3] = {2 * n - 2 * n * n / 3 - 2 * n * n * n, 7 * n * n / 3 - 8 * n * n * n / 5,
                               56 * n * n * n / 15};
  // No false northing is taken off, so northings are measured from the equator northwards.
  const double xi = northing / (k0 * A);
  const double eta = (easting - kFalseEasting) / (k0 * A);
  double xi1 = xi, eta1 = eta;
  for (int j = 1; j <= 3; ++j) {
    // The corrections are computed from the uncorrected xi and eta; feeding xi1 or eta1 back into
    // the sums would change the result.
    xi1 -= beta[j - 1] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
    eta1 -= beta[j - 1] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
  }
  // This is the conformal latitude; the delta series below turns it into the geodetic latitude
  // that is returned.
  const double chi = std::asin(std::sin(xi1) / std::cosh(eta1));
  double phi = chi;
  for (int j = 1; j <= 3; ++j) phi += delta[j - 1] * std::sin(2 * j * chi);
  // The angle from the central meridian. An easting of 500,000 makes eta1 zero, so the longitude
  // is exactly -117.
  const double lambda = std::atan2(std::sinh(eta1), std::cos(xi1));
  return {phi * 180 / kPi, kCentralMeridian + lambda * 180 / kPi};
}

// Splits a name into three route digits, a direction letter and a six-character code: 005NC12345
// gives the road "5 North" and the number 1212345, as C is the twelfth district character. A name
// that fails the route or direction test returns a default StationName; a bad code loses only the
// number, since the road is already set.
StationName ReadStationName(std::string_view name) {
  static const char* const kDirections[] = {"North", "South", "East", "West"};
  static constexpr std::string_view kLetters = "NSEW";
  static constexpr std::string_view kDistricts = "123456789ABCDEF";
  StationName station;
  if (name.size() < 4 || !IsDigit(name[0]) || !IsDigit(name[1]) || !IsDigit(name[2])) return station;
  size_t direction = kLetters.find(name[3]);
  if (direction == std::string_view::npos) return station;
  std::string_view route = name.substr(0, 3);
  while (route.size() > 1 && route[0] == '0') route.remove_prefix(1);
  station.Road = std::string(route) + " " + kDirections[direction];
  std::string_view code = name.substr(4);
  size_t district = code.empty() ? std::string_view::npos : kDistricts.find(code[0]);
  bool digits = code.size() == 6;
  // Starts at 1 because the first character is the district and may be a letter. Checking the
  // other five here means std::stol below gets nothing but digits.
  for (size_t i = 1; digits && i < code.size(); ++i) digits = IsDigit(code[i]);
  if (district != std::string_view::npos && digits)
    station.Number = static_cast<long>(district + 1) * 100000 + std::stol(std::string(code.substr(1)));
  return station;
}

FetchNote NoteOfFetch(std::string_view result_line, const platform::LocalTime& when,
                      double steady_seconds) {
  FetchNote note;
  note.When = when;
  note.SteadySeconds = steady_seconds;
  // Columns 21 to 32 are twelve characters, just enough for "Data Expired", one of the two
  // beginnings tested below.
  note.ResultText = std::string(TrimBlanks(shared::Columns(result_line, 21, 32)));
  // The message's own time and date lead the line of an accepted reply.
  if (note.ResultText.rfind("OK", 0) != 0 && note.ResultText.rfind("Data Expired", 0) != 0) return note;
  std::string_view time = shared::Columns(result_line, 1, 8);
  std::string_view date = TrimBlanks(shared::Columns(result_line, 10, 19));
  bool digits = time.size() == 8;
  // The length test in digits comes first and stops the indexing of a field that is too short.
  // Positions 2 and 5, the separators, are not examined.
  for (size_t i : {0, 1, 3, 4, 6, 7}) digits = digits && IsDigit(time[i]);
  if (!digits) {
    // A time that cannot be read as digits is passed on as it stands, together with the date.
    note.DataTime = std::string(TrimBlanks(shared::Columns(result_line, 1, 19)));
    return note;
  }
  int hour = (time[0] - '0') * 10 + (time[1] - '0');
  int minute = (time[3] - '0') * 10 + (time[4] - '0');
  int second = (time[6] - '0') * 10 + (time[7] - '0');
  // An hour up to 12 may belong to either half of the day, so the half nearer to the fetch time is
  // taken: 02:10:00 fetched at 14:12:00 is 2 minutes away as 14:10 and almost 12 hours away as
  // 02:10. Hours from 13 up are kept.
  if (hour <= 12) {
    const int day = 24 * 3600;
    const int now = (when.hour * 60 + when.minute) * 60 + when.second;
    auto apart = [&](int h) {
      // Distance is measured round the clock, so 23:59 and 00:01 are 2 minutes apart, not almost a
      // day.
      int d = std::abs((h * 60 + minute) * 60 + second - now) % day;
      return std::min(d, day - d);
    };
    // 12 becomes 0 first, so that the two candidates are midnight and noon; without it, adding 12
    // would give hour 24.
    hour %= 12;
    if (apart(hour + 12) < apart(hour)) hour += 12;
  }
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", hour, minute, second);
  note.DataTime = std::string(date) + " " + stamp;
  return note;
}

std::vector<std::string> StationNamesOf(std::string_view sensor_file) {
  // The detector table's own reading: one line a detector up to "END".
  std::vector<std::string> names;
  shared::LineReader lines(sensor_file);
  while (!lines.AtEnd() && names.size() < static_cast<size_t>(kDetectorCapacity)) {
    std::string_view line = *lines.Next();
    if (line.compare(0, 3, "END") == 0) break;
    // A blank name is stored too, because NameOf finds a name by its place in the list.
    names.emplace_back(TrimBlanks(shared::Columns(line, 1, 10)));
  }
  return names;
}

std::vector<MapLabel> PlaceLabelsOf(std::string_view label_file) {
  std::vector<MapLabel> labels;
  shared::ListReader list(label_file);
  MapLabel label;
  while (!list.AtEnd() && ReadLabelRecord(list, label)) {
    // Freeway numbers name no place.
    bool place = false;
    // One letter anywhere makes a label a place; a label such as 405 is left out.
    for (char c : label.Text) place = place || IsLetter(c);
    // Moving the label out is harmless to the loop, as ReadLabelRecord assigns its row, column and
    // text again before they are used.
    if (place) labels.push_back(std::move(label));
  }
  return labels;
}

std::string StatesCsv(const MapState& map, const std::vector<std::string>& names,
                      const std::string& data_time) {
  std::string csv = "line,station,latitude,longitude,class,meaning,time\r\n";
  const std::string time = CsvField(data_time);
  for (int j = 1; j <= DetectorCountOf(map); ++j) {
    char status = StatusOf(map, j);
    bool known = status >= '0' && status <= '3';
    // The lone comma keeps latitude and longitude as two empty fields, so a detector without a
    // position still gives a row of seven fields.
    char position[64] = ",";
    if (HasPosition(map, j)) {
      LatLon where = UtmToLatLon(map.DetectorX[j], map.DetectorY[j]);
      std::snprintf(position, sizeof position, "%.6f,%.6f", where.Latitude, where.Longitude);
    }
    // Codes outside 0 to 3, and detectors beyond the end of the status text, get an empty class
    // and the meaning "no data".
    csv += std::to_string(j) + "," + CsvField(NameOf(names, j)) + "," + position + "," +
           (known ? std::string(1, status) : "") + "," + MeaningOf(known ? status : 0) + "," + time +
           "\r\n";
  }
  return csv;
}

// Groups the detectors by road and turns each unbroken run of status 2 or 3 within a road into one
// spot. Neighbours are neighbours in the road's own list, so detectors of another road between
// them in the file do not break a run. States 2, 3, 0, 2 on one road give two spots: one slow and
// one incident, then one slow.
std::vector<SlowSpot> FindSlowSpots(const MapState& map, const std::vector<std::string>& names,
                                    const std::vector<MapLabel>& labels) {
  // The detectors of each road in file order, roads in the order they first
  // appear and "other" last.
  struct Road {
    std::string name;
    std::vector<int> detectors;
  };
  std::vector<Road> roads;
  for (int j = 1; j <= DetectorCountOf(map); ++j) {
    std::string road = ReadStationName(NameOf(names, j)).Road;
    size_t r = 0;
    while (r < roads.size() && roads[r].name != road) ++r;
    if (r == roads.size()) roads.push_back({road, {}});
    roads[r].detectors.push_back(j);
  }
  for (size_t r = 0; r < roads.size(); ++r) {
    if (roads[r].name == "other") {
      // Appended before the old entry is erased, so index r still names the emptied original; the
      // other roads keep their order.
      roads.push_back(std::move(roads[r]));
      roads.erase(roads.begin() + static_cast<std::ptrdiff_t>(r));
      break;
    }
  }
  const std::vector<LabelPoint> points = LabelPoints(labels, map.AreaExtent);
  std::vector<SlowSpot> spots;
  for (const Road& road : roads) {
    std::optional<SlowSpot> run;
    // Does nothing without an open run, so it can be called for every detector that is not slow.
    // The place names are looked up here because the last detector is not known earlier.
    auto end_run = [&] {
      if (!run) return;
      run->From = NearestLabel(points, map.DetectorX[run->FirstDetector], map.DetectorY[run->FirstDetector]);
      run->To = NearestLabel(points, map.DetectorX[run->LastDetector], map.DetectorY[run->LastDetector]);
      spots.push_back(std::move(*run));
      run.reset();
    };
    for (int j : road.detectors) {
      char status = StatusOf(map, j);
      // A detector the map does not show ends a run, as one with other traffic does.
      if ((status != '2' && status != '3') || !HasPosition(map, j) || !OnTheMap(map, j)) {
        end_run();
        continue;
      }
      if (!run) {
        run = SlowSpot{};
        run->Road = road.name;
        run->FirstDetector = j;
      }
      run->LastDetector = j;
      (status == '2' ? run->Slow : run->Incident) += 1;
    }
    // Stores a run that reaches the road's last detector, which no later detector would end.
    end_run();
  }
  return spots;
}

std::string PageHtml(const PublishState& state, const FetchNote& last, bool stale) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"refresh\" content=\"" + std::to_string(kPageReloadSeconds) + "\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Freeway status</title>\n"
      // No icon, or a browser asks the server's root for one.
      "<link rel=\"icon\" href=\"data:,\">\n"
      "<style>\nbody { font-family: sans-serif; margin: 1em; max-width: 60em; }\n"
      "img { max-width: 100%; height: auto; image-rendering: pixelated; }\n"
      ".old { color: #a00; font-weight: bold; }\n</style>\n</head>\n<body>\n"
      "<h1>Freeway status</h1>\n";
  // `last` is the newest fetch, whether it brought data or not; the map's own time below comes
  // from state.MapFetch, which may be older.
  html += "<p id=\"result\">Last fetch: " + HtmlText(last.ResultText) + " at " +
          HtmlText(ClockText(last.When)) + "</p>\n";
  if (!state.HaveMap) {
    html += "<p id=\"time\">No map yet: no fetch has brought data since the station started.</p>\n";
  } else {
    const FetchNote& map = state.MapFetch;
    html += std::string("<p id=\"time\"") + (stale ? " class=\"old\"" : "") + ">Data of " +
            HtmlText(map.DataTime) + ", fetched at " + HtmlText(ClockText(map.When));
    // The age is a difference of steady-clock readings, so setting the station's clock does not
    // distort it.
    if (stale) html += ": " + AgeText(last.SteadySeconds - map.SteadySeconds) + " old";
    html += "</p>\n";
    platform::ModeGeometry geometry = platform::GeometryOf(state.MapMode);
    // The picture keeps its file name, so the serial in the query changes the address with each
    // map and keeps a browser from showing its cached copy.
    html += "<p><img id=\"map\" src=\"" + std::string(kPublishedPicture) + "?" +
            std::to_string(state.MapSerial) + "\" width=\"" + std::to_string(geometry.width) +
            "\" height=\"" + std::to_string(geometry.height) +
            "\" alt=\"The area map, every detector in the colour of its speed class\"></p>\n";
    html += "<section id=\"slow-spots\">\n<h2>Slow spots</h2>\n" +
            SlowSpotsHtml(state.MapSlowSpots, state.StationNames) + "</section>\n";
    html += "<p><a href=\"" + std::string(kPublishedStates) + "\">Every detector's state (CSV)</a></p>\n";
  }
  html += "<p>The page reloads itself every minute.</p>\n</body>\n</html>\n";
  return html;
}

// A file that cannot be read does not stop publishing: its list is left empty. If both fail, the
// problem with Sensor.utm is the one returned.
std::string StartPublishing(PublishState& state, const std::string& directory) {
  state.Directory = directory;
  std::string problem, message;
  std::optional<std::string> sensors = ReadStationFile("Sensor.utm", kDetectorFileBytes, problem);
  std::vector<std::string> names = sensors ? StationNamesOf(*sensors) : std::vector<std::string>{};
  // The last map's slow spots name their stations by these.
  if (names != state.StationNames) state.HaveMap = false;
  // Moved only after the comparison above, which needs both the old and the new list.
  state.StationNames = std::move(names);
  std::optional<std::string> labels = ReadStationFile("Fwylabel.txt", kLabelFileBytes, message);
  state.Labels = labels ? PlaceLabelsOf(*labels) : std::vector<MapLabel>{};
  if (problem.empty()) problem = message;
  return problem;
}

std::string PublishMap(PublishState& state, const platform::ScreenState& frame,
                       const MapState& map, const FetchNote& fetch) {
  if (state.Directory.empty()) return "";
  std::string picture, error;
  if (!platform::EncodeFramePng(frame, picture, &error)) return "Publishing the map: " + error;
  // The picture and the states first: the page never names a picture older than itself.
  std::string problem = Replace(state.Directory, kPublishedPicture, picture);
  if (problem.empty())
    problem = Replace(state.Directory, kPublishedStates, StatesCsv(map, state.StationNames, fetch.DataTime));
  if (!problem.empty()) return problem;
  // Reached only once the picture and the states are in place; after an earlier failure the state,
  // and the page already published, still describe the previous map.
  state.HaveMap = true;
  state.MapFetch = fetch;
  state.MapSlowSpots = FindSlowSpots(map, state.StationNames, state.Labels);
  state.MapMode = frame.mode;
  // Raised before the page is built, because PageHtml writes this number into the picture's
  // address.
  ++state.MapSerial;
  return Replace(state.Directory, kPublishedPage, PageHtml(state, fetch, false));
}

// Leaves the state untouched and marks the last map as stale, so the page shows its age, or says
// that there is no map yet if none was published.
std::string PublishFailure(PublishState& state, const FetchNote& fetch) {
  return Replace(state.Directory, kPublishedPage, PageHtml(state, fetch, true));
}

}  // namespace freeway
