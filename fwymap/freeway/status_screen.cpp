// The freeway status screen: the area map, its refresh cycle and its waits.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "fwymap/freeway/freeway.h"
#include "fwymap/freeway/history_fetch.h"
#include "fwymap/mouse.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "shared/config_record.h"
#include "shared/lines.h"
#include "shared/result_message.h"

namespace freeway {

namespace {

// Result texts for fetches that left no result line of their own; at most
// 12 characters, as the status area shows them.
constexpr const char* kNoFetchProgram = "No halvidor";
constexpr const char* kNoResultLine = "No result";
constexpr const char* kNoStatusFile = "No states";
// A fetch takes two minutes at the most (settle, dial, reply time-out and
// hang-up); one still running well after that is ended and counts as this.
constexpr double kFetchTimeLimitSeconds = 180;
constexpr const char* kFetchTimedOut = "Time Out    ";

constexpr uint8_t kMarkerCharacter = 15;
constexpr int kMarkerStartRow = 13, kMarkerStartColumn = 40;
// The marker box and its cell stay on the screen from these on, to the
// last row and (at most) column 79; the box is cut at the screen's edge
// where a mode of 40 columns puts the starting cell in its last column.
constexpr int kMarkerFirstRow = 2, kMarkerFirstColumn = 2, kMarkerLastColumn = 79;

// The prompt rows below the map.
constexpr int kFirstPromptRow = 26, kLastPromptRow = 28;

// A kiosk is left by holding Esc (or, in mouse operation, the right
// button) this long: no stray press takes the wall display off its map.
constexpr double kKioskLeaveHoldSeconds = 3;
// A kiosk's old data is said under the time lines, in colours a glance finds.
constexpr int kDataAgeRow = 6, kDataAgeColumn = 55;
constexpr int kDataAgeForeground = 14, kDataAgeBackground = 4;
// The data centre's data counts as expired after this long.
constexpr double kDataExpiredSeconds = 20 * 60;

struct PromptLine {
  int row;
  int column;
  const char* text;
};

enum class After { kNextPass, kLeave };

// State of one call: what the cycle passes between its steps.
struct AreaMapCall {
  AreaMapCall(platform::Pc& p, MapState& m, mouse::MouseState& ms) : pc(p), map(m), mouse(ms) {}
  platform::Pc& pc;
  MapState& map;
  mouse::MouseState& mouse;
  std::string date_line;
  // The map as the last drawing left it, put back by a redraw that reads the same.
  KeptAreaMap kept_map;
  bool full_redraw_pending = true;
  bool plotted_once = false;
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
  // The kiosk: since when Esc and the right button are held (-1: not held),
  // and the old-data line as it stands on the map ("" none).
  double escape_held_since = -1;
  double right_held_since = -1;
  std::string data_age_shown;
};

void WriteAt(platform::Pc& pc, int row, int column, const std::string& text) {
  pc.screen().Locate(row, column);
  pc.screen().WriteLine(text);
}

// A key as the program decodes it: its character, or the scan code of an
// extended key; nothing read leaves the code as it was.
void DecodeKey(const std::string& key, int16_t& key_code) {
  if (key.size() == 1) key_code = static_cast<unsigned char>(key[0]);
  if (key.size() >= 2) key_code = static_cast<unsigned char>(key[1]);
}

// The map was drawn whole: no prompt is left on it.
void MapDrawn(AreaMapCall& call) {
  call.prompt_cells = {};
  call.data_age_shown.clear();
}

bool Kiosk(const AreaMapCall& call) { return call.map.Options.Kiosk; }

// The kiosk's deliberate way out: Esc, or the right button, held down for
// some seconds. A press let go sooner starts the count again.
bool KioskLeaveHeld(AreaMapCall& call, bool right_down) {
  if (!Kiosk(call)) return false;
  const double now = call.pc.clock().SteadySeconds();
  auto held = [now](bool down, double& since) {
    if (!down) {
      since = -1;
      return false;
    }
    if (since < 0) since = now;
    return now - since >= kKioskLeaveHoldSeconds;
  };
  const bool escape = held(call.pc.backend().EscapeDown(), call.escape_held_since);
  const bool right = held(right_down, call.right_held_since);
  if (!escape && !right) return false;
  // The repeats of the held key are not for the menu.
  call.pc.keyboard().Clear();
  return true;
}

// "DATA 34 MIN OLD" once the states on show are older than twice the
// refresh interval, or than the data centre's expiry if that is sooner;
// "NO DATA FOR 34 MIN" when no fetch has brought any yet. "" otherwise.
std::string DataAgeText(const AreaMapCall& call) {
  const MapState& map = call.map;
  const double limit = std::min(2 * 60.0 * map.Options.RefreshMinutes, kDataExpiredSeconds);
  const bool any = map.GoodDataSteady >= 0;
  const double since = any ? map.GoodDataSteady : map.FirstShownSteady;
  const double age = call.pc.clock().SteadySeconds() - since;
  if (since < 0 || age < limit) return "";
  const std::string minutes = std::to_string(static_cast<long>(age / 60));
  return any ? "DATA " + minutes + " MIN OLD" : "NO DATA FOR " + minutes + " MIN";
}

// A kiosk's map says how old its data is, kept up to date in every wait.
// The line is only ever replaced by a longer one until the map is drawn again.
void ShowDataAge(AreaMapCall& call) {
  if (!Kiosk(call)) return;
  std::string text = DataAgeText(call);
  if (text.empty() || text == call.data_age_shown) return;
  for (size_t i = 0; i < text.size(); ++i)
    call.pc.screen().PutCell(kDataAgeRow, kDataAgeColumn + static_cast<int>(i),
                             static_cast<uint8_t>(text[i]), kDataAgeForeground, kDataAgeBackground);
  call.data_age_shown = text;
}

std::string DrawMap(AreaMapCall& call) {
  MapDrawn(call);
  return DrawAreaMap(call.pc, call.map, call.date_line, call.kept_map);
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

// What tells whether a run rewrote a file: its stamp and its bytes (none
// when it cannot be read).
struct FileMark {
  platform::FileStamp stamp;
  std::string bytes;
};

FileMark MarkOf(const std::string& name) {
  FileMark mark;
  mark.stamp = platform::StampOf(name);
  if (mark.stamp.exists)
    mark.bytes = platform::ReadWholeFile(name, shared::kResultMessageFileBytes).value_or("");
  return mark;
}

bool SameFile(const FileMark& a, const FileMark& b) { return a.stamp == b.stamp && a.bytes == b.bytes; }

// A file the map needs could not be used: say so on the text screen and
// wait for a key; the area map then returns to the menu.
void ShowFileProblem(platform::Pc& pc, const std::string& problem) {
  pc.timer().Off();
  platform::Screen& screen = pc.screen();
  screen.SetMode(platform::VideoMode::kText80);
  screen.SetTextColours(15, 0);
  WriteAt(pc, 10, 5, "The freeway status map cannot be shown:");
  WriteAt(pc, 12, 5, problem.substr(0, 74));
  WriteAt(pc, 14, 5, "Press any key to return to the menu");
  screen.SetTextColours(7, 0);
  pc.keyboard().Clear();
  while (pc.Inkey().empty() && !pc.backend().CloseRequested()) {
  }
}

// Runs the fetch program and reads characters 21 to 32 of its result line.
void Fetch(AreaMapCall& call) {
  platform::Pc& pc = call.pc;
  WriteAt(pc, 11, 2, std::string(13, ' '));
  WriteAt(pc, 10, 2, "PLEASE WAIT");
  WriteAt(pc, 11, 2, "  DIALING");
  pc.Pump();
  FileMark before = MarkOf("Brevanor.msg");
  platform::ShellReport report = platform::RunCommand(pc, "halvidor", kFetchTimeLimitSeconds);
  call.fetch_time = pc.clock().Now();
  call.fetch_steady = pc.clock().SteadySeconds();
  call.result_line.clear();
  CheckEvents(pc);
  if (report.status == platform::ShellReport::Status::kOutOfMemory ||
      report.status == platform::ShellReport::Status::kFailed ||
      report.status == platform::ShellReport::Status::kNotFound) {
    call.fetch_result = kNoFetchProgram;
    return;
  }
  if (report.status == platform::ShellReport::Status::kTimedOut) {
    call.fetch_result = kFetchTimedOut;
    return;
  }
  FileMark after = MarkOf("Brevanor.msg");
  // A line this run did not write is no result of this fetch.
  if (!after.stamp.exists || after.bytes.empty() || SameFile(before, after)) {
    call.fetch_result = kNoResultLine;
    return;
  }
  call.result_line = shared::FirstLine(after.bytes);
  call.fetch_result = std::string(shared::Columns(call.result_line, 21, 32));
}

// The refresh by itself: the interval of FWYMAP.CFG has passed since the
// last fetch ended. Never without the setting.
bool RefreshDue(const AreaMapCall& call) {
  const int minutes = call.map.Options.RefreshMinutes;
  return minutes > 0 && call.pc.clock().SteadySeconds() - call.fetch_steady >= minutes * 60.0;
}

// Publishing goes on beside the map: what goes wrong with it is told on
// the standard error and never stops the station.
void Publish(AreaMapCall& call, bool plotted) {
  PublishState& publish = call.map.Publish;
  if (publish.Directory.empty()) return;
  FetchNote note = NoteOfFetch(call.result_line, call.fetch_time, call.fetch_steady);
  // The station's own results ("No result", "No states") are the fetch's too.
  note.ResultText = Cp437ToUtf8(shared::TrimBlanks(call.fetch_result));
  if (note.ResultText.empty()) note.ResultText = kNoResultLine;
  std::string problem;
  if (plotted) {
    // The map as drawn and plotted, without the prompts, the marker or the
    // running clock of the station's own screen.
    const platform::ScreenState* frame = &call.pc.screen().state();
    auto clean = std::make_unique<platform::Screen>();
    if (call.kept_map.valid && clean->SetMode(frame->mode) && clean->PutPicture(call.kept_map.picture)) {
      PlotDetectors(*clean, call.map);
      frame = &clean->state();
    }
    problem = PublishMap(publish, *frame, call.map, note);
  } else {
    problem = PublishFailure(publish, note);
  }
  if (!problem.empty()) std::fprintf(stderr, "fwymap: %s\n", problem.c_str());
}

// "Last Update: " with the time of the last successful fetch.
void WriteLastUpdate(AreaMapCall& call) {
  WriteAt(call.pc, 4, 55, "Last Update: " + call.map.LastUpdateText);
}

void Plot(AreaMapCall& call) {
  platform::Pc& pc = call.pc;
  WriteAt(pc, 11, 2, "PLOTTING ");
  PlotDetectors(pc, call.map);
  call.plotted_once = true;
  WriteAt(pc, 10, 2, std::string(14, ' '));
  WriteAt(pc, 11, 2, std::string(13, ' '));
  WriteLastUpdate(call);
  ClockTick(pc);
  pc.timer().Arm(60);
}

// A refresh by itself from the failure prompt retries what a busy line, a
// dead modem or a short reply left, but never overrides a person: a fetch
// cut short with Esc waits for Enter.
bool RetriesByItself(const AreaMapCall& call) {
  // A kiosk has nobody at hand to press Enter: a stray Esc during a fetch
  // must not stop its refresh.
  return Kiosk(call) || shared::TrimBlanks(call.fetch_result) != "Bail Out";
}

// "Next try 17:42": the time of day of the refresh from a failure prompt.
std::string NextTryText(const AreaMapCall& call) {
  const platform::LocalTime& t = call.fetch_time;
  const int day_seconds = 24 * 3600;
  const int at = (t.hour * 3600 + t.minute * 60 + t.second + call.map.Options.RefreshMinutes * 60) % day_seconds;
  char text[24];
  std::snprintf(text, sizeof text, "Next try %02d:%02d", at / 3600, at / 60 % 60);
  return text;
}

After FailurePrompt(AreaMapCall& call) {
  platform::Pc& pc = call.pc;
  WriteAt(pc, 10, 2, std::string(14, ' '));
  WriteAt(pc, 11, 2, std::string(13, ' '));
  WriteAt(pc, 11, 2, call.fetch_result);
  Publish(call, false);
  if (call.fetch_result == "Data Expired" && call.plotted_once) {
    std::string problem = DrawMap(call);
    if (!problem.empty()) {
      ShowFileProblem(pc, problem);
      return After::kLeave;
    }
    WriteAt(pc, 11, 2, call.fetch_result);
    WriteLastUpdate(call);  // the redraw took it away; the plot wrote it
  }
  // The clock keeps running here too, also when no plot has armed it yet.
  if (!pc.timer().Armed()) {
    ClockTick(pc);
    pc.timer().Arm(60);
  }
  const bool retries = RetriesByItself(call);
  const std::string next_try = NextTryText(call);
  if (Kiosk(call) && retries) {
    WritePrompt(call, {{26, 2, "Press Enter to Refresh"}, {27, 8, "Esc to Exit"}, {28, 2, next_try.c_str()}});
  } else {
    WritePrompt(call, {{26, 2, "Press Enter to Refresh"}, {27, 8, "Esc to Exit"}});
  }
  // Only a key pressed after the prompt appeared answers it.
  pc.Pump();
  pc.keyboard().Clear();
  int16_t code = 0;
  while (code != 13 && code != 27) {
    CheckEvents(pc);
    ShowDataAge(call);
    if (pc.backend().CloseRequested()) return After::kLeave;
    int16_t right = kFalse;
    if (Kiosk(call) && call.map.MousePresent != kFalse) {
      int16_t row = 0, column = 0, left = kFalse;
      mouse::QueryMouse(call.mouse, row, column, left, right);
    }
    if (KioskLeaveHeld(call, right != kFalse)) return After::kLeave;
    DecodeKey(pc.Inkey(), code);
    if (code == 27 && Kiosk(call)) code = 0;  // a stray Esc: the wall display stays
    if (code != 13 && code != 27 && retries && RefreshDue(call)) code = 13;  // as Enter
  }
  if (code == 27) return After::kLeave;
  call.map.FetchBeforeRedraw = kTrue;
  return After::kNextPass;
}

void Zoom(AreaMapCall& call) {
  ShowZoomView(call.pc, call.map, call.mouse);
  call.full_redraw_pending = true;
  call.map.MapWindow = call.map.AreaExtent;
}

After MouseWait(AreaMapCall& call) {
  platform::Pc& pc = call.pc;
  mouse::ShowMousePointer(call.mouse);
  WritePrompt(call, {{26, 2, "Press Enter to Refresh"},
                     {27, 2, "      Left Mouse to zoom"},
                     {28, 2, "      Right Mouse to exit"}});
  for (;;) {
    ShowDataAge(call);
    if (pc.KeyWaiting()) {
      // A kiosk takes Esc for no refresh: it is the key of leaving.
      if (pc.keyboard().Take() != "\x1b" || !Kiosk(call)) break;
    }
    int16_t row = 0, column = 0, left = kFalse, right = kFalse;
    mouse::QueryMouse(call.mouse, row, column, left, right);
    if (left != kFalse) {
      call.map.Zoom.PixelY = row;
      call.map.Zoom.PixelX = column;
      Zoom(call);
      break;
    }
    if (KioskLeaveHeld(call, right != kFalse)) return After::kLeave;
    if ((right != kFalse && !Kiosk(call)) || pc.backend().CloseRequested()) return After::kLeave;
    call.map.FetchBeforeRedraw = kTrue;
    if (RefreshDue(call)) break;  // as a key
    CheckEvents(pc);
    pc.Yield();
  }
  WriteAt(pc, 11, 2, std::string(13, ' '));
  return After::kNextPass;
}

// The marker box in the PixelWindow: the marker cell widened by 4 pixels
// on each side, and the pixel row below it, in cells of the mode's height
// (on the 640 x 480 screen (8C - 12, 480 - 16R) to (8C + 4, 496 - 16R)).
struct MarkerBox {
  int left, bottom, right, top;
};

MarkerBox MarkerBoxOf(const AreaMapCall& call) {
  const int cell = call.pc.screen().geometry().cell_height;
  const int width = call.map.ScreenWidth, height = call.map.ScreenHeight;
  const int r = call.marker_row, c = call.marker_column;
  return {std::max(8 * c - 12, 0), std::max(height - cell * r, 0), std::min(8 * c + 4, width),
          std::min(height + cell - cell * r, height)};
}

void SaveMarkerBox(AreaMapCall& call) {
  platform::Screen& screen = call.pc.screen();
  screen.SetPixelWindow();
  MarkerBox box = MarkerBoxOf(call);
  call.marker_background = screen.Save(box.left, box.bottom, box.right, box.top);
}

void RestoreMarkerBox(AreaMapCall& call) {
  platform::Screen& screen = call.pc.screen();
  screen.SetPixelWindow();
  MarkerBox box = MarkerBoxOf(call);
  screen.PutXor(box.left, box.bottom, call.marker_background);
  screen.PutCell(call.marker_row, call.marker_column, ' ', 15, 0);
  screen.PutXor(box.left, box.bottom, call.marker_background);
}

void WriteMarker(AreaMapCall& call) {
  call.pc.screen().Locate(call.marker_row, call.marker_column);
  call.pc.screen().WriteLine(std::string(1, static_cast<char>(kMarkerCharacter)));
}

After KeyboardWait(AreaMapCall& call) {
  platform::Pc& pc = call.pc;
  MapState& map = call.map;
  WritePrompt(call, {{26, 2, "Enter to Refresh, Esc to exit"},
                     {27, 2, "Use arrow keys to move to a point"},
                     {28, 2, "    and press F10 to zoom"}});
  const int last_row = pc.screen().geometry().rows;
  const int last_column = std::min(pc.screen().geometry().columns, kMarkerLastColumn);
  call.marker_row = kMarkerStartRow;
  call.marker_column = kMarkerStartColumn;
  SaveMarkerBox(call);
  WriteMarker(call);
  for (;;) {
    map.KeyCode = 0;
    auto wanted = [](int16_t code) {
      return code == 72 || code == 80 || code == 75 || code == 77 || code == 68 || code == 13 ||
             code == 27;
    };
    while (!wanted(map.KeyCode)) {
      CheckEvents(pc);
      ShowDataAge(call);
      if (pc.backend().CloseRequested()) return After::kLeave;
      if (KioskLeaveHeld(call, false)) {
        RestoreMarkerBox(call);
        return After::kLeave;
      }
      DecodeKey(pc.Inkey(), map.KeyCode);
      if (map.KeyCode == 27 && Kiosk(call)) map.KeyCode = 0;  // a stray Esc: the wall display stays
      if (!wanted(map.KeyCode) && RefreshDue(call)) map.KeyCode = 13;  // as Enter
    }
    int row = call.marker_row, column = call.marker_column;
    if (map.KeyCode == 72) --row;
    if (map.KeyCode == 80) ++row;
    if (map.KeyCode == 75) --column;
    if (map.KeyCode == 77) ++column;
    if (row != call.marker_row || column != call.marker_column) {
      // Moves past the marker's range are ignored.
      if (row < kMarkerFirstRow || row > last_row || column < kMarkerFirstColumn ||
          column > last_column)
        continue;
      RestoreMarkerBox(call);
      call.marker_row = static_cast<int16_t>(row);
      call.marker_column = static_cast<int16_t>(column);
      SaveMarkerBox(call);
      WriteMarker(call);
      continue;
    }
    if (map.KeyCode == 72 || map.KeyCode == 80 || map.KeyCode == 75 || map.KeyCode == 77) continue;
    // The wait ends: the map gets back what the marker covered.
    RestoreMarkerBox(call);
    if (map.KeyCode == 27) return After::kLeave;
    if (map.KeyCode == 68) {
      map.Zoom.PixelX = static_cast<int16_t>(8 * call.marker_column);
      map.Zoom.PixelY = static_cast<float>(16 * call.marker_row);
      Zoom(call);
    } else {
      map.FetchBeforeRedraw = kTrue;
    }
    return After::kNextPass;
  }
}

// One pass of the cycle: redraw, fetch, plot, wait.
After Pass(AreaMapCall& call) {
  platform::Pc& pc = call.pc;
  MapState& map = call.map;
  if (call.full_redraw_pending) {
    std::string problem = DrawMap(call);
    if (!problem.empty()) {
      ShowFileProblem(pc, problem);
      return After::kLeave;
    }
    call.full_redraw_pending = false;
    CheckEvents(pc);
  }
  const bool fetched = map.FetchBeforeRedraw != kFalse;
  if (fetched) {
    Fetch(call);
    if (call.fetch_result.rfind("OK", 0) == 0) {
      std::string states;
      if (ReadSensorStatus(states).empty()) {
        map.StatusText = states;
        map.LastUpdateText = HourMinuteText(pc);
        map.GoodDataSteady = call.fetch_steady;
        // The old-data line goes with the old data: the map is put back without it.
        if (!call.data_age_shown.empty()) {
          std::string problem = DrawMap(call);
          if (!problem.empty()) {
            ShowFileProblem(pc, problem);
            return After::kLeave;
          }
        }
      } else {
        call.fetch_result = kNoStatusFile;  // the last states stay as they were
      }
    }
    if (call.fetch_result.rfind("OK", 0) != 0) return FailurePrompt(call);
    CheckEvents(pc);
  }
  Plot(call);
  if (fetched) KeepInHistory(call.map, call.fetch_time, call.result_line, call.fetch_result);
  if (fetched) Publish(call, true);
  CheckEvents(pc);
  return map.MousePresent != kFalse ? MouseWait(call) : KeyboardWait(call);
}

void Leave(platform::Pc& pc) {
  pc.timer().Off();
  pc.screen().SetMode(platform::VideoMode::kText80);
}

void RunAreaMap(platform::Pc& pc, MapState& map, mouse::MouseState& mouse) {
  ChooseGraphicsMode(pc, map);
  if (map.GraphicsMode == 0) {
    pc.screen().SetMode(platform::VideoMode::kText80);
    pc.screen().Locate(1, 1);
    pc.screen().WriteLine("No graphic mode found");
    // A moment to read it, the window kept alive meanwhile.
    const double until = pc.clock().SteadySeconds() + 3;
    while (pc.clock().SteadySeconds() < until && !pc.backend().CloseRequested()) pc.Yield();
    std::exit(1);
  }
  for (const std::string& problem : {ReadCoastTable(map), ReadAreaExtent(map)}) {
    if (!problem.empty()) {
      ShowFileProblem(pc, problem);
      return Leave(pc);
    }
  }
  std::optional<std::string> settings = platform::ReadFixedRecord(
      shared::kConfigName, shared::kConfigRecordLength, 1, shared::kConfigFileBytes);
  if (!settings) {
    ShowFileProblem(pc, "Brevanor.ini, the settings file, is missing or cannot be read");
    return Leave(pc);
  }
  // Byte 36 "N" or "n" works the map with the keyboard; anything else, or no byte, with the mouse.
  char mouse_flag = shared::SplitConfigRecord(*settings).MouseFlag;
  map.MousePresent = (mouse_flag == 'N' || mouse_flag == 'n') ? kFalse : kTrue;
  if (map.MousePresent != kFalse) {
    // Mouse operation needs a driver that answers; without one the map is
    // worked as in keyboard operation, not left without a way to zoom or leave.
    int16_t row = 0, column = 0, left = kFalse, right = kFalse;
    mouse::QueryMouse(mouse, row, column, left, right);
    if (mouse.MouseDriverPresent == kFalse) map.MousePresent = kFalse;
  }
  AreaMapCall call(pc, map, mouse);
  call.date_line = MakeDateLine(pc.clock().Now());
  std::string problem = ReadDetectorTable(map);
  if (!problem.empty()) {
    ShowFileProblem(pc, problem);
    return Leave(pc);
  }
  if (!map.Options.PublishDirectory.empty()) {
    std::string publish_problem = StartPublishing(map.Publish, map.Options.PublishDirectory);
    if (!publish_problem.empty()) std::fprintf(stderr, "fwymap: publishing: %s\n", publish_problem.c_str());
  }
  // A new call redraws and fetches first (the call's own state starts so).
  map.FetchBeforeRedraw = kTrue;
  if (map.FirstShownSteady < 0) map.FirstShownSteady = pc.clock().SteadySeconds();
  while (Pass(call) == After::kNextPass) {
  }
  Leave(pc);
}

}  // namespace

void ShowAreaMap(platform::Pc& pc, MapState& map, mouse::MouseState& mouse) {
  // Memory that runs out anywhere on the way is told like a file that
  // cannot be used, and the way back stays open.
  try {
    RunAreaMap(pc, map, mouse);
  } catch (const std::bad_alloc&) {
    ShowFileProblem(pc, "There is not enough memory for the freeway status map");
    Leave(pc);
  }
}

}  // namespace freeway
