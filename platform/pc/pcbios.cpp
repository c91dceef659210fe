#include "platform/pc/pcbios.h"

#include <algorithm>

namespace platform {

namespace {

constexpr uint32_t kMemoryBytes = 0x100000;

// Where the handlers live. The byte at each entry is its first instruction:
// only the IRET of the BIOS's dummy handler is ever looked at by a caller.
struct Entry {
  uint16_t segment;
  uint16_t offset;
  uint8_t first_byte;
};
constexpr Entry kVideoEntry{0xF000, 0xF065, 0xFB};       // STI
constexpr Entry kDummyEntry{0xF000, 0xFF53, kIretOpcode};
constexpr Entry kDriverEntry{0x0D00, 0x0100, 0xEB};      // JMP short
constexpr Entry kSilentEntry{0x0D40, 0x0000, 0x31};      // XOR AX,AX; IRET

uint32_t Linear(uint16_t segment, uint16_t offset) {
  return ((static_cast<uint32_t>(segment) << 4) + offset) % kMemoryBytes;
}

uint8_t Low(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }

}  // namespace

PcBios::PcBios(Pc& pc) : pc_(pc), memory_(kMemoryBytes, 0) {
  for (Entry entry : {kVideoEntry, kDummyEntry, kDriverEntry, kSilentEntry})
    WriteByte(entry.segment, entry.offset, entry.first_byte);
  WriteByte(kSilentEntry.segment, kSilentEntry.offset + 1, 0xC0);
  WriteByte(kSilentEntry.segment, kSilentEntry.offset + 2, kIretOpcode);
  // Unused vectors lead to the dummy handler, as the BIOS leaves them.
  for (int number = 0; number < 256; ++number)
    SetVector(static_cast<uint8_t>(number), kDummyEntry.segment, kDummyEntry.offset);
  SetVector(kVideoInterrupt, kVideoEntry.segment, kVideoEntry.offset);
  bool driver = pc.settings().mouse_driver && pc.backend().Pointer().present;
  InstallMouseDriver(driver ? MouseDriverKind::kDriver : MouseDriverKind::kNone);
}

void PcBios::InstallMouseDriver(MouseDriverKind kind) {
  switch (kind) {
    case MouseDriverKind::kNone: SetVector(kMouseInterrupt, 0, 0); break;
    case MouseDriverKind::kIretStub:
      SetVector(kMouseInterrupt, kDummyEntry.segment, kDummyEntry.offset);
      break;
    case MouseDriverKind::kDriver:
      SetVector(kMouseInterrupt, kDriverEntry.segment, kDriverEntry.offset);
      break;
    case MouseDriverKind::kSilent:
      SetVector(kMouseInterrupt, kSilentEntry.segment, kSilentEntry.offset);
      break;
  }
  if (show_counter_ == 0) pc_.backend().ShowPointer(false);
  show_counter_ = -1;
}

uint8_t PcBios::ReadByte(uint16_t segment, uint16_t offset) const {
  return memory_[Linear(segment, offset)];
}

uint16_t PcBios::ReadWord(uint16_t segment, uint16_t offset) const {
  return static_cast<uint16_t>(ReadByte(segment, offset) |
                               ReadByte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

void PcBios::WriteByte(uint16_t segment, uint16_t offset, uint8_t value) {
  memory_[Linear(segment, offset)] = value;
}

void PcBios::WriteWord(uint16_t segment, uint16_t offset, uint16_t value) {
  WriteByte(segment, offset, Low(value));
  WriteByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void PcBios::SetVector(uint8_t number, uint16_t segment, uint16_t offset) {
  WriteWord(0, static_cast<uint16_t>(number * 4), offset);
  WriteWord(0, static_cast<uint16_t>(number * 4 + 2), segment);
}

void PcBios::Interrupt(uint8_t number, Registers& registers) {
  uint16_t offset = ReadWord(0, static_cast<uint16_t>(number * 4));
  uint16_t segment = ReadWord(0, static_cast<uint16_t>(number * 4 + 2));
  uint32_t target = Linear(segment, offset);
  if (target == Linear(kVideoEntry.segment, kVideoEntry.offset)) {
    VideoBios(registers);
  } else if (target == Linear(kDriverEntry.segment, kDriverEntry.offset)) {
    MouseDriver(registers);
  } else if (target == Linear(kSilentEntry.segment, kSilentEntry.offset)) {
    registers.ax = 0;
  }
  // Anything else is an IRET, or memory that holds no handler: nothing runs.
}

void PcBios::MouseDriver(Registers& registers) {
  switch (registers.ax) {
    case 1:  // show the pointer: the counter counts up to 0, no further
      if (show_counter_ < 0 && ++show_counter_ == 0) pc_.backend().ShowPointer(true);
      break;
    case 2:  // hide the pointer
      if (show_counter_-- == 0) pc_.backend().ShowPointer(false);
      break;
    case 3: {  // position and buttons, in the virtual screen of the mode
      // The hardware keeps the driver current; here the backend is asked now.
      pc_.Pump();
      PointerState pointer = pc_.backend().Pointer();
      const ModeGeometry& mode = pc_.screen().geometry();
      int x = std::clamp(pointer.x, 0, mode.width - 1);
      int y = std::clamp(pointer.y, 0, mode.height - 1);
      switch (pc_.screen().mode()) {
        case VideoMode::kText80:  // 640 x 200, one cell is 8 x 8
          x = x / 8 * 8;
          y = y / mode.cell_height * 8;
          break;
        case VideoMode::kCga320:  // reported on a 640-wide scale
          x *= 2;
          break;
        case VideoMode::kEga640x350:
        case VideoMode::kVga640x480: break;
      }
      registers.bx = static_cast<uint16_t>((pointer.left ? 1 : 0) | (pointer.right ? 2 : 0));
      registers.cx = static_cast<uint16_t>(x);
      registers.dx = static_cast<uint16_t>(y);
      break;
    }
    default: break;  // the station calls no other function
  }
}

void PcBios::VideoBios(Registers& registers) {
  if ((registers.ax >> 8) != 0x0F) return;
  uint16_t mode = static_cast<uint16_t>(pc_.screen().mode());
  uint16_t columns = static_cast<uint16_t>(pc_.screen().geometry().columns);
  registers.ax = static_cast<uint16_t>(columns << 8 | (mode & 0xFF));
  registers.bx = static_cast<uint16_t>(registers.bx & 0x00FF);  // BH: page 0
}

}  // namespace platform
