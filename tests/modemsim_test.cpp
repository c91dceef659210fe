// The modem simulator's own logic: AT commands, escape timing, line pacing,
// dial strings and the phone book, the detector list, the traffic model and
// its classing, the detector system's traffic files, and the data centre's
// answers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "tests/station_dir.h"
#include "tools/modemsim/centre.h"
#include "tools/modemsim/dial.h"
#include "tools/modemsim/hayes.h"
#include "tools/modemsim/options.h"
#include "tools/modemsim/pacer.h"
#include "tools/modemsim/pems.h"
#include "tools/modemsim/scenario.h"
#include "tools/modemsim/traffic.h"

namespace modemsim {
namespace {

// Every time in these tests is a number handed to the code under test, so nothing sleeps or reads
// a clock to measure a delay. A check can therefore fall one nanosecond or one millisecond to
// either side of a limit.
constexpr Nanos kMs = kNanosPerMilli;
constexpr Nanos kS = kNanosPerSecond;

// Returns what the modem has queued for the terminal and empties the queue, so the next check sees
// just the output produced since. The clear() is needed because a moved-from string is left in an
// unspecified state. Calls that ignore the result are there to throw output away.
std::string Take(Modem& modem) {
  std::string out = std::move(modem.to_terminal);
  modem.to_terminal.clear();
  return out;
}

// Spells out the line ends, so that a failed comparison shows "<CR><LF>OK<CR><LF>" instead of
// breaking up the test log.
std::string Readable(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    if (c == '\r') text += "<CR>";
    else if (c == '\n') text += "<LF>";
    else text += c;
  }
  return text;
}

// ---- AT command lines -----------------------------------------------------

TEST(ModemsimCommandLine, ParsesWhatAHayesModemTakes) {
  // `body` is the text after AT. `ok` false means the line is refused as a whole: "E0Y" begins
  // with a valid command and still yields no list. `verbs` is not looked at for such a case.
  struct Case {
    const char* body;
    bool ok;
    std::vector<AtVerb> verbs;
  };
  // A dial command swallows the rest of its line, blanks included, unless a semicolon ends it,
  // which is why "D555;H0" gives two verbs. "S12=256" is refused because the value no longer fits
  // in a byte.
  const Case cases[] = {
      {"", true, {}},
      {"Z", true, {AtVerb::Reset}},
      {"E0V1Q0X4", true, {AtVerb::Echo, AtVerb::Verbose, AtVerb::Quiet, AtVerb::ResultLevel}},
      {"e1 v0", true, {AtVerb::Echo, AtVerb::Verbose}},
      {"H", true, {AtVerb::Hook}},
      {"H0", true, {AtVerb::Hook}},
      {"&F&C1&D2&V&W", true, {AtVerb::FactoryReset, AtVerb::DcdMode, AtVerb::DtrMode, AtVerb::ViewProfile, AtVerb::Ampersand}},
      {"S12=50S7?", true, {AtVerb::SetRegister, AtVerb::QueryRegister}},
      {"M1L2", true, {AtVerb::Speaker, AtVerb::Volume}},
      {"DT555 0147     ", true, {AtVerb::Dial}},
      {"E0DT555", true, {AtVerb::Echo, AtVerb::Dial}},
      {"D555;H0", true, {AtVerb::Dial, AtVerb::Hook}},
      {"E2", false, {}},
      {"X5", false, {}},
      {"K", false, {}},
      {"S12", false, {}},
      {"S40=1", false, {}},
      {"S12=256", false, {}},
      {"&", false, {}},
      {"E0Y", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto commands = ParseCommandLine(c.body);
    // This has to be an ASSERT: the loop below dereferences `commands`, which holds nothing when a
    // line that should parse was refused.
    ASSERT_EQ(commands.has_value(), c.ok);
    if (!c.ok) continue;
    std::vector<AtVerb> verbs;
    for (const AtCommand& command : *commands) verbs.push_back(command.verb);
    EXPECT_EQ(verbs, c.verbs);
  }
  // The dial string is kept as typed after the D, with the T and the trailing blanks; reducing it
  // to digits is left to DialDigits. In the second line the semicolon is taken out of the string
  // and becomes the dial_returns_to_command flag.
  const auto dial = ParseCommandLine("DT555 0147     ");
  EXPECT_EQ((*dial)[0].dial, "T555 0147     ");
  EXPECT_FALSE((*dial)[0].dial_returns_to_command);
  const auto voice = ParseCommandLine("D555;H0");
  EXPECT_EQ((*voice)[0].dial, "555");
  EXPECT_TRUE((*voice)[0].dial_returns_to_command);
  const auto set = ParseCommandLine("S12=25");
  EXPECT_EQ((*set)[0].register_index, 12);
  EXPECT_EQ((*set)[0].value, 25);
}

// ---- The modem's dialogue ---------------------------------------------------

TEST(ModemsimModem, EchoesAndFramesResultCodes) {
  // With echo on, an answer begins with the typed bytes and their CR, and then a verbose result
  // brings its own CR LF. That is why "AT\r" is followed by "\r\nOK\r\n", two CRs in a row.
  // Numeric results are the digit and a CR with no line feed.
  struct Case {
    const char* typed;
    const char* answer;
  };
  // Each case starts from a fresh modem; the typed bytes may hold several lines.
  const Case cases[] = {
      {"AT\r", "AT\r\r\nOK\r\n"},
      {"at\r", "at\r\r\nOK\r\n"},
      {"ATV0\r", "ATV0\r0\r"},
      {"ATV0\rATX9\r", "ATV0\r0\rATX9\r4\r"},
      {"ATE0\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\n"},
      {"ATQ1\rAT\r", "ATQ1\rAT\r"},
      {"ATK\r", "ATK\r\r\nERROR\r\n"},
      {"ATS12?\r", "ATS12?\r\r\n050\r\n\r\nOK\r\n"},
      {"ATS12=20S12?\r", "ATS12=20S12?\r\r\n020\r\n\r\nOK\r\n"},
      {"ATE0\rATZ\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\nAT\r\r\nOK\r\n"},
      {"hello AT\r", "hello AT\r\r\nOK\r\n"},
      {"ATE7\b0\r", "ATE7\b0\r\r\nOK\r\n"},
      {"ATO\r", "ATO\r\r\nNO CARRIER\r\n"},
      {"ATA\r", "ATA\r\r\nNO CARRIER\r\n"},
      {"ATE0\rA/", "ATE0\r\r\nOK\r\n\r\nOK\r\n"},
      // The active profile, as the station's modem check reads it.
      {"ATE0X3&D0&V\r",
       "ATE0X3&D0&V\r\r\nACTIVE PROFILE:\r\n\r\nE0 Q0 V1 X3 &C1 &D0\r\n\r\nS00:000 S02:043 S03:013 S04:010 S05:008 S06:002 "
       "S07:050 S08:002 S10:014 S12:050\r\n\r\nOK\r\n"},
      {"ATE0V0&W&V\r",
       "ATE0V0&W&V\rACTIVE PROFILE:\r\nE0 Q0 V0 X4 &C1 &D2\r\nS00:000 S02:043 S03:013 S04:010 S05:008 S06:002 S07:050 "
       "S08:002 S10:014 S12:050\r\n0\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Readable(c.typed));
    Modem modem;
    // All the lines of a case arrive in one call, so a setting must already hold for the bytes
    // behind it in the same buffer. In "ATE0\rAT\r" the first line is still echoed and the second
    // is not.
    ModemReceive(modem, c.typed, 0);
    EXPECT_EQ(Readable(Take(modem)), Readable(c.answer));
    // None of these lines may ask anything of the caller. ATO and ATA, with no call to return to
    // or answer, are settled inside the modem with NO CARRIER.
    EXPECT_TRUE(modem.events.empty());
  }
}

// A dial runs in two halves. ModemReceive raises a Dial event, says nothing and waits in Dialling;
// whoever places the call then reports the outcome through ModemCallEnded, which writes the result
// code and picks the next mode.
TEST(ModemsimModem, DialsAndReportsHowTheCallEnded) {
  struct Case {
    const char* setup;
    CallOutcome outcome;
    const char* text;
    const char* answer;
  };
  // The X level decides how much the modem tells: X0 drops the speed from CONNECT, X2 turns BUSY
  // into NO CARRIER, and X3 does the same to NO DIALTONE. The `text` of the caller replaces the
  // words of a verbose result but has no effect under V0, where busy stays "7".
  const Case cases[] = {
      {"", CallOutcome::Connected, "", "\r\nCONNECT 2400\r\n"},
      {"ATX0\r", CallOutcome::Connected, "", "\r\nCONNECT\r\n"},
      {"ATV0\r", CallOutcome::Connected, "", "10\r"},
      {"", CallOutcome::Busy, "", "\r\nBUSY\r\n"},
      {"", CallOutcome::Busy, "busy", "\r\nbusy\r\n"},
      {"ATV0\r", CallOutcome::Busy, "busy", "7\r"},
      {"ATX2\r", CallOutcome::Busy, "", "\r\nNO CARRIER\r\n"},
      {"", CallOutcome::NoDialtone, "", "\r\nNO DIALTONE\r\n"},
      {"", CallOutcome::NoDialtone, "NO DIAL TONE", "\r\nNO DIAL TONE\r\n"},
      {"ATX3\r", CallOutcome::NoDialtone, "", "\r\nNO CARRIER\r\n"},
      {"ATV0\r", CallOutcome::NoDialtone, "", "6\r"},
      {"", CallOutcome::NoCarrier, "", "\r\nNO CARRIER\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setup) + " " + c.answer);
    Modem modem;
    // Echo is switched off so that the empty output expected after the dial line proves the modem
    // is silent while it dials.
    modem.settings.echo = false;
    ModemReceive(modem, c.setup, 0);
    // Drops the answer to the setup line, which would otherwise be mixed into the result of the
    // call.
    Take(modem);
    ModemReceive(modem, "ATDT555 0147     \r", 0);
    EXPECT_EQ(Take(modem), "");
    ASSERT_EQ(modem.events.size(), 1u);
    EXPECT_EQ(modem.events[0].request, ModemRequest::Dial);
    EXPECT_EQ(modem.events[0].data, "T555 0147     ");
    EXPECT_EQ(modem.mode, ModemMode::Dialling);
    ModemCallEnded(modem, c.outcome, kS, c.text);
    EXPECT_EQ(Readable(Take(modem)), Readable(c.answer));
    EXPECT_EQ(modem.mode, c.outcome == CallOutcome::Connected ? ModemMode::Online : ModemMode::Command);
  }
}

// The codes do not run on with the speed: 300 gives 1, 1200 gives 5, and 2400 to 9600 give 10 to
// 12. FormatResult is asked directly, without a call, so the answer rests on line_bps and the
// settings alone.
TEST(ModemsimModem, NumericConnectCodesFollowTheLineSpeed) {
  const std::pair<int, const char*> cases[] = {{300, "1\r"}, {1200, "5\r"}, {2400, "10\r"}, {4800, "11\r"}, {9600, "12\r"}};
  for (const auto& [bps, answer] : cases) {
    Modem modem;
    modem.line_bps = bps;
    modem.settings.verbose = false;
    EXPECT_EQ(FormatResult(modem, ResultCode::Connect), answer) << bps;
  }
}

TEST(ModemsimModem, AKeyAbortsTheDialButTheLineFeedOfTheCommandDoesNot) {
  Modem modem;
  modem.settings.echo = false;
  // The LF comes after the CR that started the dial, so it reaches a modem that is already
  // dialling. If it counted as a key, a program that ends its lines with CR LF could not place a
  // call.
  ModemReceive(modem, "ATD5550147\r\n", 0);
  EXPECT_EQ(modem.mode, ModemMode::Dialling);
  modem.events.clear();
  // A real key gives the call up: the terminal reads NO CARRIER, and a HangUp event tells the
  // caller to drop the call it was placing. The Dial event was cleared above so that the count of
  // one covers just this.
  ModemReceive(modem, "F", kS);
  EXPECT_EQ(modem.mode, ModemMode::Command);
  ASSERT_EQ(modem.events.size(), 1u);
  EXPECT_EQ(modem.events[0].request, ModemRequest::HangUp);
  EXPECT_EQ(Take(modem), "\r\nNO CARRIER\r\n");
  // The result of a dial that was given up comes to nothing.
  ModemCallEnded(modem, CallOutcome::Connected, 2 * kS);
  // The modem is back in Command mode, so the late Connected is ignored. Acting on it would put
  // the modem online on a call it has already asked to hang up.
  EXPECT_EQ(Take(modem), "");
}

// Gives a modem with a call up since `connected_at`, echo off, and its output and events emptied,
// so a test sees just what it causes itself. The moment of connecting also starts the silence that
// an escape needs: connected at 0, a +++ at 1.5 s comes too early for a guard time of 2 s.
Modem OnlineModem(Nanos connected_at) {
  Modem modem;
  modem.settings.echo = false;
  ModemReceive(modem, "ATD5550147\r", 0);
  ModemCallEnded(modem, CallOutcome::Connected, connected_at);
  Take(modem);
  modem.events.clear();
  return modem;
}

TEST(ModemsimModem, EscapeNeedsTheGuardTimeBeforeAndAfter) {
  struct Step {
    // The bytes that arrive at time `at`. Steps must be listed in rising time, as they are fed to
    // the modem in order.
    Nanos at;
    const char* bytes;
  };
  struct Case {
    const char* name;
    // The guard time in fiftieths of a second, 20 ms a step: 50 is one second and 100 is two.
    int guard_register;  // S12
    std::vector<Step> steps;
    Nanos look_at;  // when to check
    bool escaped;
  };
  // The guard time runs from the last + and its end counts as passed: +++ at 11 s has escaped when
  // looked at exactly at 12 s. Pluses 300 ms apart still belong together, so those at 2.0, 2.3 and
  // 2.6 s escape at 3.6 s. A gap of 1.1 s breaks the group, and the two that follow are too few.
  const Case cases[] = {
      {"silence, +++, silence", 50, {{2 * kS, "+++"}}, 3 * kS + 1, true},
      {"the fetch program's data then +++ ten seconds later", 50, {{kS, "FFWY001\r"}, {11 * kS, "+++"}}, 12 * kS, true},
      {"checked before the guard time after has passed", 50, {{2 * kS, "+++"}}, 3 * kS - kMs, false},
      {"too little silence before", 50, {{kS, "x"}, {kS + 500 * kMs, "+++"}}, 3 * kS, false},
      {"a byte right after the third +", 50, {{2 * kS, "+++"}, {2 * kS + 500 * kMs, "x"}}, 4 * kS, false},
      {"a fourth +", 50, {{2 * kS, "++++"}}, 4 * kS, false},
      {"+ signs further apart than the guard time", 50, {{2 * kS, "+"}, {3 * kS + 100 * kMs, "++"}}, 6 * kS, false},
      {"+ signs closer than the guard time", 50, {{2 * kS, "+"}, {2 * kS + 300 * kMs, "+"}, {2 * kS + 600 * kMs, "+"}},
       3 * kS + 600 * kMs, true},
      {"data + within the line", 50, {{2 * kS, "a+++"}}, 5 * kS, false},
      {"a longer guard time (S12=100)", 100, {{kS + 500 * kMs, "+++"}}, 5 * kS, false},
      {"no guard time (S12=0)", 0, {{kMs, "x+++"}}, kMs, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Modem modem = OnlineModem(0);
    modem.settings.registers[12] = c.guard_register;
    for (const Step& step : c.steps) ModemReceive(modem, step.bytes, step.at);
    // Read before the tick, while the escape is still pending. For +++ at 2 s with S12=50 it must
    // be 2 s + 50 * 20 ms = 3 s, the moment at which the caller has to wake the modem.
    const auto deadline = ModemDeadline(modem);
    ModemTick(modem, c.look_at);
    EXPECT_EQ(modem.mode == ModemMode::OnlineCommand, c.escaped);
    EXPECT_EQ(Take(modem), c.escaped ? "\r\nOK\r\n" : "");
    // With S12=0 the escape needs no waiting, so no deadline is asked for in that case.
    if (c.escaped && c.guard_register > 0) {
      ASSERT_TRUE(deadline.has_value());
      EXPECT_EQ(*deadline, c.steps.back().at + c.guard_register * 20 * kMs);
    }
    // Everything typed online went to the far end, escape characters included.
    std::string to_remote;
    // The far end may be sent the bytes in several events, so they are joined before comparing;
    // how they were split does not matter.
    for (const ModemEvent& event : modem.events) {
      if (event.request == ModemRequest::ToRemote) to_remote += event.data;
    }
    std::string typed;
    for (const Step& step : c.steps) typed += step.bytes;
    EXPECT_EQ(to_remote, typed);
  }
}

TEST(ModemsimModem, TellsTheSilenceBeforeAnEscape) {
  Modem modem = OnlineModem(0);
  ModemReceive(modem, "FFWY001\r", kS);
  ModemReceive(modem, "+++", kS + 20 * kMs);  // too soon: passed on as data
  // The silence is measured from the last byte of either kind, including the pluses that failed as
  // an escape: 3.27 s less 1.02 s is the 2.25 s of the second note, not the 2.27 s since the
  // request.
  ModemReceive(modem, "+++", 3 * kS + 270 * kMs);
  ModemTick(modem, 5 * kS);
  EXPECT_EQ(modem.notes, (std::vector<std::string>{
                             "+ after only 0.02 s of silence from the terminal: data, no escape",
                             "+++ after 2.25 s of silence from the terminal: command mode, the call still up"}));
}

TEST(ModemsimModem, ABytesArrivingAfterTheGuardTimeFindTheModemEscaped) {
  Modem modem = OnlineModem(0);
  ModemReceive(modem, "+++", 2 * kS);
  // No tick came in between: the bytes after the quiet second are commands.
  ModemReceive(modem, "ATH0\r", 4 * kS);
  // The first OK is for the escape, which fell due at 3 s, and the second is for ATH0.
  // ModemReceive must settle an overdue escape before it looks at new bytes; the other way round,
  // "ATH0" would spoil the escape and go to the far end as data.
  EXPECT_EQ(Readable(Take(modem)), Readable("\r\nOK\r\n\r\nOK\r\n"));
  EXPECT_EQ(modem.mode, ModemMode::Command);
  ASSERT_FALSE(modem.events.empty());
  // The last event is the one to check, because the three pluses went to the far end first as
  // data.
  EXPECT_EQ(modem.events.back().request, ModemRequest::HangUp);
}

TEST(ModemsimModem, OnlineCommandModeReturnsOnlineOrHangsUp) {
  Modem modem = OnlineModem(0);
  // OnlineModem leaves echo off. It is on here to show that lines typed in online command mode are
  // echoed like any others.
  modem.settings.echo = true;
  ModemReceive(modem, "+++", 2 * kS);
  ModemTick(modem, 3 * kS);
  Take(modem);
  ModemReceive(modem, "ATD123\r", 4 * kS);
  // A dial is refused with ERROR while a call is up, and the call survives it: the ATO that
  // follows still finds it and answers with CONNECT and the line speed.
  EXPECT_EQ(Take(modem), "ATD123\r\r\nERROR\r\n");
  ModemReceive(modem, "ATO\r", 5 * kS);
  EXPECT_EQ(Take(modem), "ATO\r\r\nCONNECT 2400\r\n");
  EXPECT_EQ(modem.mode, ModemMode::Online);
  modem.events.clear();
  // Online again: the escape needs its own quiet second.
  ModemReceive(modem, "+++", 5 * kS + 100 * kMs);
  // The pluses came 0.1 s after ATO, so no amount of waiting afterwards may turn them into an
  // escape. The silence from before the return online does not count.
  ModemTick(modem, 7 * kS);
  EXPECT_EQ(modem.mode, ModemMode::Online);

  // The caller reports that the far end has gone. The modem tells the terminal and leaves Online
  // at once, without waiting for a tick.
  ModemCarrierLost(modem);
  EXPECT_EQ(Take(modem), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(modem.mode, ModemMode::Command);
}

TEST(ModemsimModem, ClosingThePortDropsTheCallSilently) {
  Modem modem = OnlineModem(0);
  // Stands for output that the terminal had not read yet. It must go when the port closes, or the
  // next program to open the port would read the end of someone else's session.
  modem.to_terminal = "left over";
  ModemTerminalGone(modem);
  EXPECT_EQ(modem.mode, ModemMode::Command);
  EXPECT_EQ(Take(modem), "");
  ASSERT_EQ(modem.events.size(), 1u);
  EXPECT_EQ(modem.events[0].request, ModemRequest::HangUp);
  // A half-typed command of the last user is gone too.
  Modem typing;
  ModemReceive(typing, "ATE", 0);
  ModemTerminalGone(typing);
  Take(typing);
  // If "ATE" were still held, this would complete it to ATE0 and be answered OK. On its own "0" is
  // not a command line, so it is echoed and nothing more.
  ModemReceive(typing, "0\r", kS);
  EXPECT_EQ(Take(typing), "0\r");
  EXPECT_TRUE(typing.events.empty());
}

TEST(ModemsimModem, AMuteModemSaysNothingButStillDials) {
  Modem modem;
  // Muting covers the echo as well as the result codes, but commands still take effect: the second
  // line leaves the modem dialling.
  modem.mute = true;
  ModemReceive(modem, "AT\rATDT5550147\r", 0);
  EXPECT_EQ(Take(modem), "");
  EXPECT_EQ(modem.mode, ModemMode::Dialling);
}

// ---- Pacing ---------------------------------------------------------------

TEST(ModemsimPacer, AMessageTakesItsLineTimeAndNoByteArrivesEarly) {
  for (const int bps : {1200, 2400, 9600}) {
    SCOPED_TRACE(bps);
    Pacer pacer;
    PacerSetSpeed(pacer, bps);
    // The time one byte takes on the line, start and stop bits counted through kBitsPerByte. It is
    // worked out here apart from the pacer, so that the pacer is checked against the line speed
    // and not against its own figure.
    const Nanos byte_ns = kBitsPerByte * kS / bps;
    const Nanos start = 5 * kS;
    std::size_t pending = 2000;
    std::size_t sent = 0;
    PacerStart(pacer, start);
    Nanos now = start;
    Nanos step = 3 * kMs;
    while (pending > 0) {
      // PacerDue says how many bytes may go now, and PacerSent records how many did. The two go
      // together: without the second call the same line time would be handed out again.
      const std::size_t due = PacerDue(pacer, now, pending);
      PacerSent(pacer, now, due);
      pending -= due;
      sent += due;
      // Never ahead of the line.
      ASSERT_LE(static_cast<Nanos>(sent) * byte_ns, now - start);
      const Nanos wake = PacerNextWake(pacer, now);
      // The next wake-up must lie strictly in the future. A pacer that answered "now" would keep
      // this loop, and a real caller, spinning without sending.
      ASSERT_GT(wake, now);
      now = std::min(wake, now + step);
      // Gives steps of 3, 8, 13, 18, 6, 11 ms and so on, between 5 and 21 ms after the first. The
      // pacer is thus also woken before the time it asked for and must cope with having little or
      // nothing due.
      step = step % (17 * kMs) + 5 * kMs;  // uneven wake-ups
    }
    // `now` has already moved one wake-up past the last send. The upper bound leaves room for
    // that, and for the bytes the pacer holds back to send as a batch.
    const Nanos took = now - start;
    EXPECT_GE(took, 2000 * byte_ns);
    EXPECT_LE(took, 2000 * byte_ns + kPacerBatchNs + 20 * kMs);
  }
}

TEST(ModemsimPacer, AStalledLineDoesNotBurstOutWhatItOwes) {
  Pacer pacer;
  PacerSetSpeed(pacer, 2400);
  PacerStart(pacer, 0);
  // Ten seconds without a chance to write: only the catch-up allowance goes.
  const std::size_t due = PacerDue(pacer, 10 * kS, 5000);
  // The bytes that fit in the catch-up time, plus one: (a + b) / b is a / b + 1 in whole numbers.
  EXPECT_LE(due, static_cast<std::size_t>((kPacerCatchUpNs + pacer.byte_ns) / pacer.byte_ns));
  PacerSent(pacer, 10 * kS, due);
  // Once the allowance is used, the rest of the ten seconds is written off. Asking again at the
  // same instant must not release another portion.
  EXPECT_EQ(PacerDue(pacer, 10 * kS, 5000), 0u);
  // An idle line starts afresh: the first byte takes its own time.
  PacerStart(pacer, 20 * kS);
  EXPECT_EQ(PacerDue(pacer, 20 * kS, 10), 0u);
  EXPECT_EQ(PacerDue(pacer, 20 * kS + pacer.byte_ns, 10), 1u);
}

// ---- Dial strings and the phone book ---------------------------------------

TEST(ModemsimDial, KeepsOnlyTheDigitsOfADialString) {
  // Besides digits, * and # are kept, since they are keys on a telephone. The T or P in front, the
  // commas, W, brackets and blanks go, and a string of blanks alone gives an empty number.
  const std::pair<const char*, const char*> cases[] = {
      {"T555 0147     ", "5550147"}, {"555-0147", "5550147"}, {"(555) 0147", "5550147"},
      {"P9,,W5550147", "95550147"},  {"t*70#123", "*70#123"},  {"             ", ""},
      {"T1-800-555-0199;", "18005550199"},
  };
  for (const auto& [dial, digits] : cases) EXPECT_EQ(DialDigits(dial), digits) << dial;
}

TEST(ModemsimDial, ReadsThePhoneBook) {
  Phonebook book;
  // The parsers here return an error text or nothing, so ASSERT_FALSE means that the text was
  // accepted. The same holds for the sensor, speeds, traffic file and option readers further down.
  ASSERT_FALSE(ParsePhonebook("# bridged data centres\n"
                              "555 0199   127.0.0.1:5001\n"
                              "\n"
                              "(800) 555-0100\tlocalhost:7000\r\n"
                              "555 0111 [::1]:7001\n",
                              book));
  ASSERT_EQ(book.entries.size(), 3u);
  EXPECT_EQ(book.entries[1].digits, "8005550100");
  EXPECT_EQ(book.entries[1].host, "localhost");
  EXPECT_EQ(book.entries[1].port, "7000");
  EXPECT_EQ(book.entries[2].host, "::1");
  // Numbers are compared by their digits, so the book's "555 0199" is found for a dial string
  // written "T555-0199" with blanks behind it.
  const PhonebookEntry* found = FindNumber(book, DialDigits("T555-0199     "));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->port, "5001");
  EXPECT_EQ(FindNumber(book, "5550147"), nullptr);

  const std::pair<const char*, const char*> bad[] = {
      {"5550199", "line 1"},
      {"\n5550199 127.0.0.1", "line 2: expected host:port"},
      {"5550199 127.0.0.1:0", "expected host:port"},
      {"5550199 127.0.0.1:70000", "expected host:port"},
      {"555x0199 127.0.0.1:5001", "only digits"},
      {"--- 127.0.0.1:5001", "no digits"},
      {"5550199 a:1\n555-0199 b:2", "line 2: the number 5550199 is listed twice"},
  };
  for (const auto& [text, message] : bad) {
    const auto error = ParsePhonebook(text, book);
    ASSERT_TRUE(error.has_value()) << text;
    EXPECT_NE(error->find(message), std::string::npos) << *error;
  }
}

// ---- Detector list ------------------------------------------------------------

TEST(ModemsimSensors, ReadsTheStationsDetectorList) {
  const std::string text =
      "405N771826     368000           3756000\r\n"
      "405NC01959     368300           3756400\r\n"
      "405S771825,,\r\n"
      "010E759257     390000           3770000\r\n"
      "\r\n"
      "garbage line\r\n"
      "405N7718x6     368300           3757400\r\n"
      "END\r\n"
      "005N762347     390000           3770000\r\n";
  std::vector<Detector> detectors;
  ASSERT_FALSE(ParseSensorFile(text, detectors));
  // Reading stops at END, so the 005N line is left out. The blank line and the garbage line keep
  // their places as entries with freeway 0, because a detector is known by its position in the
  // list; dropping them would shift the state of each one behind.
  ASSERT_EQ(detectors.size(), 7u);  // the blank line keeps its number, as in the station
  EXPECT_EQ(detectors[0].freeway, 405);
  EXPECT_EQ(detectors[0].direction, Direction::North);
  EXPECT_EQ(detectors[0].station, 771826);
  EXPECT_TRUE(detectors[0].has_position);
  EXPECT_DOUBLE_EQ(detectors[0].easting_m, 368000);
  EXPECT_DOUBLE_EQ(detectors[0].northing_m, 3756000);
  EXPECT_DOUBLE_EQ(detectors[0].km, 0);
  // The distance along a direction runs on from line to line.
  EXPECT_EQ(detectors[1].station, 1201959);
  // 300 m east and 400 m north of the detector before it: the straight distance is 500 m, or 0.5
  // km.
  EXPECT_DOUBLE_EQ(detectors[1].km, 0.5);
  EXPECT_EQ(detectors[2].direction, Direction::South);
  EXPECT_FALSE(detectors[2].has_position);
  EXPECT_EQ(detectors[3].freeway, 10);
  EXPECT_EQ(detectors[3].station, 759257);
  EXPECT_EQ(detectors[4].freeway, 0);
  EXPECT_EQ(detectors[5].freeway, 0);
  EXPECT_EQ(detectors[6].station, 0);  // no station number
  // The distance is taken from the last 405 north detector, past the southbound and unusable lines
  // between: 0.5 km plus 1000 m north. The bad station number costs the entry its number but not
  // its place on the freeway.
  EXPECT_DOUBLE_EQ(detectors[6].km, 1.5);

  // Without END, to the end of the text; LF alone ends a line too.
  ASSERT_FALSE(ParseSensorFile("405N771826\n405N771827\n", detectors));
  EXPECT_EQ(detectors.size(), 2u);
  EXPECT_TRUE(ParseSensorFile("END\r\n", detectors).has_value());
  EXPECT_TRUE(ParseSensorFile("", detectors).has_value());
  // A code is six digits or a capital C and five digits, and C puts 1200000 in front: C04198 is
  // 1204198. A result of 0 means no station number, which "004198" without its C gives as well.
  for (const auto& [code, station] :
       std::vector<std::pair<const char*, long>>{{"716272", 716272}, {"C04198", 1204198}, {"c04198", 0},
                                                 {"004198", 0}, {"71627", 0}, {"7162x2", 0}, {"G04198", 0}})
    EXPECT_EQ(StationNumber(code), station) << code;
}

TEST(ModemsimSensors, TheStandInRegionHasTheCountAsked) {
  for (const int count : {1, 7, 8, 1978}) {
    const auto detectors = FixtureDetectors(count);
    EXPECT_EQ(detectors.size(), static_cast<std::size_t>(count));
    // Freeway 0 marks an entry that is no detector, as in the list read from a file. The generated
    // list must have none, whatever count it is cut off at.
    EXPECT_TRUE(std::all_of(detectors.begin(), detectors.end(), [](const Detector& d) { return d.freeway != 0; }));
  }
}

// ---- Classing and the model -------------------------------------------------

TEST(ModemsimTraffic, ClassesReadingsAsTheLegendSays) {
  struct Case {
    DetectorReading reading;
    char status;
  };
  // Above 35 mph is '0', from 35 down to and including 20 is '1', and below 20 is '2'. An incident
  // gives '3' at whatever speed, and missing data gives '-' even when an incident is flagged.
  const Case cases[] = {
      {{true, 65.0, false}, '0'}, {{true, 35.1, false}, '0'}, {{true, 35.0, false}, '1'},
      {{true, 20.0, false}, '1'}, {{true, 19.9, false}, '2'}, {{true, 0.0, false}, '2'},
      {{true, 60.0, true}, '3'},  {{true, 5.0, true}, '3'},   {{false, 60.0, false}, '-'},
      {{false, 5.0, true}, '-'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyReading(c.reading), c.status) << c.reading.speed_mph << " incident " << c.reading.incident;
  }
}

// Builds a time for the model with weekday 0 as Sunday. `day` counts days since 1970 and goes into
// epoch_s alone; the weekday is not derived from it, so a caller that steps through days has to
// step both.
ModelTime At(int weekday, int hour, int minute, std::int64_t day = 19000) {
  ModelTime time;
  time.weekday = weekday;
  time.second_of_day = hour * 3600 + minute * 60;
  time.epoch_s = day * 86400 + time.second_of_day;
  return time;
}

// Counts the characters that are any one of those in `which`: "12" counts the '1's and the '2's
// together, not the pair.
int CountOf(const std::string& text, const char* which) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [&](char c) { return std::strchr(which, c); }));
}

// A freeway through the middle of a region, both directions, positioned.
std::vector<Detector> NorthSouthFreeway() {
  std::vector<Detector> detectors;
  for (const Direction direction : {Direction::North, Direction::South}) {
    for (int i = 0; i <= 120; ++i) {
      Detector d;
      d.freeway = 110;
      d.direction = direction;
      d.km = i * 0.5;
      d.has_position = true;
      d.easting_m = 385000;
      // `km` grows in the direction of travel, so northbound starts at the south end and
      // southbound at the north end. Both cover 60 km in steps of 500 m, with the middle at
      // northing 3770000.
      d.northing_m = direction == Direction::North ? 3740000 + i * 500 : 3800000 - i * 500;
      detectors.push_back(d);
    }
  }
  return detectors;
}

TEST(ModemsimTraffic, TheModelIsDeterministicForASeedAndATime) {
  TrafficModel a, b, c;
  BuildTrafficModel(a, FixtureDetectors(1978), 7);
  BuildTrafficModel(b, FixtureDetectors(1978), 7);
  BuildTrafficModel(c, FixtureDetectors(1978), 8);
  const ModelTime morning = At(2, 7, 45);
  const std::string first = StatusText(ModelReadings(a, morning));
  EXPECT_EQ(first.size(), 1978u);
  EXPECT_EQ(first, StatusText(ModelReadings(b, morning)));
  EXPECT_NE(first, StatusText(ModelReadings(c, morning)));
  // The feed is polled every 30 seconds: within one period nothing changes.
  ModelTime later = morning;
  // 7:45:00 is the start of a 30-second period, so 29 seconds later is still inside it and one
  // more would not be. Both fields are moved, to keep them telling the same time.
  later.epoch_s += 29;
  later.second_of_day += 29;
  EXPECT_EQ(first, StatusText(ModelReadings(a, later)));
  EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](char s) { return std::strchr("0123-", s); }));
}

TEST(ModemsimTraffic, PeaksSlowTheTrafficOnWorkdays) {
  TrafficModel model;
  BuildTrafficModel(model, FixtureDetectors(1978), 1);
  const std::string night = StatusText(ModelReadings(model, At(2, 3, 0)));
  const std::string morning = StatusText(ModelReadings(model, At(2, 7, 45)));
  const std::string evening = StatusText(ModelReadings(model, At(2, 17, 30)));
  const std::string sunday_morning = StatusText(ModelReadings(model, At(0, 7, 45)));
  // The added 50 keeps the check meaningful when the night has hardly any slow detectors: three
  // times nearly nothing would be passed by noise.
  EXPECT_GT(CountOf(morning, "12"), 3 * CountOf(night, "12") + 50);
  EXPECT_GT(CountOf(evening, "12"), 3 * CountOf(night, "12") + 50);
  EXPECT_GT(CountOf(morning, "12"), 2 * CountOf(sunday_morning, "12"));
  EXPECT_GT(CountOf(night, "0"), 1978 * 8 / 10);
  // Some detectors give no data, most do.
  for (const std::string& text : {night, morning, evening}) {
    EXPECT_GT(CountOf(text, "-"), 0);
    // At most 296 of the 1978 detectors may be without data.
    EXPECT_LT(CountOf(text, "-"), 1978 * 15 / 100);
  }
}

TEST(ModemsimTraffic, MorningTrafficHeadsForTheCentreAndEveningTrafficLeavesIt) {
  TrafficModel model;
  BuildTrafficModel(model, NorthSouthFreeway(), 3);
  // Northbound south of the centre and southbound north of it head inwards.
  auto slow_inbound_outbound = [&](const ModelTime& time) {
    const auto readings = ModelReadings(model, time);
    int inbound = 0, outbound = 0;
    for (std::size_t i = 0; i < readings.size(); ++i) {
      // Counts the detectors at 35 mph or less, the same limit as the classes '1' and '2'.
      // Readings without data are skipped, as their speed says nothing.
      if (!readings[i].has_data || readings[i].speed_mph > 35.0) continue;
      (model.inbound[i] ? inbound : outbound)++;
    }
    return std::pair{inbound, outbound};
  };
  int morning_in = 0, morning_out = 0, evening_in = 0, evening_out = 0;
  for (int day = 0; day < 5; ++day) {
    for (int minute = 0; minute < 60; minute += 10) {
      // Six samples a day from Monday to Friday, every five minutes: 7:30 to 7:55 here and 17:15
      // to 17:40 below. The totals are compared because a single sample can lean the wrong way
      // through an incident or noise.
      const auto [mi, mo] = slow_inbound_outbound(At(1 + day, 7, 30 + minute / 2, 19000 + day));
      const auto [ei, eo] = slow_inbound_outbound(At(1 + day, 17, 15 + minute / 2, 19000 + day));
      morning_in += mi, morning_out += mo, evening_in += ei, evening_out += eo;
    }
  }
  EXPECT_GT(morning_in, morning_out);
  EXPECT_GT(evening_out, evening_in);
}

TEST(ModemsimTraffic, IncidentsHappenAtOneOrTwoDetectorsWithAQueueUpstream) {
  TrafficModel model;
  BuildTrafficModel(model, FixtureDetectors(1978), 1);
  int samples_with_incident = 0;
  for (int minute = 0; minute < 24 * 60; minute += 15) {
    const auto readings = ModelReadings(model, At(3, minute / 60, minute % 60));
    for (const TrafficGroup& group : model.groups) {
      int in_group = 0;
      for (const std::size_t i : group.members) in_group += readings[i].incident ? 1 : 0;
      EXPECT_LE(in_group, 6);  // a few incidents at once on one freeway at most
      // Counts a freeway direction once for each sample in which it has an incident, so one that
      // lasts half an hour may count more than once.
      if (in_group > 0) ++samples_with_incident;
    }
    // Just upstream of an incident the traffic is slow.
    for (const TrafficGroup& group : model.groups) {
      for (std::size_t k = 1; k < group.members.size(); ++k) {
        const std::size_t at = group.members[k];
        const std::size_t before = group.members[k - 1];
        // The members of a group stand in the order of travel, so the one before is upstream. It
        // is judged only where it has data and is not itself part of the incident, which leaves
        // the detector at the tail end.
        if (readings[at].incident && !readings[before].incident && readings[before].has_data) {
          EXPECT_LT(readings[before].speed_mph, 45.0);
        }
      }
    }
  }
  EXPECT_GT(samples_with_incident, 5);
}

TEST(ModemsimTraffic, SlowDownsMoveAlongTheFreeway) {
  TrafficModel model;
  BuildTrafficModel(model, FixtureDetectors(1978), 5);
  // Over a quarter of an hour the picture of a freeway changes in more
  // places than noise and lost samples explain.
  const std::string before = StatusText(ModelReadings(model, At(2, 11, 0)));
  const std::string after = StatusText(ModelReadings(model, At(2, 11, 15)));
  int changed = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    // A change to or from '-' is a lost sample and not a movement of traffic, so it is left out.
    changed += before[i] != after[i] && before[i] != '-' && after[i] != '-' ? 1 : 0;
  }
  EXPECT_GT(changed, 10);
}

TEST(ModemsimTraffic, ReadsAFileOfDetectorSpeeds) {
  std::vector<DetectorReading> readings;
  ASSERT_FALSE(ParseSpeeds("# index speed incident\n"
                           "1 65 0\n"
                           "2 30.5 0\n"
                           "  3   12  0  \n"
                           "\n"
                           "4 50 1\n"
                           "5 - 0\n"
                           "7 35\r\n",
                           8, readings));
  // Indexes count from 1. The 30.5 gives '1', 12 gives '2' and the flag on detector 4 gives '3'.
  // Detector 5 has "-" for a speed, 6 and 8 are not listed, and all three become '-'. Detector 7
  // has no flag, which counts as 0, and 35 is still '1'.
  EXPECT_EQ(StatusText(readings), "0123--1-");

  const std::pair<const char*, const char*> bad[] = {
      {"0 50 0", "line 1: index \"0\" is not a detector (1 to 8)"},
      {"9 50 0", "is not a detector (1 to 8)"},
      {"1.5 50 0", "is not a detector"},
      {"1 50 0\n1 40 0", "line 2: detector 1 is listed twice"},
      {"1 fast 0", "the speed \"fast\""},
      {"1 -3 0", "the speed \"-3\""},
      {"1 50 yes", "the incident flag must be 0 or 1"},
      {"1", "expected \"index speed_mph incident_flag\""},
      {"1 50 0 9", "expected"},
  };
  for (const auto& [text, message] : bad) {
    const auto error = ParseSpeeds(text, 8, readings);
    ASSERT_TRUE(error.has_value()) << text;
    EXPECT_NE(error->find(message), std::string::npos) << *error;
  }
}

// ---- The data message and the data centre ------------------------------------

std::tm Local(int year, int month, int day, int hour, int minute, int second) {
  // Starts from zeros because the fields not set below, the weekday and the daylight saving flag
  // among them, would otherwise be indeterminate. A tm counts years from 1900 and months from 0.
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(ModemsimCentre, StampsTheMessageOnTheTwelveHourClock) {
  const std::pair<std::tm, const char*> cases[] = {
      {Local(2024, 3, 5, 12, 15, 0), "03-05-202412:15:00PM"},
      {Local(2024, 3, 5, 0, 15, 0), "03-05-202412:15:00AM"},
      {Local(2024, 12, 31, 23, 59, 59), "12-31-202411:59:59PM"},
      {Local(2025, 1, 1, 0, 0, 0), "01-01-202512:00:00AM"},
      {Local(2024, 7, 4, 9, 5, 7), "07-04-202409:05:07AM"},
      {Local(2024, 7, 4, 13, 0, 0), "07-04-202401:00:00PM"},
  };
  for (const auto& [time, stamp] : cases) EXPECT_EQ(FormatStamp(time), stamp);
  // The states, one blank, the stamp of 20 characters and CR LF. The message is thus 23 bytes
  // longer than the number of detectors, which the length checks below rely on.
  EXPECT_EQ(DataMessage("01-23", Local(2024, 3, 5, 22, 15, 30)), "01-23 03-05-202410:15:30PM\r\n");
}

// A session points to `setup`, and `setup` points to `model`, both inside this object. It must
// outlive its sessions and must not be copied, or the copy's setup would still point to the first
// one's model.
struct CentreFixture {
  TrafficModel model;
  CentreSetup setup;
  explicit CentreFixture(int detectors) {
    BuildTrafficModel(model, FixtureDetectors(detectors), 1);
    setup.model = &model;
    setup.request_codes = {"FWY001"};
  }
  CentreSession Session(const char* scenario_text = "normal") {
    std::string error;
    CentreSession session;
    session.setup = &setup;
    // Dereferenced without a check, so the scenario text has to be a valid one.
    session.scenario = *ParseScenario(scenario_text, error);
    return session;
  }
};

// Joins the data of all the items and ignores their events, such as a hang-up at the end. Tests
// that care about those look at the items themselves.
std::string DataOf(const std::vector<RemoteItem>& items) {
  std::string bytes;
  for (const RemoteItem& item : items) bytes += item.bytes;
  return bytes;
}

// The line the fetch program reads: the LF left by the modem's CR LF, then
// everything up to the CR.
std::string FetchLine(const std::string& bytes) { return "\n" + bytes.substr(0, bytes.find('\r')); }

TEST(ModemsimCentre, AnswersTheRequestWithOneStatePerDetector) {
  CentreFixture centre(1978);
  CentreSession session = centre.Session();
  const std::time_t now = 1'700'000'000;
  EXPECT_TRUE(CentreConnected(session, now).empty());
  // The request may come in pieces, after a stray line feed.
  EXPECT_TRUE(CentreReceive(session, "\nFFW", now).empty());
  // The request is an F followed by the code, here F and FWY001. The session holds the first piece
  // until the CR arrives, and the LF in front is passed over.
  const auto items = CentreReceive(session, "Y001\r", now);
  ASSERT_EQ(items.size(), 1u);
  const std::string message = items[0].bytes;
  ASSERT_GE(message.size(), 2u);
  EXPECT_EQ(message.substr(message.size() - 2), "\r\n");
  const std::string line = FetchLine(message);
  // The 22 are the LF in front, the blank and the 20 characters of the stamp, which makes a line
  // of 2000 for 1978 detectors. The states start at index 1.
  EXPECT_EQ(line.size(), 1978u + 22u);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(line.substr(line.size() - 20), FormatStamp(local));
  EXPECT_EQ(line[line.size() - 21], ' ');
  std::string error;
  EXPECT_EQ(line.substr(1, 1978), *CentreStatuses(centre.setup, now, error));

  // A second request is answered too; an unknown code is not.
  EXPECT_EQ(CentreReceive(session, "FFWY001\r", now).size(), 1u);
  // An unknown code or a stray modem command gets no reply at all, as far as the caller can see.
  // The reason goes into the notes of the session.
  EXPECT_TRUE(CentreReceive(session, "FFWY002\r", now).empty());
  EXPECT_TRUE(CentreReceive(session, "ATH0\r", now).empty());
  EXPECT_NE(std::find_if(session.notes.begin(), session.notes.end(),
                         [](const std::string& n) { return n.find("unknown request code \"FWY002\"") != n.npos; }),
            session.notes.end());
}

TEST(ModemsimCentre, RequestCodesAreComparedWithoutTrailingBlanks) {
  using namespace std::string_view_literals;
  // LF, NUL and + signs before the F are skipped, since they can be left over from the modem
  // dialogue; another letter is not. The case with a NUL needs the sv suffix, as a plain literal
  // would be measured only up to the NUL.
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"FFWY001", "FWY001"}, {"FAB    ", "AB"}, {"\n\0FFWY001"sv, "FWY001"}, {"+++FFWY001", "FWY001"},
      {"fFWY001", std::nullopt}, {"XFWY001", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [line, code] : cases) EXPECT_EQ(RequestCodeOf(line), code) << Readable(line);
}

TEST(ModemsimCentre, StagesEachScenarioOfTheDataCentre) {
  CentreFixture centre(1978);
  const std::time_t now = 1'700'000'000;
  // Opens a new session for each scenario, so nothing carries over from one to the next, and uses
  // the same `now` so that the stamps can be compared exactly.
  auto answer = [&](const char* scenario) {
    CentreSession session = centre.Session(scenario);
    return CentreReceive(session, "FFWY001\r", now);
  };
  auto stamp_of = [](const std::string& bytes) {
    const std::string line = FetchLine(bytes);
    return line.substr(line.size() - 20);
  };
  auto stamp_at = [](std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return FormatStamp(local);
  };

  EXPECT_TRUE(answer("silence").empty());
  // The N of short:N is the length of the line as the fetch program reads it, the LF in front
  // included. At 22 only the LF, the blank and the stamp remain, with no states.
  EXPECT_EQ(FetchLine(DataOf(answer("short:1999"))).size(), 1999u);
  EXPECT_EQ(FetchLine(DataOf(answer("short:2000"))).size(), 2000u);
  EXPECT_EQ(FetchLine(DataOf(answer("short:22"))).size(), 22u);
  const std::string longer = FetchLine(DataOf(answer("short:2010")));
  EXPECT_EQ(longer.size(), 2010u);
  // A line of 2010 needs 1988 states, ten more than there are detectors. The real ones take
  // indexes 1 to 1978, and the padding after them reads as detectors without data.
  EXPECT_EQ(longer.substr(1979, 10), "----------");
  EXPECT_EQ(stamp_of(DataOf(answer("stale"))), stamp_at(now - 30 * 60));
  EXPECT_EQ(stamp_of(DataOf(answer("stale:90"))), stamp_at(now - 90 * 60));
  EXPECT_EQ(stamp_of(DataOf(answer("future"))), stamp_at(now + 5 * 60));

  // Chatter: more than seven short lines ahead of the message, none of them
  // looking like a modem's BUSY or NO DIAL.
  const std::string chatter = DataOf(answer("chatter"));
  std::size_t lines = 0, at = 0;
  // Walks from CR to CR as long as the lines are short. The message ends it, being far longer than
  // 100 bytes, and `at` is left just behind the last chatter line's CR for the length check below.
  for (std::size_t end; (end = chatter.find('\r', at)) != std::string::npos && end - at < 100; at = end + 1) {
    const std::string line = chatter.substr(at, end - at);
    EXPECT_EQ(line.find("BUSY"), std::string::npos);
    EXPECT_EQ(line.find("NO DIAL"), std::string::npos);
    ++lines;
  }
  EXPECT_EQ(lines, static_cast<std::size_t>(kChatterLines));
  EXPECT_EQ(chatter.size() - at, 1978u + 21u + 2u + 1u);  // the LF of the last chatter line, then the message

  // 1978 states, 21 for the blank and the stamp, and 2 for CR LF make 2001 bytes, so a plain "cut"
  // sends 1000. No CR is among them and no event follows: the call stays up and the reader waits
  // for the rest of a line.
  const std::size_t whole = 1978 + 21 + 2;
  const auto cut = answer("cut");
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].bytes.size(), whole / 2);
  EXPECT_EQ(cut[0].bytes.find('\r'), std::string::npos);
  const auto drop = answer("drop:100");
  // With a number the scenario sends that many bytes first, and the end of the call comes as an
  // item of its own after the data.
  ASSERT_EQ(drop.size(), 2u);
  EXPECT_EQ(drop[0].bytes.size(), 100u);
  EXPECT_EQ(drop[1].event, RemoteEvent::HangUp);
  const auto close = answer("close:1500");
  ASSERT_EQ(close.size(), 2u);
  EXPECT_EQ(close[0].bytes.size(), 1500u);
  EXPECT_EQ(close[1].event, RemoteEvent::ClosePort);
  // A cut beyond the end of the message sends it whole.
  EXPECT_EQ(answer("cut:99999")[0].bytes.size(), whole);

  CentreSession flood = centre.Session("flood");
  // The flood comes on connecting, before any request. The same session must then still answer a
  // request with a normal message, so it is kept in a variable instead of going through `answer`.
  const std::string flooded = DataOf(CentreConnected(flood, now));
  EXPECT_GT(flooded.size(), 4096u);
  EXPECT_EQ(FetchLine(DataOf(CentreReceive(flood, "FFWY001\r", now))).size(), 2000u);
}

TEST(ModemsimCentre, StatesComeFromTheSpeedsFileWhenOneIsGiven) {
  CentreFixture centre(6);
  test_support::StationDir dir;
  const std::string path = (dir.path() / "speeds.txt").string();
  {
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("1 70 0\n2 25 0\n3 10 0\n4 40 1\n", file);
    std::fclose(file);
  }
  centre.setup.speeds_path = path;
  std::string error;
  EXPECT_EQ(CentreStatuses(centre.setup, 0, error), "0123--");
  CentreSession session = centre.Session();
  EXPECT_EQ(FetchLine(DataOf(CentreReceive(session, "FFWY001\r", 0))).substr(1, 6), "0123--");

  // The file is read anew for each answer, so removing it shows at once in a session that is
  // already open. The data centre then sends nothing; it does not fall back on the model.
  std::remove(path.c_str());
  EXPECT_FALSE(CentreStatuses(centre.setup, 0, error).has_value());
  EXPECT_NE(error.find("cannot read the speeds file"), std::string::npos);
  EXPECT_TRUE(CentreReceive(session, "FFWY001\r", 0).empty());
}

// ---- Real traffic from the detector system's station 5-minute file ------------

// Five detectors: two of district 7, one of district 12, two more of 7.
std::vector<Detector> PemsDetectors() {
  // The check below is an EXPECT because an ASSERT returns without a value and cannot be used in a
  // function that returns one.
  std::vector<Detector> detectors;
  EXPECT_FALSE(ParseSensorFile("091E716272     370000           3750000\r\n"
                               "091E716273     371000           3750000\r\n"
                               "005NC04198     420000           3740000\r\n"
                               "002N767494     384726           3774318\r\n"
                               "002S767495     384700           3774320\r\n",
                               detectors));
  return detectors;
}

// A line of the file: the station's columns, then two lanes of five.
std::string PemsLine(const char* time, long station, const char* lane_type, const char* observed, const char* speed) {
  // Only the time, station, lane type, share observed and speed vary. The lanes at the end carry
  // speeds of their own, 62.0 and 61.0, which must not be taken for the station's.
  return std::string("01/02/2023 ") + time + "," + std::to_string(station) + ",7,91,E," + lane_type + ",0.51,20," +
         observed + ",350,0.0512," + speed + ",10,170,0.05,62.0,1,10,180,0.06,61.0,1\n";
}

std::string PemsText() {
  return PemsLine("08:00:00", 716272, "ML", "100", "65.2") +   // fast
         PemsLine("08:00:00", 716272, "OR", "100", "5.0") +    // its on-ramp: passed over
         PemsLine("08:00:00", 716273, "ML", "50", "27.5") +    // medium
         PemsLine("08:00:00", 1204198, "ML", "100", "12") +    // slow, district 12
         PemsLine("08:00:00", 767494, "ML", "100", "") +       // speed unknown
         PemsLine("08:00:00", 767495, "ML", "0", "61.0") +     // nothing observed
         PemsLine("08:00:00", 999999, "ML", "100", "50") +     // no detector of the list
         "01/02/2023 08:00:00,716272,7,91\n" +                  // cut short
         PemsLine("08:00:60", 716273, "ML", "100", "50") +     // no such time
         PemsLine("08:00:00", 716273, "ML", "100", "fast") +   // no speed
         "\r\n" +
         PemsLine("08:05:00", 716272, "ML", "100", "30") + PemsLine("08:05:00", 767494, "ML", "100", "64") +
         PemsLine("23:55:00", 716272, "ML", "100", "19.9");
}

TEST(ModemsimPems, EachIntervalClassesTheStationsOfTheList) {
  const std::vector<Detector> detectors = PemsDetectors();
  PemsFeed feed;
  StartPemsFeed(feed, detectors);
  std::string text = PemsText();
  // Every line of the text must end in LF, the last one too: without it `end` would be npos, `end
  // + 1` would wrap to 0 and the loop would start again.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    AddPemsLine(feed, std::string_view(text).substr(at, end - at));
    at = end + 1;
  }
  // The blank line is counted here but is not malformed. The three malformed ones are the short
  // line, the time with 60 seconds and the speed "fast". Station 999999 is well formed and simply
  // not in the list, so it adds to neither count below.
  EXPECT_EQ(feed.lines, 14u);
  EXPECT_EQ(feed.malformed, 3u);
  EXPECT_EQ(feed.first_malformed, 8u);
  EXPECT_EQ(feed.other_lanes, 1u);
  // A station counts as reported once it has a line, even if no usable speed ever comes: 767495
  // appears with 0 observed and its state stays '-'.
  EXPECT_EQ(feed.reported, (std::vector<bool>{true, true, true, true, true}));
  ASSERT_EQ(feed.intervals.size(), 3u);
  // The interval nearest at or before the time asked; before the first, the day's last.
  const std::pair<int, const char*> cases[] = {
      {8 * 3600, "012--"},      {8 * 3600 + 299, "012--"}, {8 * 3600 + 300, "1--0-"},
      {12 * 3600, "1--0-"},     {23 * 3600 + 59 * 60, "2----"}, {0, "2----"},
      {7 * 3600 + 3599, "2----"},
  };
  // At 08:05 only two stations have lines, and the others go to '-' instead of keeping their 08:00
  // state. An interval holds until the next one starts, so 299 seconds on is still 08:00, and
  // 07:59:59 wraps back to 23:55.
  for (const auto& [second, states] : cases) {
    const std::string* got = PemsStatesAt(feed, second);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, states) << second;
  }
  EXPECT_EQ(DescribePemsFeed(feed, "d07.txt"),
            "d07.txt: 14 lines, 3 intervals (08:00 to 23:55), the stations of 5 of the 5 detectors; passed over "
            "(other lane types): 1; skipped as malformed: 3, the first at line 8");
  PemsFeed empty;
  StartPemsFeed(empty, detectors);
  EXPECT_EQ(PemsStatesAt(empty, 0), nullptr);
}

TEST(ModemsimPems, ReadsTheFilePlainOrGzippedAndServesItsStates) {
  const std::vector<Detector> detectors = PemsDetectors();
  test_support::StationDir dir;
  const std::string plain = (dir.path() / "pems.txt").string();
  const std::string packed = plain + ".gz";
  const std::string text = PemsText();
  std::FILE* file = std::fopen(plain.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  gzFile gz = gzopen(packed.c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  gzwrite(gz, text.data(), static_cast<unsigned>(text.size()));
  gzclose(gz);

  PemsFeed from_plain, from_gzip;
  EXPECT_FALSE(ReadPemsFile(plain, detectors, from_plain));
  EXPECT_FALSE(ReadPemsFile(packed, detectors, from_gzip));
  EXPECT_EQ(from_plain.intervals, from_gzip.intervals);
  EXPECT_EQ(from_gzip.malformed, 3u);
  EXPECT_EQ(from_gzip.intervals.at(8 * 3600), "012--");

  // The data centre answers from the feed at its local time of day.
  TrafficModel model;
  BuildTrafficModel(model, detectors, 1);
  CentreSetup setup;
  setup.model = &model;
  setup.pems = &from_gzip;
  // The file is for a day in 2023 and this is another date: only the time of day counts, and 08:07
  // falls in the 08:05 interval.
  std::tm local = Local(2026, 12, 22, 8, 7, 0);
  // Lets mktime work out whether daylight saving applies. The 0 that Local leaves would state that
  // it does not, and the hour could come out shifted.
  local.tm_isdst = -1;
  std::string error;
  EXPECT_EQ(CentreStatuses(setup, std::mktime(&local), error), "1--0-");

  // A gzip file cut short is an error, and so is a folder.
  std::string bytes;
  {
    std::FILE* in = std::fopen(packed.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, got);
    std::fclose(in);
  }
  file = std::fopen(packed.c_str(), "wb");
  // Half of a gzip stream unpacks without trouble up to the break. The reader has to report the
  // early end and must not pass off the lines so far as the whole day.
  std::fwrite(bytes.data(), 1, bytes.size() / 2, file);
  std::fclose(file);
  PemsFeed cut;
  const auto problem = ReadPemsFile(packed, detectors, cut);
  ASSERT_TRUE(problem.has_value());
  EXPECT_NE(problem->find("after line"), std::string::npos) << *problem;
  const auto folder = ReadPemsFile(dir.path().string(), detectors, cut);
  ASSERT_TRUE(folder.has_value());
  EXPECT_NE(folder->find("is not a plain file"), std::string::npos) << *folder;
  std::remove(plain.c_str());
  std::remove(packed.c_str());
}

// A NUL byte makes its line malformed, and only its line; a small file that
// unpacks to gigabytes is refused, saying so.
TEST(ModemsimPems, NulBytesAndFilesThatUnpackToGigabytes) {
  const std::vector<Detector> detectors = PemsDetectors();
  // In a directory of its own: two runs building the bomb in one file
  // grow it without end.
  test_support::StationDir dir;
  const std::string path = (dir.path() / "nul.txt").string();
  std::string line = PemsLine("08:00:00", 716272, "ML", "100", "65.2");
  // The NUL is appended as a single char, because inside a C string it would end the text. The
  // first 20 characters are the date, the time and the comma, so it lands in front of the station
  // number.
  const std::string text = line.substr(0, 20) + '\0' + line.substr(20) +   // NUL in the middle
                           PemsLine("08:00:00", 716273, "ML", "50", "27.5");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  PemsFeed feed;
  EXPECT_FALSE(ReadPemsFile(path, detectors, feed));
  EXPECT_EQ(feed.lines, 2u);
  EXPECT_EQ(feed.malformed, 1u);
  EXPECT_EQ(feed.first_malformed, 1u);
  EXPECT_EQ(feed.intervals.at(8 * 3600), "-1---");  // the line after it is read as itself

  // Members of 64 MB of zeros, one after another: 4.5 GB unpacked.
  gzFile gz = gzopen(path.c_str(), "wb9");
  ASSERT_NE(gz, nullptr);
  const std::string zeros(1 << 20, '0');
  for (int i = 0; i < 64; ++i) gzwrite(gz, zeros.data(), static_cast<unsigned>(zeros.size()));
  gzclose(gz);
  std::string member;
  {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) member.append(buffer, got);
    std::fclose(in);
  }
  file = std::fopen(path.c_str(), "wb");
  // A gzip file may consist of several members in a row, which are unpacked as one stream. 72
  // times 64 MB is 4608 MB, just past the limit of 4096 MB, while the compressed file stays small.
  for (int i = 0; i < 72; ++i) std::fwrite(member.data(), 1, member.size(), file);
  std::fclose(file);
  PemsFeed bomb;
  const auto problem = ReadPemsFile(path, detectors, bomb);
  ASSERT_TRUE(problem.has_value());
  EXPECT_NE(problem->find("unpacks to more than 4 GB"), std::string::npos) << *problem;
  std::remove(path.c_str());
}

// ---- Scenarios and options ------------------------------------------------------

TEST(ModemsimOptions, ParsesScenarioNames) {
  // ScenarioName must give back the text that was parsed, so "stale" stays without a number
  // although a default of 30 minutes applies to it.
  const std::pair<const char*, const char*> good[] = {
      {"busy", "busy"},         {"busy:lower", "busy:lower"}, {"nodialtone:spaced", "nodialtone:spaced"},
      {"short:2000", "short:2000"}, {"stale", "stale"},     {"stale:45", "stale:45"},
      {"cut:10", "cut:10"},     {"flood", "flood"},           {"normal", "normal"},
  };
  std::string error;
  for (const auto& [text, name] : good) {
    const auto scenario = ParseScenario(text, error);
    ASSERT_TRUE(scenario.has_value()) << text << ": " << error;
    EXPECT_EQ(ScenarioName(*scenario), name);
  }
  // 22 is the least for short:N because the LF, the blank and the stamp alone take that much.
  // Names are matched in lower case, and an empty name is unknown rather than normal.
  const std::pair<const char*, const char*> bad[] = {
      {"short", "needs a number"}, {"short:21", "at least 22"}, {"short:x", "expected short:N"},
      {"busy:3", "expected busy[:lower]"}, {"stale:-1", "expected stale[:MIN]"}, {"BUSY", "unknown scenario"},
      {"", "unknown scenario"},
  };
  for (const auto& [text, message] : bad) {
    EXPECT_FALSE(ParseScenario(text, error).has_value()) << text;
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

TEST(ModemsimOptions, ReadsTheCommandLine) {
  Options options;
  const char* defaults[] = {"modemsim"};
  ASSERT_FALSE(ParseOptions(1, defaults, options));
  EXPECT_EQ(options.dir, ".");
  EXPECT_EQ(options.link_name, "COM1");
  EXPECT_EQ(options.line_bps, 2400);
  EXPECT_EQ(options.centre_number, "5550147");
  EXPECT_EQ(options.request_codes, std::vector<std::string>{"FWY001"});
  EXPECT_EQ(options.detector_count, 1978);
  // -1 stands for not serving, since 0 is a value that can be asked for, as the next command line
  // does.
  EXPECT_EQ(options.serve_port, -1);

  const char* many[] = {"modemsim", "--dir", "/tmp/x", "--link=COM2", "--scenario", "busy", "--scenario=stale",
                        "--request-code", "AB  ", "--number", "(555) 123-4567", "--serve-centre", "0", "-q",
                        "--pems", "d07_text_station_5min_2023_01_02.txt.gz"};
  // A value may follow its option or be joined to it with '='. Repeated scenarios add up in order,
  // while the first request code given replaces the default FWY001 and loses its trailing blanks.
  ASSERT_FALSE(ParseOptions(static_cast<int>(std::size(many)), many, options));
  EXPECT_EQ(options.dir, "/tmp/x");
  EXPECT_EQ(options.link_name, "COM2");
  ASSERT_EQ(options.scenarios.size(), 2u);
  EXPECT_EQ(options.scenarios[1].kind, ScenarioKind::Stale);
  EXPECT_EQ(options.request_codes, std::vector<std::string>{"AB"});
  EXPECT_EQ(options.centre_number, "5551234567");
  EXPECT_EQ(options.serve_port, 0);
  EXPECT_TRUE(options.quiet);
  EXPECT_EQ(options.pems_path, "d07_text_station_5min_2023_01_02.txt.gz");

  const std::vector<std::pair<std::vector<const char*>, const char*>> bad = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"--dir"}, "--dir needs a value"},
      {{"--link", "../COM1"}, "without '/'"},
      {{"--detectors", "0"}, "from 1 to 100000"},
      {{"--detectors", "12x"}, "from 1 to 100000"},
      {{"--line-speed", "2000"}, "300, 1200, 2400, 4800 or 9600"},
      {{"--serve-centre", "70000"}, "from 0 to 65535"},
      {{"--scenario", "sideways"}, "unknown scenario"},
      {{"--request-code", "TOOLONG1"}, "1 to 6 characters"},
      {{"--number", "--"}, "expected a telephone number"},
      {{"--centre-only"}, "--centre-only needs --serve-centre"},
      {{"--speeds", "a", "--pems", "b"}, "choose one"},
      {{"--help=yes"}, "takes no value"},
  };
  for (const auto& [args, message] : bad) {
    // ParseOptions skips the first argument as the program's name, so the options under test have
    // to start at the second.
    std::vector<const char*> argv = {"modemsim"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto error = ParseOptions(static_cast<int>(argv.size()), argv.data(), options);
    ASSERT_TRUE(error.has_value()) << args[0];
    EXPECT_NE(error->find(message), std::string::npos) << *error;
  }
}

TEST(ModemsimOptions, TheHelpNamesEveryScenarioAndFitsATerminal) {
  const std::string help = HelpText();
  for (const char* name : {"normal", "busy", "nodialtone", "nocarrier", "dead", "silence", "chatter", "short:N",
                           "stale", "future", "cut", "drop", "close", "flood", "--phonebook", "--serve-centre",
                           "--speeds", "--pems", "--sensors", "--request-code"}) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
  std::size_t at = 0;
  // Measures the lines that end in LF, without counting the LF itself.
  for (std::size_t end; (end = help.find('\n', at)) != std::string::npos; at = end + 1) {
    EXPECT_LE(end - at, 79u) << help.substr(at, end - at);
  }
}

}  // namespace
}  // namespace modemsim
