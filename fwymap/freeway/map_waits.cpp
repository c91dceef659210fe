// The waits of the freeway status screen: the failure prompt, and the
// map's own wait in mouse and in keyboard operation with its marker.
#include <algorithm>
#include <cstdio>
#include <string>

#include "fwymap/freeway/area_map_call.h"
#include "platform/pc/keyboard.h"
#include "shared/lines.h"

namespace freeway {

namespace {

constexpr uint8_t kMarkerCharacter = 15;
// The marker box and its cell stay on the screen from these on, to the
// last row and (at most) column 79; the box is cut at the screen's edge
// where a mode of 40 columns puts the starting cell in its last column.
constexpr int kMarkerFirstRow = 2, kMarkerFirstColumn = 2, kMarkerLastColumn = 79;

// A key as the program decodes it: its character, or the scan code of an
// extended key; nothing read leaves the code as it was.
void DecodeKey(const std::string& key, int16_t& key_code) {
  if (key.size() == 1) key_code = static_cast<unsigned char>(key[0]);
  if (key.size() >= 2) key_code = static_cast<unsigned char>(key[1]);
}

// Esc typed where the policy takes a single Esc for a stray press.
void DropStrayEscape(const AreaMapCall& call, int16_t& key_code) {
  if (key_code == kEscapeKey && call.policy.stray_escape_ignored) key_code = 0;
}

// The deliberate way out where a single press is none: Esc, or the right
// button, held down for some seconds. A press let go sooner starts the
// count again.
bool LeaveHeld(AreaMapCall& call, bool right_down) {
  const double hold = call.policy.leave_hold_seconds;
  if (hold <= 0) return false;
  const double now = call.pc.clock().SteadySeconds();
  auto held = [now, hold](bool down, double& since) {
    if (!down) {
      since = -1;
      return false;
    }
    if (since < 0) since = now;
    return now - since >= hold;
  };
  const bool escape = held(call.pc.backend().EscapeDown(), call.escape_held_since);
  const bool right = held(right_down, call.right_held_since);
  if (!escape && !right) return false;
  // The repeats of the held key are not for the menu.
  call.pc.keyboard().Clear();
  return true;
}

// The refresh by itself: the interval of FWYMAP.CFG has passed since the
// last fetch ended. Never without the setting.
bool RefreshDue(const AreaMapCall& call) {
  const int minutes = call.map.Options.RefreshMinutes;
  return minutes > 0 && call.pc.clock().SteadySeconds() - call.fetch_steady >= minutes * 60.0;
}

// A refresh by itself from the failure prompt retries what a busy line, a
// dead modem or a short reply left, but never overrides a person: a fetch
// cut short with Esc waits for Enter, unless nobody is at hand to press it.
bool RetriesByItself(const AreaMapCall& call) {
  return call.policy.retries_bail_out || shared::TrimBlanks(call.fetch_result) != "Bail Out";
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

void Zoom(AreaMapCall& call) {
  ShowZoomView(call.pc, call.map, call.mouse);
  call.full_redraw_pending = true;
  call.map.MapWindow = call.map.AreaExtent;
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

bool IsArrow(int16_t code) {
  return code == platform::kScanUp || code == platform::kScanDown || code == platform::kScanLeft ||
         code == platform::kScanRight;
}

}  // namespace

After FailureWait(AreaMapCall& call) {
  platform::Pc& pc = call.pc;
  const bool retries = RetriesByItself(call);
  const std::string next_try = NextTryText(call);
  if (call.policy.says_data_age && retries) {
    WritePrompt(call, {{26, 2, "Press Enter to Refresh"}, {27, 8, "Esc to Exit"}, {28, 2, next_try.c_str()}});
  } else {
    WritePrompt(call, {{26, 2, "Press Enter to Refresh"}, {27, 8, "Esc to Exit"}});
  }
  // Only a key pressed after the prompt appeared answers it.
  pc.Pump();
  pc.keyboard().Clear();
  int16_t code = 0;
  while (code != kEnterKey && code != kEscapeKey) {
    KeepTime(call);
    if (pc.backend().CloseRequested()) return After::kLeave;
    int16_t right = kFalse;
    if (call.policy.leave_hold_seconds > 0 && call.map.MousePresent != kFalse) {
      int16_t row = 0, column = 0, left = kFalse;
      mouse::QueryMouse(call.mouse, row, column, left, right);
    }
    if (LeaveHeld(call, right != kFalse)) return After::kLeave;
    DecodeKey(pc.Inkey(), code);
    DropStrayEscape(call, code);
    if (code != kEnterKey && code != kEscapeKey && retries && RefreshDue(call)) code = kEnterKey;
  }
  if (code == kEscapeKey) return After::kLeave;
  call.map.FetchBeforeRedraw = kTrue;
  return After::kNextPass;
}

After MouseWait(AreaMapCall& call) {
  platform::Pc& pc = call.pc;
  mouse::ShowMousePointer(call.mouse);
  WritePrompt(call, {{26, 2, "Press Enter to Refresh"},
                     {27, 2, "      Left Mouse to zoom"},
                     {28, 2, "      Right Mouse to exit"}});
  for (;;) {
    KeepTime(call);
    if (pc.KeyWaiting()) {
      // Any key refreshes; where a single Esc is a stray press it is dropped.
      if (pc.keyboard().Take() != "\x1b" || !call.policy.stray_escape_ignored) break;
    }
    int16_t row = 0, column = 0, left = kFalse, right = kFalse;
    mouse::QueryMouse(call.mouse, row, column, left, right);
    if (left != kFalse) {
      call.map.Zoom.PixelY = row;
      call.map.Zoom.PixelX = column;
      Zoom(call);
      break;
    }
    if (LeaveHeld(call, right != kFalse)) return After::kLeave;
    if ((right != kFalse && call.policy.right_button_leaves) || pc.backend().CloseRequested())
      return After::kLeave;
    call.map.FetchBeforeRedraw = kTrue;
    if (RefreshDue(call)) break;  // as a key
    pc.Yield();
  }
  ClearStatusLine(call);
  return After::kNextPass;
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
      return IsArrow(code) || code == platform::kScanF10 || code == kEnterKey || code == kEscapeKey;
    };
    while (!wanted(map.KeyCode)) {
      KeepTime(call);
      if (pc.backend().CloseRequested()) return After::kLeave;
      if (LeaveHeld(call, false)) {
        RestoreMarkerBox(call);
        return After::kLeave;
      }
      DecodeKey(pc.Inkey(), map.KeyCode);
      DropStrayEscape(call, map.KeyCode);
      if (!wanted(map.KeyCode) && RefreshDue(call)) map.KeyCode = kEnterKey;  // as Enter
    }
    int row = call.marker_row, column = call.marker_column;
    if (map.KeyCode == platform::kScanUp) --row;
    if (map.KeyCode == platform::kScanDown) ++row;
    if (map.KeyCode == platform::kScanLeft) --column;
    if (map.KeyCode == platform::kScanRight) ++column;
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
    if (IsArrow(map.KeyCode)) continue;
    // The wait ends: the map gets back what the marker covered.
    RestoreMarkerBox(call);
    if (map.KeyCode == kEscapeKey) return After::kLeave;
    if (map.KeyCode == platform::kScanF10) {
      map.Zoom.PixelX = static_cast<int16_t>(8 * call.marker_column);
      map.Zoom.PixelY = static_cast<float>(16 * call.marker_row);
      Zoom(call);
    } else {
      map.FetchBeforeRedraw = kTrue;
    }
    return After::kNextPass;
  }
}

}  // namespace freeway
