// MOUSE: the calls on the resident mouse driver (interrupt 0x33) and the
// video BIOS query of the display mode (interrupt 0x10) that the map
// screens use. On its first call the module checks for a driver, once.
#pragma once
#include <cstdint>

#include "platform/pc/pcbios.h"

namespace mouse {

// Flags are 16-bit integers: -1 true, 0 false.
constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;

// The module's state for the whole run.
struct MouseState {
  platform::PcBios& Bios;  // the PC whose driver and BIOS are called
  int16_t MouseDriverChecked = kFalse;
  int16_t MouseDriverPresent = kFalse;
  // Bit 0 left button down, bit 1 right button down, from the last query.
  int16_t MouseButtonWord = 0;
  platform::Registers MouseRegisters{};
};

// One driver call; the four arguments in and out. Does nothing without a driver.
void CallMouseDriver(MouseState& mouse, int16_t& AX, int16_t& BX, int16_t& CX, int16_t& DX);
void ShowMousePointer(MouseState& mouse);
void HideMousePointer(MouseState& mouse);
// Row and Column in the units of the screen mode: text cells from 1 in text
// mode, pixels from the top-left corner in the graphics modes.
void QueryMouse(MouseState& mouse, int16_t& Row, int16_t& Column, int16_t& LeftDown,
                int16_t& RightDown);
// The screen mode code of the BIOS video mode, and the text columns.
void GetScreenMode(MouseState& mouse, int16_t& Mode, int16_t& Columns);

}  // namespace mouse
