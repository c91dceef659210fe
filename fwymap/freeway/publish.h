// Publishing the area map for people away from the station: after each
// fetch, a directory holds the map's picture (map.png), every detector's
// state (states.csv) and a static page that shows both (index.html).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/screen.h"

namespace freeway {

struct MapState;

inline constexpr const char* kPublishedPicture = "map.png";
inline constexpr const char* kPublishedStates = "states.csv";
inline constexpr const char* kPublishedPage = "index.html";
constexpr int kPageReloadSeconds = 60;

// A label of "Fwylabel.txt": a cell of the region map's 80 x 30 grid.
struct MapLabel {
  int16_t Row = 0;
  float Column = 0;
  std::string Text;
};

// Characters 1 to 10 of a Sensor.utm line: the route in three digits, the
// direction N, S, E or W, and the station, its district as one hexadecimal
// digit and its five-digit number there. "005NC04198" is "5 North", station
// 1204198. Names without the route and direction give "other".
struct StationName {
  std::string Road = "other";
  long Number = 0;  // 0: the name gives none
};
StationName ReadStationName(std::string_view name);

// A run of neighbouring detectors of one road, each slower than 20 MPH or at
// a possible incident.
struct SlowSpot {
  std::string Road;
  int FirstDetector = 0;  // detector lines, from 1
  int LastDetector = 0;
  int Slow = 0;      // detectors below 20 MPH
  int Incident = 0;  // detectors at a possible incident
  std::string From;  // the place labels nearest the first and the last detector
  std::string To;
};

// How a fetch ended, as the area map saw it.
struct FetchNote {
  std::string ResultText;    // "OK", "BUSY", "No result" ...
  std::string DataTime;      // "mm-dd-yyyy hh:mm:ss" of the data; "" after a failure
  platform::LocalTime When;  // the PC clock when the fetch ended
  double SteadySeconds = 0;  // the same moment on the steady clock
};
// The note of a fetch that ended at `when` and left `result_line`, the first
// line of "Brevanor.msg". The line keeps the data's time of day without its
// half-day mark; an accepted reply is at most minutes from the PC clock, so
// the hour is the one of the 24 nearest `when`.
FetchNote NoteOfFetch(std::string_view result_line, const platform::LocalTime& when,
                      double steady_seconds);

struct PublishState {
  std::string Directory;  // "": nothing is published
  std::vector<std::string> StationNames;  // of detector J at J - 1
  std::vector<MapLabel> Labels;           // place names only
  // The last map published, which the page keeps after a failed fetch.
  bool HaveMap = false;
  FetchNote MapFetch;
  std::vector<SlowSpot> MapSlowSpots;
  platform::VideoMode MapMode = platform::VideoMode::kVga640x480;
  uint32_t MapSerial = 0;  // changes with every picture, so no browser shows an old one
};

// Reads the station names of "Sensor.utm" and the place labels of
// "Fwylabel.txt" for publishing into `directory`; "" or what is wrong (the
// page then does without what could not be read). The last map published
// stays while the station names are the same.
std::string StartPublishing(PublishState& state, const std::string& directory);

// After a plotted fetch: the picture of `frame`, the states and the page,
// each file replaced whole. "" or what went wrong.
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
std::vector<std::string> StationNamesOf(std::string_view sensor_file);
std::vector<MapLabel> PlaceLabelsOf(std::string_view label_file);
std::string StatesCsv(const MapState& map, const std::vector<std::string>& names,
                      const std::string& data_time);
std::vector<SlowSpot> FindSlowSpots(const MapState& map, const std::vector<std::string>& names,
                                    const std::vector<MapLabel>& labels);
// The page after fetch `last`; `stale` when the map is of an earlier one.
std::string PageHtml(const PublishState& state, const FetchNote& last, bool stale);

}  // namespace freeway
