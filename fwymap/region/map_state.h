// The region as the station holds it: one record for the whole run, read
// by the map's screens and by whoever publishes the map.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "fwymap/history/history.h"
#include "fwymap/region/station_options.h"

namespace freeway {

class Publication;

// Flags are 16-bit integers: -1 true, 0 false.
using Flag = int16_t;
constexpr Flag kTrue = -1;
constexpr Flag kFalse = 0;

// A world window in UTM metres.
struct WorldWindow {
  float XMin = 0;
  float XMax = 0;
  float YMin = 0;
  float YMax = 0;
};

constexpr int kCoastCapacity = 1000;     // points, that is 500 pieces
constexpr int kDetectorCapacity = 2000;

struct ZoomPoint {
  int16_t PixelX = 0;
  float PixelY = 0;
};

inline constexpr std::array<const char*, 8> WeekdayNames = {
    "", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};  // 1 = Sunday
inline constexpr std::array<const char*, 13> MonthNames = {
    "", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct MapState {
  int16_t GraphicsMode = 0;
  int16_t ScreenWidth = 0;
  int16_t ScreenHeight = 0;
  Flag MousePresent = kFalse;
  WorldWindow MapWindow;
  WorldWindow AreaExtent;

  // Coast table: points from index 1, pieces of two points.
  std::array<float, kCoastCapacity + 1> CoastX{};
  std::array<int32_t, kCoastCapacity + 1> CoastY{};
  float CoastCount = 0;  // one more than the number of points stored

  // Detector table: detectors from index 1 in file order.
  std::array<float, kDetectorCapacity + 1> DetectorX{};
  std::array<int32_t, kDetectorCapacity + 1> DetectorY{};
  float DetectorCount = 0;

  std::string StatusText;
  std::string LastUpdateText;
  Flag FetchBeforeRedraw = kFalse;
  ZoomPoint Zoom;
  int16_t KeyCode = 0;

  // The station's own settings (FWYMAP.CFG), read when the program starts.
  StationOptions Options;
  // Who the area map hands each fetch over to; none: nothing is published.
  Publication* Publisher = nullptr;
  history::HistoryState History;  // every plotted fetch kept, with history_days
  // On the steady clock: when the states on show were fetched (-1: none
  // yet), and when the map was first shown (the age of no data at all).
  double GoodDataSteady = -1;
  double FirstShownSteady = -1;
};

}  // namespace freeway
