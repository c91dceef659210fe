/*
 * Runs a simulated Hayes modem as a state machine whose whole state sits in the Modem value handed
 * to each call. ModemReceive sorts terminal bytes by mode: they build a command line, abort a
 * dial, or go on to the far end while the escape sequence is watched for. A dial command only
 * queues a request, and the modem then waits until ModemCallEnded reports the outcome. The driver
 * has to call ModemTick when the time from ModemDeadline is reached, or an escape followed by
 * silence would stay incomplete.
 */
#include "tools/modemsim/hayes.h"

#include <cctype>
#include <cstdio>

namespace modemsim {
namespace {

constexpr int kCarriageReturnRegister = 3;
constexpr int kBackspaceRegister = 5;
constexpr int kEscapeCharRegister = 2;
constexpr int kGuardTimeRegister = 12;
constexpr Nanos kGuardUnitNs = 20 * kNanosPerMilli;  // S12 counts fiftieths of a second
constexpr std::size_t kCommandLineLimit = 255;
constexpr char kLineFeed = 10;

// The largest value each letter command takes; -1: it takes no number.
int LargestValue(char letter) {
  // D, S and & are handled before this table is asked, so they are missing here. An answer of -2
  // makes ParseCommandLine refuse the whole line.
  switch (letter) {
    case 'E': case 'H': case 'O': case 'Q': case 'V': case 'Z': case 'B': case 'C': case 'N': return 1;
    case 'X': return 4;
    case 'L': case 'M': return 3;
    case 'I': return 9;
    case 'A': case 'P': case 'T': return -1;
    default: return -2;  // not a command
  }
}

AtVerb VerbOf(char letter) {
  switch (letter) {
    case 'A': return AtVerb::Answer;
    case 'E': return AtVerb::Echo;
    case 'H': return AtVerb::Hook;
    case 'I': return AtVerb::Info;
    case 'L': return AtVerb::Volume;
    case 'M': return AtVerb::Speaker;
    case 'O': return AtVerb::Online;
    case 'Q': return AtVerb::Quiet;
    case 'V': return AtVerb::Verbose;
    case 'X': return AtVerb::ResultLevel;
    case 'Z': return AtVerb::Reset;
    // B, C, N, P and T end here; unknown letters were already refused through LargestValue.
    default: return AtVerb::NoEffect;
  }
}

// Reads decimal digits at `pos`; no digits gives 0. Returns false on a number
// too large for any register.
bool ReadNumber(std::string_view text, std::size_t& pos, int& value) {
  value = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    value = value * 10 + (text[pos] - '0');
    // Tested after each digit, so the value never passes 2559 and cannot overflow; "256" fails at
    // its third digit.
    if (value > 255) return false;
    ++pos;
  }
  return true;
}

bool CallIsUp(const Modem& modem) {
  return modem.mode == ModemMode::Online || modem.mode == ModemMode::OnlineCommand;
}

// Echo, result codes and information text all pass through here, so mute silences the modem while
// its state and events go on changing.
void Emit(Modem& modem, std::string_view bytes) {
  if (!modem.mute) modem.to_terminal.append(bytes);
}

void EmitResult(Modem& modem, ResultCode code, std::string_view verbose_text = {}) {
  Emit(modem, FormatResult(modem, code, verbose_text));
}

// Does not look at the quiet setting: under Q1 the result codes vanish, but information text is
// still sent.
void EmitInfo(Modem& modem, std::string_view text) {
  if (modem.settings.verbose) {
    Emit(modem, "\r\n");
    Emit(modem, text);
    Emit(modem, "\r\n");
  } else {
    Emit(modem, text);
    Emit(modem, "\r\n");
  }
}

std::string Seconds(Nanos ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(ns) / kNanosPerSecond);
  return text;
}

// Both fields go together, because ModemTick acts on the deadline alone: one left behind would
// drop a live call into command mode.
void ClearEscape(Modem& modem) {
  modem.plus_count = 0;
  modem.escape_at_ns.reset();
}

// The silence before an escape is measured from this moment, so "+++" typed right after CONNECT
// still needs its guard time first.
void GoOnline(Modem& modem, Nanos now_ns) {
  modem.mode = ModemMode::Online;
  modem.last_input_ns = now_ns;
  ClearEscape(modem);
}

void ExecuteCommandLine(Modem& modem, Nanos now_ns) {
  // The line is taken out of the modem and the assembly state reset before anything runs, because
  // several commands return early.
  const std::string line = modem.command_line;
  const bool overflow = modem.command_overflow;
  modem.last_command_line = line;
  modem.command_line.clear();
  modem.command_overflow = false;
  modem.line_state = Modem::LineState::Idle;

  // Parsing is complete before the first command runs: ATE0K gives ERROR and leaves the echo on,
  // since K is unknown. A line that went over the limit is refused unparsed, as its stored text is
  // cut short.
  const auto commands = overflow ? std::nullopt : ParseCommandLine(line);
  if (!commands) {
    EmitResult(modem, ResultCode::Error);
    return;
  }
  // Commands run from left to right and settings apply at once, so the closing result already
  // follows them: ATV0 is answered with "0" and a CR, ATQ1 with nothing.
  for (const AtCommand& command : *commands) {
    switch (command.verb) {
      case AtVerb::Answer:
        // Nobody is calling this modem.
        EmitResult(modem, ResultCode::NoCarrier);
        return;
      case AtVerb::Dial:
        // A held call has to be dropped before a new dial. ATH0DT555 does both in one line,
        // because H0 has set the mode back to Command by the time the dial is reached.
        if (modem.mode == ModemMode::OnlineCommand) {
          EmitResult(modem, ResultCode::Error);
          return;
        }
        // The rest of the line still runs, and OK follows as for any other command.
        if (command.dial_returns_to_command) break;
        modem.mode = ModemMode::Dialling;
        modem.events.push_back({ModemRequest::Dial, command.dial});
        return;  // the result comes when the call is answered or fails
      case AtVerb::Echo: modem.settings.echo = command.value == 1; break;
      case AtVerb::Quiet: modem.settings.quiet = command.value == 1; break;
      case AtVerb::Verbose: modem.settings.verbose = command.value == 1; break;
      case AtVerb::ResultLevel: modem.settings.result_level = command.value; break;
      case AtVerb::Hook:
        // H1, or H0 without a call, changes nothing and still ends in OK.
        if (command.value == 0 && CallIsUp(modem)) {
          modem.events.push_back({ModemRequest::HangUp, {}});
          modem.mode = ModemMode::Command;
          ClearEscape(modem);
        }
        break;
      case AtVerb::Online:
        // Only a call left with the escape can be resumed. Commands after O on the same line are
        // dropped in either case.
        if (modem.mode == ModemMode::OnlineCommand) {
          GoOnline(modem, now_ns);
          EmitResult(modem, ResultCode::Connect);
        } else {
          EmitResult(modem, ResultCode::NoCarrier);
        }
        return;
      case AtVerb::Reset:
        // The hang-up is queued before the mode changes, since CallIsUp reads the mode. Unlike Z,
        // &F resets the settings and keeps the call.
        if (CallIsUp(modem)) modem.events.push_back({ModemRequest::HangUp, {}});
        modem.mode = ModemMode::Command;
        ClearEscape(modem);
        modem.settings = FactorySettings();
        break;
      case AtVerb::FactoryReset: modem.settings = FactorySettings(); break;
      case AtVerb::DcdMode: modem.settings.dcd_mode = command.value; break;
      case AtVerb::DtrMode: modem.settings.dtr_mode = command.value; break;
      case AtVerb::ViewProfile: {
        const ModemSettings& now = modem.settings;
        char text[96];
        std::snprintf(text, sizeof text, "E%d Q%d V%d X%d &C%d &D%d", now.echo ? 1 : 0, now.quiet ? 1 : 0,
                      now.verbose ? 1 : 0, now.result_level, now.dcd_mode, now.dtr_mode);
        EmitInfo(modem, "ACTIVE PROFILE:");
        EmitInfo(modem, text);
        std::string registers;
        // With factory settings the list begins "S00:000 S02:043 S03:013", 43 being the code of
        // '+'.
        for (int index : {0, 2, 3, 4, 5, 6, 7, 8, 10, 12}) {
          std::snprintf(text, sizeof text, "%sS%02d:%03d", registers.empty() ? "" : " ", index, now.registers[index]);
          registers += text;
        }
        EmitInfo(modem, registers);
        break;
      }
      // ParseCommandLine has limited the index to below kRegisterCount and the value to 255, so
      // neither is checked again here.
      case AtVerb::SetRegister: modem.settings.registers[command.register_index] = command.value; break;
      case AtVerb::QueryRegister: {
        char text[8];
        std::snprintf(text, sizeof text, "%03d", modem.settings.registers[command.register_index]);
        EmitInfo(modem, text);
        break;
      }
      case AtVerb::Info: EmitInfo(modem, "MODEMSIM 2400"); break;
      case AtVerb::Volume:
      case AtVerb::Speaker:
      case AtVerb::Ampersand:
      case AtVerb::NoEffect: break;
    }
  }
  EmitResult(modem, ResultCode::Ok);
}

void CommandByte(Modem& modem, char byte, Nanos now_ns) {
  // Echo comes before the byte is acted on, so the CR that ends ATE0 is still echoed, ahead of the
  // OK.
  if (modem.settings.echo) Emit(modem, std::string_view(&byte, 1));
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(byte)));
  switch (modem.line_state) {
    case Modem::LineState::Idle:
      if (upper == 'A') modem.line_state = Modem::LineState::SawA;
      return;
    case Modem::LineState::SawA:
      // A further A keeps this state, so "AAT" still opens a command line.
      if (upper == 'T') {
        modem.line_state = Modem::LineState::InCommand;
        modem.command_line.clear();
        modem.command_overflow = false;
      } else if (byte == '/') {
        // The slash runs the command at once, with no CR. The old line is copied back because
        // ExecuteCommandLine reads it from command_line.
        modem.command_line = modem.last_command_line;
        ExecuteCommandLine(modem, now_ns);
      } else if (upper != 'A') {
        modem.line_state = Modem::LineState::Idle;
      }
      return;
    case Modem::LineState::InCommand:
      // The registers are read for each byte, so a new S3 or S5 value counts from the next line
      // on. They are compared before the printable test, so a printable character set there acts
      // as the control key.
      if (byte == static_cast<char>(modem.settings.registers[kCarriageReturnRegister])) {
        ExecuteCommandLine(modem, now_ns);
      } else if (byte == static_cast<char>(modem.settings.registers[kBackspaceRegister])) {
        // Only text after "AT" can be erased; on an empty line the key does nothing.
        if (!modem.command_line.empty()) modem.command_line.pop_back();
      } else if (static_cast<unsigned char>(byte) >= 32 && byte != 127) {
        if (modem.command_line.size() < kCommandLineLimit) {
          modem.command_line.push_back(byte);
        } else {
          // Stays set until the line ends, even when backspaces make room again, because
          // characters have already been lost.
          modem.command_overflow = true;
        }
      }
      return;
  }
}

}  // namespace

ModemSettings FactorySettings() {
  // Registers not set below stay 0. The state machine itself acts on S2, S3, S5 and S12; others
  // are only stored and shown here.
  ModemSettings settings;
  settings.registers[kEscapeCharRegister] = '+';
  settings.registers[kCarriageReturnRegister] = 13;
  settings.registers[4] = 10;                    // line feed
  settings.registers[kBackspaceRegister] = 8;
  settings.registers[6] = 2;                     // seconds to wait for a dial tone
  settings.registers[7] = 50;                    // seconds to wait for the carrier
  settings.registers[8] = 2;                     // seconds of a ',' pause
  settings.registers[10] = 14;
  settings.registers[kGuardTimeRegister] = 50;   // one second
  return settings;
}

// An empty body gives an empty list rather than no value, so a bare AT is answered with OK.
std::optional<std::vector<AtCommand>> ParseCommandLine(std::string_view body) {
  std::vector<AtCommand> commands;
  std::size_t pos = 0;
  while (pos < body.size()) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(body[pos])));
    ++pos;
    if (letter == ' ') continue;
    AtCommand command;
    // A dial string takes everything up to a semicolon or the end: "DT555E0" is one dial, while
    // "DT555;E0" is a dial followed by an echo command.
    if (letter == 'D') {
      const std::string_view rest = body.substr(pos);
      const std::size_t semicolon = rest.find(';');
      command.verb = AtVerb::Dial;
      command.dial = std::string(rest.substr(0, semicolon));
      commands.push_back(command);
      if (semicolon == std::string_view::npos) break;
      commands.back().dial_returns_to_command = true;
      pos += semicolon + 1;
      continue;
    }
    if (letter == 'S') {
      int index = 0;
      // The index must be followed by '?' or '=', so "S12" alone is refused, as is "S40?". Missing
      // digits read as 0: "S?" asks for register 0 and "S12=" sets the guard time to 0.
      if (!ReadNumber(body, pos, index) || index >= kRegisterCount || pos >= body.size()) return std::nullopt;
      command.register_index = index;
      if (body[pos] == '?') {
        ++pos;
        command.verb = AtVerb::QueryRegister;
      } else if (body[pos] == '=') {
        ++pos;
        command.verb = AtVerb::SetRegister;
        if (!ReadNumber(body, pos, command.value)) return std::nullopt;
      } else {
        return std::nullopt;
      }
      commands.push_back(command);
      continue;
    }
    if (letter == '&') {
      // A letter has to follow the ampersand directly; a missing number after it counts as 0.
      if (pos >= body.size() || !std::isalpha(static_cast<unsigned char>(body[pos]))) return std::nullopt;
      const char setting = static_cast<char>(std::toupper(static_cast<unsigned char>(body[pos])));
      ++pos;
      command.verb = setting == 'F'   ? AtVerb::FactoryReset
                     : setting == 'C' ? AtVerb::DcdMode
                     : setting == 'D' ? AtVerb::DtrMode
                     : setting == 'V' ? AtVerb::ViewProfile
                                      : AtVerb::Ampersand;
      if (!ReadNumber(body, pos, command.value)) return std::nullopt;
      commands.push_back(command);
      continue;
    }
    const int largest = LargestValue(letter);
    if (largest == -2) return std::nullopt;
    command.verb = VerbOf(letter);
    // No number is read after A, P or T, so the digit in "P1" is taken as the next command letter
    // and the line is refused.
    if (largest >= 0) {
      if (!ReadNumber(body, pos, command.value) || command.value > largest) return std::nullopt;
    }
    commands.push_back(command);
  }
  return commands;
}

int NumericConnectCode(int line_bps) {
  switch (line_bps) {
    case 1200: return 5;
    case 2400: return 10;
    case 4800: return 11;
    case 9600: return 12;
    // 300 and any speed not listed share the code of the plain CONNECT.
    default: return 1;
  }
}

std::string FormatResult(const Modem& modem, ResultCode code, std::string_view verbose_text) {
  if (modem.settings.quiet) return {};
  const int level = modem.settings.result_level;
  // Lower result levels report what they cannot name as NO CARRIER.
  const bool names_busy = level >= 3;
  const bool names_dialtone = level == 2 || level == 4;
  // At level 3 BUSY keeps its name and a missing dial tone becomes NO CARRIER; at level 2 it is
  // the other way round. The replacement text goes too, or it would give away what the level
  // hides.
  if ((code == ResultCode::Busy && !names_busy) || (code == ResultCode::NoDialtone && !names_dialtone)) {
    code = ResultCode::NoCarrier;
    verbose_text = {};
  }

  std::string text;
  int number = 0;
  switch (code) {
    case ResultCode::Ok: text = "OK"; number = 0; break;
    case ResultCode::Connect:
      // At level 4 a 2400 bps call reads "CONNECT 2400", or 10 in numeric form; at level 0 it
      // reads "CONNECT", or 1.
      if (level == 0 || modem.line_bps == 300) {
        text = "CONNECT";
        number = 1;
      } else {
        text = "CONNECT " + std::to_string(modem.line_bps);
        number = NumericConnectCode(modem.line_bps);
      }
      break;
    case ResultCode::NoCarrier: text = "NO CARRIER"; number = 3; break;
    case ResultCode::Error: text = "ERROR"; number = 4; break;
    case ResultCode::NoDialtone: text = "NO DIALTONE"; number = 6; break;
    case ResultCode::Busy: text = "BUSY"; number = 7; break;
  }
  // The numeric form ends in a bare CR and leaves before the replacement text is used, which
  // therefore shows only under V1.
  if (!modem.settings.verbose) return std::to_string(number) + "\r";
  if (!verbose_text.empty()) text = std::string(verbose_text);
  return "\r\n" + text + "\r\n";
}

void ModemTick(Modem& modem, Nanos now_ns) {
  // Calling this early or repeatedly does no harm: it waits for the deadline, and ClearEscape then
  // removes it, so OK is sent once for each escape.
  if (modem.mode == ModemMode::Online && modem.escape_at_ns && now_ns >= *modem.escape_at_ns) {
    modem.notes.push_back("+++ after " + Seconds(modem.escape_silence_ns) +
                          " of silence from the terminal: command mode, the call still up");
    modem.mode = ModemMode::OnlineCommand;
    modem.line_state = Modem::LineState::Idle;
    ClearEscape(modem);
    EmitResult(modem, ResultCode::Ok);
  }
}

std::optional<Nanos> ModemDeadline(const Modem& modem) {
  // Empty while online too, unless a full escape is waiting for its closing silence.
  if (modem.mode == ModemMode::Online) return modem.escape_at_ns;
  return std::nullopt;
}

// The bytes of one call share one time, so the gaps between them count as zero: "+++" arriving in
// one piece passes the test for closely spaced characters.
void ModemReceive(Modem& modem, std::string_view bytes, Nanos now_ns) {
  // Silence that lasted until these bytes came may have completed an escape.
  ModemTick(modem, now_ns);
  std::string to_remote;
  auto flush_to_remote = [&] {
    if (!to_remote.empty()) modem.events.push_back({ModemRequest::ToRemote, std::move(to_remote)});
    // A moved-from string has unspecified contents, so it is emptied before it is used again.
    to_remote.clear();
  };
  for (const char byte : bytes) {
    // The mode is read anew for each byte because a byte can change it. The key that aborts a dial
    // is swallowed, and what follows it in the same chunk is command input.
    switch (modem.mode) {
      case ModemMode::Dialling:
        // Any key aborts the dial; a line feed after the command's CR does not.
        if (byte == kLineFeed) break;
        modem.events.push_back({ModemRequest::HangUp, {}});
        modem.mode = ModemMode::Command;
        modem.line_state = Modem::LineState::Idle;
        EmitResult(modem, ResultCode::NoCarrier);
        break;
      case ModemMode::Online: {
        const int escape_char = modem.settings.registers[kEscapeCharRegister];
        // The factory value of 50 gives 50 x 20 ms = 1 s: the first escape character needs at
        // least that much silence before it, and the next two must each follow in less.
        const Nanos guard_ns = modem.settings.registers[kGuardTimeRegister] * kGuardUnitNs;
        const Nanos gap_ns = now_ns - modem.last_input_ns;
        const bool quiet_before = guard_ns == 0 || gap_ns >= guard_ns;
        const bool close_after = guard_ns == 0 || gap_ns < guard_ns;
        // A value above 127 in S2 turns the escape off, so ATS2=255 lets every byte pass as plain
        // data.
        if (escape_char <= 127 && byte == static_cast<char>(escape_char)) {
          if (modem.plus_count == 0) {
            modem.plus_count = quiet_before ? 1 : 0;
            modem.escape_silence_ns = gap_ns;
            // after_escape_char limits the note to the first character of a run, so a "+++" typed
            // too soon is logged once and not three times.
            if (!quiet_before && !modem.after_escape_char) {
              modem.notes.push_back("+ after only " + Seconds(gap_ns) +
                                    " of silence from the terminal: data, no escape");
            }
          } else if (modem.plus_count < 3 && close_after) {
            ++modem.plus_count;
          } else {
            ClearEscape(modem);  // a fourth escape character, or too slow
          }
          // Any byte that arrives before this time, a fourth escape character included, cancels
          // the escape through ClearEscape.
          if (modem.plus_count == 3) modem.escape_at_ns = now_ns + guard_ns;
        } else {
          ClearEscape(modem);
        }
        // A Hayes modem passes the escape characters on as data too.
        to_remote.push_back(byte);
        modem.last_input_ns = now_ns;
        modem.after_escape_char = escape_char <= 127 && byte == static_cast<char>(escape_char);
        // Without a guard time the escape completes inside the loop. The gathered data is queued
        // first, because later bytes of the chunk are commands and may queue a HangUp that has to
        // come after it.
        if (modem.plus_count == 3 && guard_ns == 0) {
          flush_to_remote();
          ModemTick(modem, now_ns);
        }
        break;
      }
      case ModemMode::Command:
      case ModemMode::OnlineCommand:
        CommandByte(modem, byte, now_ns);
        break;
    }
  }
  flush_to_remote();
}

void ModemCallEnded(Modem& modem, CallOutcome outcome, Nanos now_ns, std::string_view verbose_text) {
  // An outcome that arrives after a key press has aborted the dial is ignored; otherwise it would
  // put the modem online with no dial pending.
  if (modem.mode != ModemMode::Dialling) return;
  switch (outcome) {
    case CallOutcome::Connected:
      GoOnline(modem, now_ns);
      EmitResult(modem, ResultCode::Connect, verbose_text);
      return;
    case CallOutcome::Busy: modem.mode = ModemMode::Command; EmitResult(modem, ResultCode::Busy, verbose_text); return;
    case CallOutcome::NoDialtone:
      modem.mode = ModemMode::Command;
      EmitResult(modem, ResultCode::NoDialtone, verbose_text);
      return;
    case CallOutcome::NoCarrier:
      modem.mode = ModemMode::Command;
      EmitResult(modem, ResultCode::NoCarrier, verbose_text);
      return;
  }
}

void ModemCarrierLost(Modem& modem) {
  // After a hang-up by command the mode is already Command, so a late report from the far end
  // gives no extra NO CARRIER. A pending dial ends here as well.
  if (modem.mode == ModemMode::Command) return;
  modem.mode = ModemMode::Command;
  modem.line_state = Modem::LineState::Idle;
  ClearEscape(modem);
  EmitResult(modem, ResultCode::NoCarrier);
}

void ModemTerminalGone(Modem& modem) {
  if (modem.mode != ModemMode::Command) modem.events.push_back({ModemRequest::HangUp, {}});
  modem.mode = ModemMode::Command;
  modem.line_state = Modem::LineState::Idle;
  modem.command_line.clear();
  modem.command_overflow = false;
  ClearEscape(modem);
  // Unread output is dropped so that the next program to open the port does not receive it.
  // Settings and the line kept for A/ survive.
  modem.to_terminal.clear();
}

}  // namespace modemsim
