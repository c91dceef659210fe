// The region as the station holds it: one record for the whole run, read
// by the map's screens and by whoever publishes the map.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fwymap/region/strip_file.h"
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

// The area map as a drawing left it before its time line, and all that it
// was drawn from: a later drawing that reads the same strips and finds the
// same mode, date line, coast, window and mark style puts the picture back
// instead of decoding the strips and drawing them and the overlay again.
// Kept with the region, so that a visit of the map whose files are as the
// last visit found them starts from it. About half a megabyte (ten strips
// and a frame).
struct KeptAreaMap {
  bool valid = false;
  bool put_back = false;  // the last drawing put the picture back
  int16_t mode = 0;
  std::vector<StripBuffer> strips;
  std::string date_line;
  WorldWindow window;
  float coast_count = 0;
  std::array<float, kCoastCapacity + 1> coast_x{};
  std::array<int32_t, kCoastCapacity + 1> coast_y{};
  MarkStyle marks = MarkStyle::kClassic;
  platform::Picture picture;
  std::string problem;  // what the drawing said of the strips
};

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
  // The area map as its last drawing left it, for the next drawing.
  KeptAreaMap KeptMap;
};

}  // namespace freeway
