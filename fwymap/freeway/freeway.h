// FREEWAY: the map module's operations. Each works on the one MapState of
// the run and on the PC's screen; failures of the files it reads come back
// as a text for the screen (empty when all is well), never as an exit.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fwymap/freeway/screen_policy.h"
#include "fwymap/region/detectors.h"
#include "fwymap/region/map_state.h"
#include "fwymap/region/tables.h"
#include "fwymap/region/strip_file.h"
#include "platform/pc/pc.h"

namespace mouse {
struct MouseState;
}

namespace freeway {

// Graphics mode selection (fills GraphicsMode, ScreenWidth, ScreenHeight).
void ChooseGraphicsMode(platform::Pc& pc, MapState& map);

// The area map's drawing.
std::string MakeDateLine(const platform::LocalTime& today);
int StripCount(const MapState& map);
// Puts back the strips, the date line, the overlay and the time line;
// returns "" or what is wrong with a strip file. Every strip file is read
// at every drawing, with a kept picture or without. The station's screens
// pass the map's own KeptMap.
std::string DrawAreaMap(platform::Pc& pc, MapState& map, const std::string& date_line, KeptAreaMap& kept);
// The same, with nothing kept from an earlier drawing.
std::string DrawAreaMap(platform::Pc& pc, MapState& map, const std::string& date_line);
void DrawAreaOverlay(platform::Pc& pc, MapState& map);

void PlotDetectors(platform::Pc& pc, MapState& map);
// The same on a screen of its own (the published picture).
void PlotDetectors(platform::Screen& screen, const MapState& map);
// A legend's mark of status class 0 to 3 in the shapes style, at x, y of
// the window set, of `radius` in its units.
void DrawLegendShape(platform::Pc& pc, double x, double y, double radius, int status_class);

// The time of day as HH:MM, the seconds cut off.
std::string HourMinuteText(platform::Pc& pc);
// The clock refresh: HH:MM at row 5, column 69.
void ClockTick(platform::Pc& pc);
// Runs the clock refresh if a tick is due; called at the program's event points.
void CheckEvents(platform::Pc& pc);
// Arms the clock refresh: every 60 seconds from now, or, where the policy
// keeps the clock on the minute, a look every second.
void ArmClockRefresh(platform::Pc& pc, const ScreenPolicy& policy);

// The zoom view around map.Zoom; blocking until the user leaves it.
void ShowZoomView(platform::Pc& pc, MapState& map, mouse::MouseState& mouse);

// The freeway status screen; blocking until the user leaves it.
void ShowAreaMap(platform::Pc& pc, MapState& map, mouse::MouseState& mouse);

// A notice of a service to come, red on blue; any key ends it, or, with
// `idle_seconds`, that long without one. False when nobody answered it.
enum class Notice { kBus, kCarpool };
bool ShowNoticeScreen(platform::Pc& pc, Notice notice, double idle_seconds = 0);

}  // namespace freeway
