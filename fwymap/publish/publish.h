// Publishing the area map for people away from the station: after each
// plotted fetch a directory holds the page (index.html) with its vector map
// and the slow stretches, the station's picture (map.png) and every
// detector's state as open data (states.csv, states.geojson). The map
// module calls it after a plot and after a failed fetch; nothing else.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/host/directory.h"
#include "platform/pc/screen.h"

namespace freeway {

struct MapState;

inline constexpr const char* kPublishedPicture = "map.png";
inline constexpr const char* kPublishedStates = "states.csv";
inline constexpr const char* kPublishedGeoJson = "states.geojson";
inline constexpr const char* kPublishedPage = "index.html";
// The region's place of each detector line (route, postmile, location name).
inline constexpr const char* kPlacesName = "Sensor.loc";
constexpr int kPageReloadSeconds = 60;
// Data older than this, seen from the page, is marked as old.
constexpr int kOldDataMinutes = 15;

// A label of "Fwylabel.txt": a cell of the region map's 80 x 30 grid.
struct MapLabel {
  int16_t Row = 0;
  float Column = 0;
  std::string Text;
};

// Text of the station's files, in the PC's code page 437, as UTF-8.
// Control characters become '?'.
std::string Cp437ToUtf8(std::string_view text);

// What the page knows of a detector line: its name in Sensor.utm and, where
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

// A run of detectors of one road, in their order along it, each below
// 20 MPH or at a possible incident; one detector without data between two
// such does not end it.
struct SlowStretch {
  std::string Road;
  int FirstDetector = 0;  // detector lines, from 1
  int LastDetector = 0;
  int Slow = 0;      // detectors below 20 MPH
  int Incident = 0;  // detectors at a possible incident
  double Miles = 0;  // from the postmiles, else along the positions
  std::string From;  // the places of the first and the last detector
  std::string To;
};
struct SlowList {
  std::vector<SlowStretch> Stretches;  // of two detectors or more, worst first
  // The one-detector spots, one entry per road, the road of most first.
  struct Spots {
    std::string Road;
    std::vector<SlowStretch> Each;
  };
  std::vector<Spots> Singles;
  double Miles = 0;  // of all stretches
};
SlowList FindSlowStretches(const MapState& map, const std::vector<DetectorPlace>& places);
// "14 slow stretches, 31 miles; the longest: I-10 West, Vermont to Alameda, 2.1 mi"
std::string SlowSummary(const SlowList& list);
// "I-10 West, Vermont to Alameda, 2.1 mi"
std::string StretchTitle(const SlowStretch& stretch);

// How a fetch ended, as the area map saw it.
struct FetchNote {
  std::string ResultText;    // "OK", "BUSY", "No result" ...
  std::string DataTime;      // "mm-dd-yyyy hh:mm:ss" of the data; "" when it has none
  platform::LocalTime When;  // the PC clock when the fetch ended
  double SteadySeconds = 0;  // the same moment on the steady clock
  bool HaveData = false;     // the data's time read as a time (and its date as a date)
  platform::LocalTime Data;  // that time
};
// The note of a fetch that ended at `when` and left `result_line`, the first
// line of "Brevanor.msg". The line keeps the data's time of day without its
// half-day mark; an accepted reply is at most minutes from the PC clock, so
// the hour is the one of the 24 nearest `when`. The data centre's date is
// taken only when it reads as a date; otherwise the day is the one nearest
// `when`.
FetchNote NoteOfFetch(std::string_view result_line, const platform::LocalTime& when,
                      double steady_seconds);

// A time for the page: "12-22-2026 17:30:00 PST", and its machine form
// "2026-12-22T17:30:00-08:00" ("" when the zone cannot be told).
struct PageTime {
  std::string Text;
  std::string Machine;
};
PageTime PageTimeOf(const platform::LocalTime& when);

struct PublishState {
  std::string Directory;  // "": nothing is published
  platform::HeldDirectory Held;  // opened once, at the start
  std::vector<DetectorPlace> Places;  // of detector J at J - 1
  std::vector<MapLabel> Labels;       // place names only
  struct Line {
    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  };
  std::vector<Line> Lines;  // the freeway centre lines of Fwy.utm
  // The last map published, which the page keeps after a failed fetch.
  bool HaveMap = false;
  FetchNote MapFetch;
  SlowList MapSlow;
  std::string MapSvg;
  std::vector<int> ClassCounts;  // detectors of each class 0 to 3, then without data
  bool MapShapes = false;  // drawn in the shapes style
  platform::VideoMode MapMode = platform::VideoMode::kVga640x480;
  uint32_t MapSerial = 0;  // changes with every picture, so no browser shows an old one
};

// Opens `directory` (once: a link put in its place later is not followed)
// and reads the detectors of "Sensor.utm" with "Sensor.loc", the place
// labels of "Fwylabel.txt" and the lines of "Fwy.utm"; "" or what is wrong
// (the page then does without what could not be read; without the
// directory nothing is published). The last map stays while the detectors
// are the same.
std::string StartPublishing(PublishState& state, const std::string& directory);

// After a plotted fetch: the picture of `frame` (the map as plotted, without
// the station's prompts), the open data and the page, written together and
// then renamed into place. "" or what went wrong.
std::string PublishMap(PublishState& state, const platform::ScreenState& frame,
                       const MapState& map, const FetchNote& fetch);
// After a failed fetch: the page with the new result; the picture and the
// list of the last good fetch stay, marked with their age.
std::string PublishFailure(PublishState& state, const FetchNote& fetch);

// The parts, for tests.
struct LatLon {
  double Latitude = 0;
  double Longitude = 0;
};
// A position of UTM zone 11 north (WGS 84) in degrees.
LatLon UtmToLatLon(double easting, double northing);
std::vector<MapLabel> PlaceLabelsOf(std::string_view label_file);
// A text field as a spreadsheet takes it as text: one that starts with
// = + - @, a tab or a CR gets a leading apostrophe.
std::string NeutralText(std::string_view text);
std::string StatesCsv(const MapState& map, const std::vector<DetectorPlace>& places, const FetchNote& fetch);
std::string StatesGeoJson(const MapState& map, const std::vector<DetectorPlace>& places, const FetchNote& fetch);
// The vector map: coast, freeway lines and every detector on the map.
std::string VectorMapSvg(const MapState& map, const PublishState& state, const std::string& label);
// The page after fetch `last`; `stale` when the map is of an earlier one.
std::string PageHtml(const PublishState& state, const FetchNote& last, bool stale);

}  // namespace freeway
