// The PC's low memory and the software interrupts the station raises: the
// interrupt vector table, the resident mouse driver (interrupt 0x33,
// functions 1 to 3) and the video BIOS (interrupt 0x10, function 0Fh).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/pc/pc.h"

namespace platform {

// The register record of a software interrupt: passed in, filled in again.
struct Registers {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t bp = 0;
  uint16_t si = 0;
  uint16_t di = 0;
  uint16_t flags = 0;
};

constexpr uint8_t kMouseInterrupt = 0x33;
constexpr uint8_t kVideoInterrupt = 0x10;
constexpr uint8_t kIretOpcode = 0xCF;

// What the vector of interrupt 0x33 leads to.
enum class MouseDriverKind {
  kNone,      // vector 0000:0000
  kIretStub,  // an empty handler: the vector points at an IRET
  kDriver,    // the emulated driver, pointer and buttons from the backend
  kSilent,    // a handler that answers every call with AX = 0
};

class PcBios {
 public:
  // Installs the mouse driver when the backend has a pointing device and
  // the PC's settings keep it; otherwise the vector is 0000:0000.
  explicit PcBios(Pc& pc);
  PcBios(const PcBios&) = delete;
  PcBios& operator=(const PcBios&) = delete;

  // Replaces what the mouse vector leads to (tests; a driver loaded late).
  // The pointer is hidden and the show counter starts again at -1.
  void InstallMouseDriver(MouseDriverKind kind);

  // Real-mode memory, segment:offset, wrapping at one megabyte.
  uint8_t ReadByte(uint16_t segment, uint16_t offset) const;
  uint16_t ReadWord(uint16_t segment, uint16_t offset) const;
  void WriteByte(uint16_t segment, uint16_t offset, uint8_t value);
  void WriteWord(uint16_t segment, uint16_t offset, uint16_t value);

  // Raises a software interrupt with the registers. An interrupt whose
  // vector leads nowhere known, or to an IRET, leaves them as they are.
  void Interrupt(uint8_t number, Registers& registers);

  // The driver's show counter: the pointer is shown while it is 0.
  int mouse_show_counter() const { return show_counter_; }

 private:
  void MouseDriver(Registers& registers);
  void VideoBios(Registers& registers);
  void SetVector(uint8_t number, uint16_t segment, uint16_t offset);

  Pc& pc_;
  std::vector<uint8_t> memory_;
  int show_counter_ = -1;
};

}  // namespace platform
