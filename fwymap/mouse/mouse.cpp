/*
 * Calls the resident mouse driver and turns its answers into the units of the current screen mode.
 * Showing, hiding and querying go through CallMouseDriver, which looks for a driver on the first
 * call and keeps the finding in MouseState, so one MouseState should serve the whole run. A query
 * also asks the video BIOS for the mode, because the scaling depends on it.
 */
#include "fwymap/mouse/mouse.h"

#include "shared/decimal.h"

namespace mouse {

namespace {

// Vectors take four bytes each, so that of interrupt 0x33 is at 0x33 * 4 = 0xCC, offset word
// first.
constexpr uint16_t kVectorOffsetAddress = 0x00CC;   // of segment 0
constexpr uint16_t kVectorSegmentAddress = 0x00CE;

int16_t ScreenModeCode(uint8_t bios_mode) {
  switch (bios_mode) {
    case 0x03: return 0;
    case 0x04: return 1;
    case 0x06: return 2;
    case 0x0D: return 7;
    case 0x0E: return 8;
    case 0x10: return 9;
    case 0x0F: return 10;
    case 0x11: return 11;
    case 0x12: return 12;
    case 0x13: return 13;
    // Modes not listed become 3, for which QueryMouse leaves pixels unscaled.
    default: return 3;
  }
}

}  // namespace

void CallMouseDriver(MouseState& mouse, int16_t& AX, int16_t& BX, int16_t& CX, int16_t& DX) {
  const bool checked_before = mouse.MouseDriverChecked != kFalse;
  if (!checked_before) {
    int32_t offset = mouse.Bios.ReadWord(0, kVectorOffsetAddress);
    int32_t segment = mouse.Bios.ReadWord(0, kVectorSegmentAddress);
    // A zero vector, or one leading straight to an IRET, has no driver behind it; that is settled
    // without raising the interrupt.
    if ((segment == 0 && offset == 0) ||
        mouse.Bios.ReadByte(static_cast<uint16_t>(segment), static_cast<uint16_t>(offset)) ==
            platform::kIretOpcode) {
      mouse.MouseDriverPresent = kFalse;
      mouse.MouseDriverChecked = kTrue;
    }
  }
  if (mouse.MouseDriverChecked != kFalse && mouse.MouseDriverPresent == kFalse) return;

  platform::Registers& r = mouse.MouseRegisters;
  r.ax = static_cast<uint16_t>(AX);
  r.bx = static_cast<uint16_t>(BX);
  r.cx = static_cast<uint16_t>(CX);
  r.dx = static_cast<uint16_t>(DX);
  mouse.Bios.Interrupt(platform::kMouseInterrupt, r);
  AX = static_cast<int16_t>(r.ax);
  BX = static_cast<int16_t>(r.bx);
  CX = static_cast<int16_t>(r.cx);
  DX = static_cast<int16_t>(r.dx);
  if (checked_before) return;

  // The first call on a vector that looked valid: a driver answers AX <> 0.
  if (AX != 0) mouse.MouseDriverPresent = kTrue;
  // If AX came back 0 the present flag is still false, so later calls return early.
  mouse.MouseDriverChecked = kTrue;
}

void ShowMousePointer(MouseState& mouse) {
  int16_t ax = 1, bx = 0, cx = 0, dx = 0;
  CallMouseDriver(mouse, ax, bx, cx, dx);
}

void HideMousePointer(MouseState& mouse) {
  int16_t ax = 2, bx = 0, cx = 0, dx = 0;
  CallMouseDriver(mouse, ax, bx, cx, dx);
}

void QueryMouse(MouseState& mouse, int16_t& Row, int16_t& Column, int16_t& LeftDown,
                int16_t& RightDown) {
  // The old button word goes in, so without a driver it comes back unchanged.
  int16_t ax = 3, bx = mouse.MouseButtonWord, cx = Column, dx = Row;
  CallMouseDriver(mouse, ax, bx, cx, dx);
  mouse.MouseButtonWord = bx;
  Column = cx;
  Row = dx;

  int16_t mode = 0, columns = 0;
  GetScreenMode(mouse, mode, columns);
  switch (mode) {
    case 0:  // text cells, from 1; the driver reports multiples of 8
      // A reported 16 is cell 16 / 8 + 1 = 3.
      Row = shared::RoundToInt16(Row / 8.0 + 1);
      Column = shared::RoundToInt16(Column / 8.0 + 1);
      break;
    case 1:
    case 7:
    case 13:  // 320 wide, reported on a 640-wide scale
      Column = shared::RoundToInt16(Column / 2.0);
      break;
    default: break;  // pixels as reported
  }
  LeftDown = (mouse.MouseButtonWord & 1) != 0 ? kTrue : kFalse;
  RightDown = (mouse.MouseButtonWord & 2) != 0 ? kTrue : kFalse;
}

void GetScreenMode(MouseState& mouse, int16_t& Mode, int16_t& Columns) {
  platform::Registers r;
  r.ax = 0x0F00;
  mouse.Bios.Interrupt(platform::kVideoInterrupt, r);
  // AH holds the columns and AL the mode: 0x5003 gives 80 columns and code 0.
  Columns = static_cast<int16_t>(r.ax >> 8);
  Mode = ScreenModeCode(static_cast<uint8_t>(r.ax & 0xFF));
}

}  // namespace mouse
