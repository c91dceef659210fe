// The modem link: port, dialogue with the modem, the reply's lines, the age
// of the data message, and the hang-up.
#include <algorithm>
#include <cmath>

#include "halvidor/fetch.h"
#include "shared/decimal.h"

namespace halvidor {

namespace {

constexpr int kPollBoundMs = 50;
constexpr double kHalfDaySeconds = 43200;
constexpr double kDaySeconds = 86400;
constexpr char kEsc = 27;

void Check(platform::SerialError error) {
  if (error != platform::SerialError::kNone) throw FetchError(static_cast<int>(error));
}

void WritePort(FetchState& fetch, std::string_view bytes) { Check(fetch.port.Write(bytes)); }

// Gives the processor away for up to `duration_ms`; bytes arriving on the
// port end the sleep early and are taken into its buffer.
void Pause(FetchState& fetch, int duration_ms) {
  if (fetch.PortOpen) {
    Check(fetch.port.WaitForInput(duration_ms));
  } else {
    fetch.pc.clock().SleepMs(duration_ms);
  }
}

int BoundMs(double remaining_seconds) {
  double ms = std::ceil(remaining_seconds * 1000);
  return static_cast<int>(std::clamp(ms, 1.0, static_cast<double>(kPollBoundMs)));
}

bool ReplyTimeoutExpired(FetchState& fetch) {
  return fetch.ReplyTimeoutArmed && fetch.pc.clock().SteadySeconds() >= fetch.ReplyDeadline;
}

void PauseForReply(FetchState& fetch) {
  double remaining = fetch.ReplyTimeoutArmed
                         ? fetch.ReplyDeadline - fetch.pc.clock().SteadySeconds()
                         : kPollBoundMs / 1000.0;
  Pause(fetch, BoundMs(remaining));
}

// Waits until `wanted` bytes are waiting; false when the time-out expired.
bool WaitForBytes(FetchState& fetch, size_t wanted) {
  for (;;) {
    if (ReplyTimeoutExpired(fetch)) return false;
    size_t count = 0;
    Check(fetch.port.Waiting(count));
    if (count >= wanted) return true;
    PauseForReply(fetch);
  }
}

std::optional<uint8_t> NextByte(FetchState& fetch) {
  if (!WaitForBytes(fetch, 1)) return std::nullopt;
  return fetch.port.TakeByte();
}

void Append(std::string& line, uint8_t byte) {
  if (line.size() >= kLineCapacity) throw FetchError(kOutOfTextSpaceCode);
  line += static_cast<char>(byte);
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

}  // namespace

void OpenPort(FetchState& fetch) {
  fetch.PortSpec = fetch.Config.PortName + ":" + fetch.Config.BaudText + ",n,8,1,rb4096";
  LogLine(fetch, "Open MODEM port: " + fetch.PortSpec);
  Check(fetch.port.Open(fetch.Config.PortName, fetch.Config.BaudText));
  fetch.PortOpen = true;
}

void WaitSeconds(FetchState& fetch, float seconds) {
  platform::Clock& clock = fetch.pc.clock();
  platform::LocalTime now = clock.Now();
  double start = platform::SecondsSinceMidnight(now);
  double target = shared::RoundToInt32(start + seconds);
  LogPlainLine(fetch, shared::WaitStartLine(now, seconds));
  // After midnight the clock counts on from 86400, so the wait keeps its length.
  double previous = start;
  double day_offset = 0;
  for (;;) {
    now = clock.Now();
    double reading = platform::SecondsSinceMidnight(now) + day_offset;
    if (reading < previous - kHalfDaySeconds) {
      day_offset += kDaySeconds;
      reading += kDaySeconds;
    }
    previous = reading;
    if (reading >= target) break;
    Pause(fetch, BoundMs(target - reading));
  }
  LogPlainLine(fetch, shared::WaitEndLine(now));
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
  std::string line;
  std::optional<uint8_t> byte = NextByte(fetch);
  while (byte) {
    if (*byte == '\r') return line;
    if (*byte == '\n') {
      // Line feeds, and a CR right after them, belong to the line: the LF
      // left over from the end of the line before starts the next one.
      Append(line, '\n');
      byte = NextByte(fetch);
      while (byte && *byte == '\n') {
        Append(line, '\n');
        byte = NextByte(fetch);
      }
      if (!byte) break;
      if (*byte == '\r') {
        Append(line, '\r');
        byte = NextByte(fetch);
      }
      continue;
    }
    if (*byte != 0) Append(line, *byte);
    byte = NextByte(fetch);
  }
  return std::nullopt;
}

LoopEnd RunReadingLoop(FetchState& fetch) {
  fetch.LineCount = 0;
  fetch.LastKey = "X";
  LoopEnd end = LoopEnd::kEnded;
  for (;;) {
    std::optional<std::string> line;
    if (WaitForBytes(fetch, kBytesBeforeLine)) line = ReadPortLine(fetch);
    if (!line) {
      end = LoopEnd::kTimedOut;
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
  double age = platform::SecondsSinceMidnight(fetch.pc.clock().Now()) - fetch.DataSeconds;
  // A stamp more than half a day ahead of the PC clock was made the evening
  // before: count its age across midnight.
  if (age < -kHalfDaySeconds) age += kDaySeconds;
  fetch.DataAge = shared::RoundToInt32(age);
  LogPlainLine(fetch, shared::PrintedNumber(fetch.DataAge));
  fetch.ResultText = shared::FitResultText(fetch.DataAge > kAgeLimitSeconds ? "Data Expired" : "OK");
  LogPlainLine(fetch, shared::ZonedLine({shared::PrintedNumber(fetch.DataSeconds), fetch.ResultText}));
}

}  // namespace halvidor
