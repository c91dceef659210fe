// The freeway status screen's own writing: the status area, the prompts,
// the old-data line, the time and date lines, and what it says of a file
// it cannot use.
#include <algorithm>
#include <string>
#include <string_view>

#include "fwymap/freeway/area_map_call.h"
#include "shared/lines.h"

namespace freeway {

namespace {

// The status area: two lines left of the map's top.
constexpr int kStatusRow = 11, kStatusColumn = 2, kStatusWidth = 13;
constexpr int kWaitRow = 10, kWaitWidth = 14;
// The old data is said under the time lines, in colours a glance finds.
constexpr int kDataAgeRow = 6, kDataAgeColumn = 55;
constexpr int kDataAgeForeground = 14, kDataAgeBackground = 4;
// The data centre's data counts as expired after this long.
constexpr double kDataExpiredSeconds = 20 * 60;
// Where the date line stands, as the map draws it.
constexpr int kDateRow = 3, kDateColumn = 55;
// What the map cannot use is said on its top row, clear of the layout.
constexpr int kProblemRow = 1, kProblemColumn = 2;

// The map was drawn whole: no prompt is left on it.
void MapDrawn(AreaMapCall& call) {
  call.prompt_cells = {};
  call.data_age_shown.clear();
  call.data_on_map = false;
}

}  // namespace

void WriteAt(platform::Pc& pc, int row, int column, const std::string& text) {
  pc.screen().Locate(row, column);
  pc.screen().WriteLine(text);
}

void ClearStatusLine(AreaMapCall& call) {
  WriteAt(call.pc, kStatusRow, kStatusColumn, std::string(kStatusWidth, ' '));
}

void SayStatus(AreaMapCall& call, const std::string& text) { WriteAt(call.pc, kStatusRow, kStatusColumn, text); }

void ClearStatusArea(AreaMapCall& call) {
  WriteAt(call.pc, kWaitRow, kStatusColumn, std::string(kWaitWidth, ' '));
  ClearStatusLine(call);
}

// A prompt is written over cleared rows: what earlier prompts wrote there
// is blanked first, so no remains of a longer one show beside a shorter.
void WritePrompt(AreaMapCall& call, std::initializer_list<PromptLine> lines) {
  for (int row = kFirstPromptRow; row <= kLastPromptRow; ++row) {
    AreaMapCall::Written& written = call.prompt_cells[row - kFirstPromptRow];
    if (written.end > written.first)
      WriteAt(call.pc, row, written.first, std::string(written.end - written.first, ' '));
    written = {};
  }
  for (const PromptLine& line : lines) {
    WriteAt(call.pc, line.row, line.column, line.text);
    AreaMapCall::Written& written = call.prompt_cells[line.row - kFirstPromptRow];
    int end = line.column + static_cast<int>(std::string_view(line.text).size());
    written.first = written.end > written.first ? std::min(written.first, line.column) : line.column;
    written.end = std::max(written.end, end);
  }
}

// "Last Update: " with the time of the last successful fetch.
void WriteLastUpdate(AreaMapCall& call) {
  WriteAt(call.pc, 4, 55, "Last Update: " + call.map.LastUpdateText);
}

std::string DrawMap(AreaMapCall& call) {
  MapDrawn(call);
  return DrawAreaMap(call.pc, call.map, call.date_line, call.map.KeptMap);
}

// "DATA 34 MIN OLD" once the states on show are older than twice the
// refresh interval, or than the data centre's expiry if that is sooner;
// "NO DATA FOR 34 MIN" when no fetch has brought any yet; "NO DATA, LAST
// 34 MIN OLD" when states came but none are on the map (wiped by "Data
// Expired", at once, or not yet plotted again). "" otherwise.
std::string DataAgeText(const AreaMapCall& call) {
  const MapState& map = call.map;
  const double limit = std::min(2 * 60.0 * map.Options.RefreshMinutes, kDataExpiredSeconds);
  const bool any = map.GoodDataSteady >= 0;
  const double since = any ? map.GoodDataSteady : map.FirstShownSteady;
  const double age = call.pc.clock().SteadySeconds() - since;
  if (since < 0) return "";
  const bool wiped = any && !call.data_on_map && call.plotted_once;
  if (age < limit && !wiped) return "";
  const std::string minutes = std::to_string(static_cast<long>(age / 60));
  if (!any) return "NO DATA FOR " + minutes + " MIN";
  return call.data_on_map ? "DATA " + minutes + " MIN OLD" : "NO DATA, LAST " + minutes + " MIN OLD";
}

// The line is only ever replaced by a longer one until the map is drawn again.
void ShowDataAge(AreaMapCall& call) {
  if (!call.policy.says_data_age) return;
  std::string text = DataAgeText(call);
  if (text.empty() || text == call.data_age_shown) return;
  const int room = call.pc.screen().geometry().columns - kDataAgeColumn + 1;
  if (room <= 0) return;
  if (static_cast<int>(text.size()) > room) text.resize(static_cast<size_t>(room));
  for (size_t i = 0; i < text.size(); ++i)
    call.pc.screen().PutCell(kDataAgeRow, kDataAgeColumn + static_cast<int>(i),
                             static_cast<uint8_t>(text[i]), kDataAgeForeground, kDataAgeBackground);
  call.data_age_shown = text;
}

void KeepTime(AreaMapCall& call) {
  if (call.policy.clock_on_minute && !call.pc.timer().Armed()) {
    // The clock runs from the first drawing on, not only from a plot.
    ClockTick(call.pc);
    ArmClockRefresh(call.pc, call.policy);
  }
  CheckEvents(call.pc);
  if (call.policy.clock_on_minute) {
    // Midnight turns the date line with the clock; a shorter line blanks
    // what the longer one left.
    std::string today = MakeDateLine(call.pc.clock().Now());
    if (today != call.date_line) {
      std::string text = today;
      if (text.size() < call.date_line.size()) text.resize(call.date_line.size(), ' ');
      WriteAt(call.pc, kDateRow, kDateColumn, text);
      call.date_line = today;
    }
  }
  ShowDataAge(call);
}

After ShowFileProblem(platform::Pc& pc, const ScreenPolicy& policy, const std::string& problem) {
  pc.timer().Off();
  platform::Screen& screen = pc.screen();
  screen.SetMode(platform::VideoMode::kText80);
  screen.SetTextColours(15, 0);
  WriteAt(pc, 10, 5, "The freeway status map cannot be shown:");
  WriteAt(pc, 12, 5, problem.substr(0, 74));
  const bool retries = policy.retries_file_problems && policy.wait_idle_seconds > 0;
  if (retries) {
    const int minutes = static_cast<int>(policy.wait_idle_seconds / 60);
    WriteAt(pc, 14, 5, "It is tried again in " + std::to_string(minutes) + " minutes");
  } else {
    WriteAt(pc, 14, 5, "Press any key to return to the menu");
  }
  screen.SetTextColours(7, 0);
  pc.keyboard().Clear();
  if (retries) {
    // Nobody is at hand to answer: keys are stray presses, and the map is tried again.
    const double until = pc.clock().SteadySeconds() + policy.wait_idle_seconds;
    while (pc.clock().SteadySeconds() < until && !pc.backend().CloseRequested()) pc.Inkey();
    return pc.backend().CloseRequested() ? After::kLeave : After::kStartAgain;
  }
  while (pc.Inkey().empty() && !pc.backend().CloseRequested()) {
  }
  return After::kLeave;
}

After MapProblem(AreaMapCall& call, const std::string& problem) {
  if (!call.policy.retries_file_problems) return ShowFileProblem(call.pc, call.policy, problem);
  const int room = call.pc.screen().geometry().columns - kProblemColumn;
  WriteAt(call.pc, kProblemRow, kProblemColumn, problem.substr(0, static_cast<size_t>(std::max(room, 0))));
  call.full_redraw_pending = true;
  return After::kNextPass;
}

}  // namespace freeway
