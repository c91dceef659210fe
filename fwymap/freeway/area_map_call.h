// One call of the freeway status screen: the record its fetch cycle and
// its waits pass between them, and the screen's own writing (prompts, the
// status area, the old-data line, the time and date lines).
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "fwymap/freeway/freeway.h"
#include "fwymap/freeway/screen_policy.h"
#include "fwymap/mouse/mouse.h"
#include "platform/pc/pc.h"

namespace freeway {

// The prompt rows below the map.
constexpr int kFirstPromptRow = 26, kLastPromptRow = 28;
constexpr int kMarkerStartRow = 13, kMarkerStartColumn = 40;
constexpr int16_t kEnterKey = 13, kEscapeKey = 27;

struct PromptLine {
  int row;
  int column;
  const char* text;
};

// What a step leaves the cycle to do: its next pass, leave for the menu,
// or (a wall display's file problem) start the call again.
enum class After { kNextPass, kLeave, kStartAgain };

struct AreaMapCall {
  AreaMapCall(platform::Pc& p, MapState& m, mouse::MouseState& ms)
      : pc(p), map(m), mouse(ms), policy(PolicyOf(m.Options)) {}
  platform::Pc& pc;
  MapState& map;
  mouse::MouseState& mouse;
  const ScreenPolicy& policy;
  std::string date_line;
  bool full_redraw_pending = true;
  bool plotted_once = false;
  // The states are plotted on the map now (none after "Data Expired" wiped them).
  bool data_on_map = false;
  std::string fetch_result;
  // The first line of Brevanor.msg that the last fetch left ("" when none),
  // and when that fetch ended, on the PC clock and on the steady one.
  std::string result_line;
  platform::LocalTime fetch_time;
  double fetch_steady = 0;
  int16_t marker_row = kMarkerStartRow;
  int16_t marker_column = kMarkerStartColumn;
  platform::Image marker_background;
  // The cells of each prompt row that prompts have written since the map
  // was last drawn whole: from `first` to before `end` (none when equal).
  struct Written {
    int first = 0;
    int end = 0;
  };
  std::array<Written, kLastPromptRow - kFirstPromptRow + 1> prompt_cells{};
  // Since when Esc and the right button are held (-1: not held), and the
  // old-data line as it stands on the map ("" none).
  double escape_held_since = -1;
  double right_held_since = -1;
  std::string data_age_shown;
};

// The screen's writing (status_screen.cpp).
void WriteAt(platform::Pc& pc, int row, int column, const std::string& text);
// The status area left of the map: "PLEASE WAIT", "  DIALING", a result.
void ClearStatusLine(AreaMapCall& call);
void SayStatus(AreaMapCall& call, const std::string& text);
void ClearStatusArea(AreaMapCall& call);
void WritePrompt(AreaMapCall& call, std::initializer_list<PromptLine> lines);
void WriteLastUpdate(AreaMapCall& call);
// Draws the map whole; "" or what is wrong with its files.
std::string DrawMap(AreaMapCall& call);
// The old-data line, kept up to date in every wait where the policy says it.
std::string DataAgeText(const AreaMapCall& call);
void ShowDataAge(AreaMapCall& call);
// The timed event and what runs with it: the clock, the date line at
// midnight and the old-data line. Called in every wait of the map.
void KeepTime(AreaMapCall& call);
// A file the map needs could not be used. A desk station says so on the
// text screen and waits for a key (then the menu); a wall display says it
// and starts the call again after a while.
After ShowFileProblem(platform::Pc& pc, const ScreenPolicy& policy, const std::string& problem);
// A file problem of a map that is drawn: a wall display says it on the map
// and draws it again at the next pass.
After MapProblem(AreaMapCall& call, const std::string& problem);

// The waits (map_waits.cpp): each ends with what the cycle does next.
After FailureWait(AreaMapCall& call);
After MouseWait(AreaMapCall& call);
After KeyboardWait(AreaMapCall& call);

}  // namespace freeway
