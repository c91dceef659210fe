// The freeway status screen's cycle: redraw, fetch, plot, publish, wait.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "fwymap/freeway/area_map_call.h"
#include "fwymap/freeway/history_fetch.h"
#include "fwymap/region/publication.h"
#include "platform/host/files.h"
#include "platform/host/shell.h"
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
// hang-up); one still running well after that is ended by the station,
// which says so in a word of its own, not the modem's "Time Out".
constexpr double kFetchTimeLimitSeconds = 180;
constexpr const char* kFetchHalted = "Fetch Halted";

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

// The outcome a result line tells: its characters 21 to 32.
std::string ResultOfLine(const std::string& line) { return std::string(shared::ReadResultLine(line).Result); }

// Runs the fetch program and reads its result line. Where the policy keeps
// the clock on the minute, it and the old-data line go on while the fetch runs.
void Fetch(AreaMapCall& call) {
  platform::Pc& pc = call.pc;
  ClearStatusLine(call);
  WriteAt(pc, 10, 2, "PLEASE WAIT");
  SayStatus(call, "  DIALING");
  pc.Pump();
  FileMark before = MarkOf("Brevanor.msg");
  std::function<void()> meanwhile;
  if (call.policy.clock_on_minute) meanwhile = [&call] { KeepTime(call); };
  platform::ShellReport report = platform::RunCommand(pc, "halvidor", kFetchTimeLimitSeconds, meanwhile);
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
    call.fetch_result = kFetchHalted;
    return;
  }
  FileMark after = MarkOf("Brevanor.msg");
  // A line this run did not write is no result of this fetch.
  if (!after.stamp.exists || after.bytes.empty() || SameFile(before, after)) {
    call.fetch_result = kNoResultLine;
    return;
  }
  call.result_line = shared::FirstLine(after.bytes);
  call.fetch_result = ResultOfLine(call.result_line);
}

// Publishing goes on beside the map, handed each fetch as it ends: after a
// plotted fetch and after a failed one.
void Publish(AreaMapCall& call, bool plotted) {
  Publication* publisher = call.map.Publisher;
  if (publisher == nullptr) return;
  const bool blank = shared::TrimBlanks(call.fetch_result).empty();
  const FetchEnd fetch{call.result_line, blank ? kNoResultLine : call.fetch_result, call.fetch_time,
                       call.fetch_steady};
  if (!plotted) return publisher->Failed(fetch);
  // The map as drawn and plotted, without the prompts, the marker or the
  // running clock of the station's own screen.
  const platform::ScreenState* frame = &call.pc.screen().state();
  auto clean = std::make_unique<platform::Screen>();
  const KeptAreaMap& kept = call.map.KeptMap;
  if (kept.valid && clean->SetMode(frame->mode) && clean->PutPicture(kept.picture)) {
    PlotDetectors(*clean, call.map);
    frame = &clean->state();
  }
  publisher->Plotted(*frame, call.map, fetch);
}

// The clock runs from a plot on, every minute as the program always did,
// or on the minute itself.
void ArmClock(AreaMapCall& call) {
  ClockTick(call.pc);
  ArmClockRefresh(call.pc, call.policy);
}

void Plot(AreaMapCall& call) {
  SayStatus(call, "PLOTTING ");
  PlotDetectors(call.pc, call.map);
  call.plotted_once = true;
  call.data_on_map = true;
  ClearStatusArea(call);
  WriteLastUpdate(call);
  ArmClock(call);
}

// A fetch that brought no states: its result is said and published, and
// "Data Expired" wipes the marks of the old states from the map.
After ShowFailure(AreaMapCall& call) {
  ClearStatusArea(call);
  SayStatus(call, call.fetch_result);
  Publish(call, false);
  if (call.fetch_result == "Data Expired" && call.plotted_once) {
    std::string problem = DrawMap(call);
    if (!problem.empty()) {
      After after = MapProblem(call, problem);
      if (after != After::kNextPass) return after;
    }
    SayStatus(call, call.fetch_result);
    WriteLastUpdate(call);  // the redraw took it away; the plot wrote it
  }
  // The clock keeps running here too, also when no plot has armed it yet.
  if (!call.pc.timer().Armed()) ArmClock(call);
  return FailureWait(call);
}

// One pass of the cycle: redraw, fetch, plot, wait.
After Pass(AreaMapCall& call) {
  platform::Pc& pc = call.pc;
  MapState& map = call.map;
  if (call.full_redraw_pending) {
    std::string problem = DrawMap(call);
    call.full_redraw_pending = false;
    if (!problem.empty()) {
      After after = MapProblem(call, problem);
      if (after != After::kNextPass) return after;
    }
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
            After after = MapProblem(call, problem);
            if (after != After::kNextPass) return after;
          }
        }
      } else {
        call.fetch_result = kNoStatusFile;  // the last states stay as they were
      }
    }
    if (call.fetch_result.rfind("OK", 0) != 0) return ShowFailure(call);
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

// The files the map is drawn from, its settings and its detectors; "" or
// what is wrong with them.
std::string ReadMapFiles(MapState& map, mouse::MouseState& mouse) {
  for (const std::string& problem : {ReadCoastTable(map), ReadAreaExtent(map)})
    if (!problem.empty()) return problem;
  std::optional<std::string> settings = platform::ReadFixedRecord(
      shared::kConfigName, shared::kConfigRecordLength, 1, shared::kConfigFileBytes);
  if (!settings) return "Brevanor.ini, the settings file, is missing or cannot be read";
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
  return ReadDetectorTable(map);
}

After RunAreaMap(platform::Pc& pc, MapState& map, mouse::MouseState& mouse) {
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
  AreaMapCall call(pc, map, mouse);
  std::string problem = ReadMapFiles(map, mouse);
  if (!problem.empty()) return ShowFileProblem(pc, call.policy, problem);
  call.date_line = MakeDateLine(pc.clock().Now());
  if (map.Publisher != nullptr) map.Publisher->Start(map);
  // A new call redraws and fetches first (the call's own state starts so).
  map.FetchBeforeRedraw = kTrue;
  if (map.FirstShownSteady < 0) map.FirstShownSteady = pc.clock().SteadySeconds();
  After after = After::kNextPass;
  while (after == After::kNextPass) after = Pass(call);
  return after;
}

}  // namespace

void ShowAreaMap(platform::Pc& pc, MapState& map, mouse::MouseState& mouse) {
  // Memory that runs out anywhere on the way is told like a file that
  // cannot be used, and the way back stays open.
  After after = After::kStartAgain;
  while (after == After::kStartAgain) {
    try {
      after = RunAreaMap(pc, map, mouse);
    } catch (const std::bad_alloc&) {
      after = ShowFileProblem(pc, PolicyOf(map.Options), "There is not enough memory for the freeway status map");
    }
  }
  Leave(pc);
}

}  // namespace freeway
