// What the history is asked: the detector system's files brought in, the
// kept fetches written out as CSV, the usual class at a time of day, and the
// time-space picture of a freeway's day. The region comes in as plain
// places, read by the caller from Sensor.utm and Sensor.loc.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fwymap/history/history.h"

namespace history {

// A detector line of Sensor.utm with what Sensor.loc says of it.
struct Place {
  int Line = 0;            // from 1
  std::string Station;     // the detector system's number; "": none
  int Route = 0;           // 0: none known
  char Direction = 0;      // 'N', 'S', 'E', 'W'; 0: none known
  double Postmile = -1;    // below 0: none
  std::string Location;    // "VERMONT"
  std::string Road;        // the route as drivers know it: "I-405"
  bool HasPosition = false;
  double Easting = 0, Northing = 0;  // UTM zone 11 north, metres
};

// The detector lines of one route and direction that have a postmile, in
// their order of travel.
std::vector<const Place*> PlacesOf(const std::vector<Place>& places, int route, char direction);

// The detector system's 5-minute file at `path` as one fetch an interval:
// each station's class from its speed alone, and the share of it observed
// (nothing observed: filled in by the system). The times are Los Angeles
// local time as written, kept with their offset.
struct ImportCount {
  size_t Lines = 0, Malformed = 0, OtherLanes = 0, Matched = 0;
};
std::optional<std::string> ReadPemsFetches(const std::string& path, const std::vector<Place>& places,
                                           std::vector<Fetch>& fetches, ImportCount& count);

// Every kept fetch (of `day` only, unless empty) by time.
std::string ForEachFetch(const HistoryState& state, const std::string& day,
                         const std::function<void(const KeptFetch&)>& each);
// "time,line,station,route,direction,postmile,class,observed" rows of one
// fetch, for the places given (all, or one route and direction).
std::string CsvRows(const KeptFetch& fetch, const std::vector<const Place*>& places);
inline constexpr const char* kCsvHeader = "time,line,station,route,direction,postmile,class,observed\n";

// The usual class of each place at `second_of_day` on days of the kind of
// `day` (Monday to Friday, or the weekend) in the eight weeks before it:
// the median of the kept classes, and how many days it rests on.
struct Usual {
  char Today = '-';   // the class on `day` itself at that time
  char Class = '-';   // the median; '-' with fewer than kUsualLeastDays
  int Days = 0;
};
constexpr int kUsualLeastDays = 3;
std::string UsualAt(const HistoryState& state, const std::vector<const Place*>& places, const std::string& day,
                    int second_of_day, std::vector<Usual>& usual, int& days_found);

// The time-space picture of a route and direction on a day: the time of
// day across, the postmile up the side in the direction of travel, each
// value in its class's colour (filled-in values paler), the interchanges
// with other routes named on the side and the hours along the bottom.
struct PictureStyle {
  std::array<uint32_t, 4> Colours{};  // 0xRRGGBB of the classes 0 to 3
  std::string Title;                  // "I-5 North, Tuesday 2025-10-07"
};
struct Picture {
  int Width = 0, Height = 0;
  struct Box {
    int X = 0, Y = 0, W = 0, H = 0;
    uint32_t Colour = 0;
  };
  struct Label {
    int X = 0, Y = 0;  // the top left of its first character
    std::string Text;
    uint32_t Colour = 0;
  };
  std::vector<Box> Boxes;
  std::vector<Label> Labels;
};
Picture DayPicture(const std::vector<KeptFetch>& fetches, const std::vector<const Place*>& route,
                   const std::vector<Place>& all, const PictureStyle& style);
std::string PictureSvg(const Picture& picture);
// "" or what went wrong.
std::string PicturePng(const Picture& picture, std::string& bytes);

}  // namespace history
