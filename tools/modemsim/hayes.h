// The Hayes command set of the simulated modem: command-line parsing and the
// modem's state machine. Pure logic: time comes in as an argument, bytes for
// the terminal collect in `to_terminal`, and what the modem wants done with
// the call is left in `events` for the driver.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace modemsim {

// Monotonic time in nanoseconds.
using Nanos = std::int64_t;
constexpr Nanos kNanosPerMilli = 1'000'000;
constexpr Nanos kNanosPerSecond = 1'000'000'000;

// ---- Command line parsing ------------------------------------------------

enum class AtVerb {
  Answer,         // A
  Dial,           // D<dial string>[;]
  Echo,           // E0/E1
  Hook,           // H0/H1
  Info,           // In
  Volume,         // Ln (accepted, no effect)
  Speaker,        // Mn (accepted, no effect)
  Online,         // O
  Quiet,          // Q0/Q1
  Verbose,        // V0/V1
  ResultLevel,    // X0..X4
  Reset,          // Z
  FactoryReset,   // &F
  DcdMode,        // &C0/&C1 (reported by &V)
  DtrMode,        // &D0..&D3 (reported by &V)
  ViewProfile,    // &V
  Ampersand,      // other &x settings, &W among them (accepted, no effect)
  SetRegister,    // Sn=v
  QueryRegister,  // Sn?
  NoEffect,       // B, C, N, P, T: accepted, no effect
};

struct AtCommand {
  AtVerb verb = AtVerb::NoEffect;
  int value = 0;           // the number after the letter, or the register value
  int register_index = 0;  // for S commands
  std::string dial;        // for D: the dial string as typed, without a trailing ';'
  bool dial_returns_to_command = false;  // D...; (no call is placed)
};

constexpr int kRegisterCount = 40;

// Parses the text between "AT" and the CR. Returns no value when any part of
// the line is not a command this modem knows; then nothing is executed.
std::optional<std::vector<AtCommand>> ParseCommandLine(std::string_view body);

// ---- The modem ----------------------------------------------------------

enum class ResultCode { Ok, Connect, NoCarrier, Error, NoDialtone, Busy };

// How a dial attempt ended, as reported by the driver.
enum class CallOutcome { Connected, Busy, NoDialtone, NoCarrier };

enum class ModemMode {
  Command,        // no call; the terminal talks to the modem
  Dialling,       // dial command taken, waiting for the far end
  Online,         // call up; bytes go to the far end
  OnlineCommand,  // call up, escaped to command mode with "+++"
};

struct ModemSettings {
  bool echo = true;      // E1
  bool verbose = true;   // V1
  bool quiet = false;    // Q0
  int result_level = 4;  // X4
  int dcd_mode = 1;      // &C1
  int dtr_mode = 2;      // &D2
  std::array<int, kRegisterCount> registers{};
};

ModemSettings FactorySettings();

enum class ModemRequest { Dial, HangUp, ToRemote };

struct ModemEvent {
  ModemRequest request = ModemRequest::ToRemote;
  std::string data;  // Dial: the dial string as typed; ToRemote: the bytes
};

struct Modem {
  ModemSettings settings = FactorySettings();
  ModemMode mode = ModemMode::Command;
  int line_bps = 2400;
  bool mute = false;  // a dead modem: no echo, no result codes

  // Command line assembly.
  enum class LineState { Idle, SawA, InCommand };
  LineState line_state = LineState::Idle;
  std::string command_line;
  bool command_overflow = false;
  std::string last_command_line;  // for "A/"

  // Escape sequence tracking while online.
  Nanos last_input_ns = 0;  // last byte from the terminal, or the moment of CONNECT
  int plus_count = 0;
  Nanos escape_silence_ns = 0;        // the silence before the first "+"
  bool after_escape_char = false;     // the last byte was a "+"
  std::optional<Nanos> escape_at_ns;  // "+++" seen, command mode at this time if all stays quiet

  std::string to_terminal;
  std::vector<ModemEvent> events;
  // What the modem made of an escape, for the driver's log: how long the
  // terminal was silent before "+++", and whether it took it.
  std::vector<std::string> notes;
};

// Bytes typed by the terminal at time `now_ns`.
void ModemReceive(Modem& modem, std::string_view bytes, Nanos now_ns);
// Lets the modem act on the passing of time (the guard time after "+++").
void ModemTick(Modem& modem, Nanos now_ns);
// When ModemTick next has something to do.
std::optional<Nanos> ModemDeadline(const Modem& modem);
// The driver's answer to a Dial event. `verbose_text` replaces the usual text
// of the result code when not empty (a scenario of an odd modem).
void ModemCallEnded(Modem& modem, CallOutcome outcome, Nanos now_ns, std::string_view verbose_text = {});
// The far end has hung up.
void ModemCarrierLost(Modem& modem);
// The terminal closed the port (the DTR line of a real port dropping): the
// call goes down without a result code and the half-typed command is lost.
void ModemTerminalGone(Modem& modem);

// The result code as this modem sends it with its present settings; empty
// under Q1. Exposed for tests.
std::string FormatResult(const Modem& modem, ResultCode code, std::string_view verbose_text = {});
int NumericConnectCode(int line_bps);

}  // namespace modemsim
