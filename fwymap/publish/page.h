// The published page: the summary, the times with their zone and the data's
// age, the vector map with its legend, the slow stretches and the open data.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fwymap/publish/fetch_note.h"
#include "fwymap/publish/routes.h"
#include "fwymap/publish/slow_stretches.h"
#include "platform/pc/clock.h"
#include "platform/pc/screen.h"

namespace publish {

// The page and the files it links to.
inline constexpr const char* kPublishedPage = "index.html";
inline constexpr const char* kPublishedPicture = "map.png";
inline constexpr const char* kPublishedStates = "states.csv";
inline constexpr const char* kPublishedGeoJson = "states.geojson";
inline constexpr const char* kPublishedCsvTypes = "states.csvt";
// The map, a file of its own the browser keeps while it is the same.
inline constexpr const char* kPublishedSvg = "map.svg";
// What the open page takes every minute instead of itself.
inline constexpr const char* kPublishedNow = "now.json";
// Every slow stretch of the region, on a page of its own.
inline constexpr const char* kPublishedSlow = "slow.html";
constexpr int kPageReloadSeconds = 60;
// Data older than this, seen from the page, is marked as old.
constexpr int kOldDataMinutes = 15;

// How old data is, as the page says it: "less than a minute", "5 minutes",
// "3 hours 12 minutes" up to two days, then "4 days". The page's script
// says it the same way when the page is looked at.
std::string AgeText(double seconds);

// What the map shows, for those who cannot see it: its alternative text.
std::string VectorMapLabel(const SlowList& list);

// The last map published, which the page keeps after a failed fetch.
struct PublishedMap {
  bool Have = false;
  FetchNote Fetch;
  SlowList Slow;
  std::string Svg;
  std::vector<int> ClassCounts;  // detectors of each class 0 to 3, then without data
  bool Shapes = false;           // drawn in the shapes style
  platform::VideoMode Mode = platform::VideoMode::kVga640x480;
  uint32_t Serial = 0;  // changes with every picture, so no browser shows an old one
  std::vector<RouteSection> Sections;
  bool Pictures = false;  // today's time-space picture of each section beside the page
};

// The page after fetch `last`; `stale` when the map is of an earlier one.
std::string PageHtml(const PublishedMap& map, const FetchNote& last, bool stale);
// What the open page changes in place after fetch `last`: the status, the
// class of every detector line and each trip's minutes and slow stretches.
std::string NowJson(const PublishedMap& map, const FetchNote& last, bool stale);
// The region's slow stretches, every one, on a page of their own.
std::string SlowPageHtml(const PublishedMap& map);

}  // namespace publish
