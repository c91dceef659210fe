// The modem link: port, dialogue with the modem, the reply's lines, the age
// of the data message, and the hang-up.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "halvidor/fetch.h"
#include "shared/decimal.h"

namespace halvidor {

namespace {

constexpr double kHalfDaySeconds = 43200;
constexpr double kDaySeconds = 86400;
constexpr char kEsc = 27;
constexpr std::string_view kEscKey = "\x1b";
// A character on the line: start bit, eight data bits, stop bit.
constexpr double kBitsPerCharacter = 10;
// The longest single sleep; every wait ends earlier on its deadline.
constexpr double kLongestPauseSeconds = 3600;

enum class WaitEnd { kDone, kEsc, kTimedOut };

void Check(platform::SerialError error) {
  if (error != platform::SerialError::kNone) throw FetchError(static_cast<int>(error));
}

void WritePort(FetchState& fetch, std::string_view bytes) {
  Check(fetch.port.Write(bytes));
  // The modem hears the last byte only once it has crossed the line.
  double line_seconds = fetch.LineSpeed > 0 ? bytes.size() * kBitsPerCharacter / fetch.LineSpeed : 0;
  fetch.QuietSince = std::max(fetch.pc.clock().SteadySeconds(), fetch.QuietSince) + line_seconds;
}

// Gives the processor away for up to `seconds`: a key, or bytes arriving on
// the port (then taken into its buffer), end the sleep early.
void Pause(FetchState& fetch, double seconds) {
  // The kernel may end a long sleep late by a thousandth of its length:
  // wake a little early and sleep the rest, so the deadline holds.
  if (seconds > 1) seconds -= seconds / 500;
  int ms = static_cast<int>(std::ceil(std::clamp(seconds, 0.001, kLongestPauseSeconds) * 1000));
  if (fetch.PortOpen) {
    Check(platform::WaitForKeyOrPort(fetch.pc, fetch.port, ms));
  } else {
    fetch.pc.Yield(ms);
  }
}

bool EscTyped(FetchState& fetch) { return fetch.pc.keyboard().Holds(kEscKey); }

// Sleeps until the steady clock reaches `deadline`, or Esc is typed when
// `hear_esc`.
WaitEnd PauseUntil(FetchState& fetch, double deadline, bool hear_esc) {
  for (;;) {
    if (hear_esc && EscTyped(fetch)) return WaitEnd::kEsc;
    double left = deadline - fetch.pc.clock().SteadySeconds();
    if (left <= 0) return WaitEnd::kDone;
    Pause(fetch, left);
  }
}

WaitEnd TimedWait(FetchState& fetch, float seconds, bool hear_esc) {
  platform::Clock& clock = fetch.pc.clock();
  platform::LocalTime now = clock.Now();
  double steady = clock.SteadySeconds();
  // The target is the time of day rounded to a whole second, but the wait
  // runs on the steady clock: summer time or a clock set by hand changes
  // neither its length nor, across midnight, anything at all.
  double start = platform::SecondsSinceMidnight(now);
  double length = shared::RoundToInt32(start + seconds) - start;
  LogPlainLine(fetch, shared::WaitStartLine(now, seconds));
  WaitEnd end = PauseUntil(fetch, steady + length, hear_esc);
  LogPlainLine(fetch, shared::WaitEndLine(clock.Now()));
  return end;
}

bool ReplyTimeoutExpired(FetchState& fetch) {
  return fetch.ReplyTimeoutArmed && fetch.pc.clock().SteadySeconds() >= fetch.ReplyDeadline;
}

// Waits until `wanted` bytes are waiting, the reply time-out expires, or
// Esc is typed while nothing is there to read.
WaitEnd WaitForBytes(FetchState& fetch, size_t wanted) {
  for (;;) {
    if (ReplyTimeoutExpired(fetch)) return WaitEnd::kTimedOut;
    size_t count = 0;
    Check(fetch.port.Waiting(count));
    if (count >= wanted) return WaitEnd::kDone;
    if (EscTyped(fetch)) return WaitEnd::kEsc;
    Pause(fetch, fetch.ReplyTimeoutArmed ? fetch.ReplyDeadline - fetch.pc.clock().SteadySeconds()
                                         : kLongestPauseSeconds);
  }
}

// Inside the states of a data message (a long line, not a modem's answer)
// the bytes come at the line's pace: with none waiting, sleep while a few
// more cross the line and take them in one read, rather than wake for each
// one. A key ends the sleep at once, so Esc is heard as soon as before. The
// blank after the states begins the message's stamp, whose end is then seen
// as soon as it comes.
constexpr size_t kPacedAfter = 64;
constexpr double kPacedBytes = 8;

void AwaitPacedBytes(FetchState& fetch, bool paced) {
  if (!paced || fetch.LineSpeed <= 0 || !fetch.PortOpen) return;
  size_t count = 0;
  Check(fetch.port.Waiting(count));
  if (count > 0 || EscTyped(fetch)) return;
  double seconds = kPacedBytes * kBitsPerCharacter / fetch.LineSpeed;
  if (fetch.ReplyTimeoutArmed)
    seconds = std::min(seconds, fetch.ReplyDeadline - fetch.pc.clock().SteadySeconds());
  if (seconds <= 0) return;
  fetch.pc.Yield(static_cast<int>(std::ceil(seconds * 1000)));
}

std::optional<uint8_t> NextByte(FetchState& fetch, WaitEnd& end, bool paced = false) {
  AwaitPacedBytes(fetch, paced);
  end = WaitForBytes(fetch, 1);
  if (end != WaitEnd::kDone) return std::nullopt;
  return fetch.port.TakeByte();
}

void Append(std::string& line, uint8_t byte) {
  if (line.size() >= kLineCapacity) throw FetchError(kOutOfTextSpaceCode);
  line += static_cast<char>(byte);
}

// Days since 1 January 1970; nothing for a day the calendar does not have.
std::optional<int64_t> DayNumber(int year, int month, int day) {
  std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                   std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date).time_since_epoch().count();
}

// The day of a date field that reads as mm-dd-yyyy.
std::optional<int64_t> DayOfDateField(std::string_view date) {
  if (date.size() != 10 || date[2] != '-' || date[5] != '-') return std::nullopt;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (date[i] < '0' || date[i] > '9') return std::nullopt;
  auto number = [&](size_t at, size_t digits) {
    int value = 0;
    for (size_t i = at; i < at + digits; ++i) value = value * 10 + (date[i] - '0');
    return value;
  };
  return DayNumber(number(6, 4), number(0, 2), number(3, 2));
}

std::string Capitals(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

void ClosePort(FetchState& fetch) {
  fetch.port.Close();
  fetch.PortOpen = false;
}

std::optional<std::string> ReadLine(FetchState& fetch, WaitEnd& end) {
  std::string line;
  bool blank_seen = false;
  auto paced = [&] { return line.size() >= kPacedAfter && !blank_seen; };
  std::optional<uint8_t> byte = NextByte(fetch, end, paced());
  while (byte) {
    if (*byte == '\r') return line;
    if (*byte == '\n') {
      // Line feeds, and a CR right after them, belong to the line: the LF
      // left over from the end of the line before starts the next one.
      Append(line, '\n');
      byte = NextByte(fetch, end, paced());
      while (byte && *byte == '\n') {
        Append(line, '\n');
        byte = NextByte(fetch, end, paced());
      }
      if (!byte) break;
      if (*byte == '\r') {
        Append(line, '\r');
        byte = NextByte(fetch, end, paced());
      }
      continue;
    }
    if (*byte == ' ') blank_seen = true;
    if (*byte != 0) Append(line, *byte);
    byte = NextByte(fetch, end, paced());
  }
  return std::nullopt;
}

}  // namespace

void OpenPort(FetchState& fetch) {
  fetch.PortSpec = fetch.Config.PortName + ":" + fetch.Config.BaudText + ",n,8,1,rb4096";
  LogLine(fetch, "Open MODEM port: " + fetch.PortSpec);
  platform::SerialError error = fetch.port.Open(fetch.Config.PortName, fetch.Config.BaudText);
  if (error == platform::SerialError::kUnavailable && !fetch.port.Holder().empty())
    LogLine(fetch, "Port in use: " + fetch.port.Holder());
  Check(error);
  fetch.PortOpen = true;
  fetch.LineSpeed = platform::SerialSpeed(fetch.Config.BaudText);
  fetch.QuietSince = fetch.pc.clock().SteadySeconds();
}

void WaitSeconds(FetchState& fetch, float seconds) { TimedWait(fetch, seconds, false); }

bool WaitSecondsOrEsc(FetchState& fetch, float seconds) {
  return TimedWait(fetch, seconds, true) == WaitEnd::kDone;
}

void Dial(FetchState& fetch) {
  std::string command = "ATDT" + fetch.Config.PhoneNumber;
  LogLine(fetch, "Command: " + command);
  WritePort(fetch, command + "\r");
}

void SendRequest(FetchState& fetch) {
  WritePort(fetch, "F" + fetch.Config.RequestCode + "\r");
  LogLine(fetch, "Request data: F" + fetch.Config.RequestCode);
}

void ArmReplyTimeout(FetchState& fetch) {
  fetch.ReplyDeadline = fetch.pc.clock().SteadySeconds() + kReplyTimeoutSeconds;
  fetch.ReplyTimeoutArmed = true;
}

std::optional<std::string> ReadPortLine(FetchState& fetch) {
  WaitEnd end = WaitEnd::kDone;
  return ReadLine(fetch, end);
}

LoopEnd RunReadingLoop(FetchState& fetch) {
  fetch.LineCount = 0;
  fetch.LastKey = "X";
  LoopEnd end = LoopEnd::kEnded;
  for (;;) {
    std::optional<std::string> line;
    WaitEnd waited = WaitForBytes(fetch, kBytesBeforeLine);
    if (waited == WaitEnd::kDone) line = ReadLine(fetch, waited);
    if (waited == WaitEnd::kTimedOut) {
      end = LoopEnd::kTimedOut;
      break;
    }
    if (waited == WaitEnd::kEsc) {
      // Esc while no line came: only Esc counts, the keys ahead of it go.
      do fetch.LastKey = fetch.pc.TakeKey();
      while (fetch.LastKey != kEscKey);
      break;
    }
    fetch.ReplyLine = std::move(*line);
    if (fetch.ReplyLine.size() < kMessageLength) LogLine(fetch, "Line input: " + fetch.ReplyLine);
    ++fetch.LineCount;
    std::string upper = Capitals(fetch.ReplyLine);
    if (upper.find("BUSY") != std::string::npos) {
      fetch.ResultText = shared::FitResultText("BUSY");
      end = LoopEnd::kBusy;
      break;
    }
    if (upper.find("NO DIAL") != std::string::npos) {
      fetch.ResultText = shared::FitResultText("NO DIAL");
      end = LoopEnd::kNoDial;
      break;
    }
    std::string key = fetch.pc.TakeKey();
    fetch.LastKey = key.empty() ? "X" : key;
    if (fetch.ReplyLine.size() > kLongLine || fetch.LineCount > kLineLimit ||
        fetch.LastKey[0] == kEsc)
      break;
  }
  fetch.ReplyTimeoutArmed = false;
  return end;
}

void HangUp(FetchState& fetch) {
  PauseUntil(fetch, fetch.QuietSince + kEscapeGuardSeconds, false);
  WritePort(fetch, "+++");
  LogLine(fetch, "Command mode: +++");
  WaitSeconds(fetch, kEscapeWaitSeconds);
  WritePort(fetch, "ATH0\r");
  LogLine(fetch, "Hangup: ATH");
  WaitSeconds(fetch, kHangUpWaitSeconds);
  ClosePort(fetch);
}

void CheckDataAge(FetchState& fetch) {
  const std::string& reply = fetch.ReplyLine;
  size_t length = reply.size();
  fetch.DataDate = reply.substr(length - 20, 10);
  fetch.DataTime = reply.substr(length - 10, 10);
  std::string hours_text = fetch.DataTime.substr(0, 2);
  std::string minutes_text = fetch.DataTime.substr(3, 2);
  std::string seconds_text = fetch.DataTime.substr(6, 2);
  double hours = shared::ReadDecimal(hours_text);
  double minutes = shared::ReadDecimal(minutes_text);
  double seconds = shared::ReadDecimal(seconds_text);
  std::string mark = Capitals(reply.substr(length - 2));
  // On the 12-hour clock 12 comes before 1: 12:15AM is a quarter past
  // midnight, 12:15PM a quarter past noon.
  if (hours == 12 && (mark == "AM" || mark == "PM")) hours = 0;

  fetch.DataSeconds = shared::RoundToInt32(hours * 60);
  fetch.DataSeconds = fetch.DataSeconds * 60;
  fetch.DataSeconds = shared::RoundToInt32(fetch.DataSeconds + minutes * 60);
  fetch.DataSeconds = shared::RoundToInt32(fetch.DataSeconds + seconds);
  if (mark == "PM") fetch.DataSeconds += kAfternoonSeconds;

  LogPlainLine(fetch, shared::ZonedLine({fetch.DataDate, fetch.DataTime, hours_text, minutes_text,
                                         seconds_text}));
  LogPlainLine(fetch, shared::ZonedLine({shared::PrintedNumber(fetch.DataSeconds), fetch.ResultText}));
  platform::LocalTime now = fetch.pc.clock().Now();
  double age = platform::SecondsSinceMidnight(now) - fetch.DataSeconds;
  std::optional<int64_t> data_day = DayOfDateField(fetch.DataDate);
  std::optional<int64_t> pc_day = DayNumber(now.year, now.month, now.day);
  if (data_day && pc_day) {
    // The date counts too: a stamp a little ahead across midnight is fresh,
    // one of yesterday at this hour a day old.
    age += static_cast<double>(*pc_day - *data_day) * kDaySeconds;
  } else if (age < -kHalfDaySeconds) {
    // Without a date, a stamp more than half a day ahead of the PC clock was
    // made the evening before: count its age across midnight.
    age += kDaySeconds;
  }
  fetch.DataAge = shared::RoundToInt32(age);
  LogPlainLine(fetch, shared::PrintedNumber(fetch.DataAge));
  fetch.ResultText = shared::FitResultText(fetch.DataAge > kAgeLimitSeconds ? "Data Expired" : "OK");
  LogPlainLine(fetch, shared::ZonedLine({shared::PrintedNumber(fetch.DataSeconds), fetch.ResultText}));
}

}  // namespace halvidor
