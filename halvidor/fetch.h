// HALVIDOR: one fetch of the detector states from the data centre. The run
// state is one record; the operations below work on it and block.
#pragma once
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/pc.h"
#include "platform/host/serial.h"
#include "platform/host/station_lock.h"
#include "shared/config_record.h"
#include "shared/result_message.h"

namespace halvidor {

constexpr float kSettleWaitSeconds = 5;   // after the port is opened
constexpr float kDialWaitSeconds = 30;    // after the dial command
constexpr float kEscapeWaitSeconds = 2;   // after "+++"
constexpr float kHangUpWaitSeconds = 1;   // after "ATH0"
// A modem with a call up takes "+++" for its escape only after a guard time
// (S12, 1 s) in which nothing came from the station; a quarter more allows
// for the modem's own timer.
constexpr double kEscapeGuardSeconds = 1.25;
constexpr double kReplyTimeoutSeconds = 60;
constexpr size_t kBytesBeforeLine = 2;
constexpr size_t kLongLine = 100;         // a longer line ends the reading loop
constexpr int kLineLimit = 7;             // more lines are a time-out
constexpr size_t kMessageLength = 2000;   // the shortest data message accepted
constexpr int32_t kAgeLimitSeconds = 1200;
constexpr int32_t kAfternoonSeconds = 43200;
// The longest line the reader keeps (the PC's longest text); a longer one is
// "out of space for texts" instead of memory running out.
constexpr size_t kLineCapacity = 32767;

// Codes of failures that are not the port's or a file's own.
constexpr int kOutOfMemoryCode = 7;
constexpr int kOutOfTextSpaceCode = 14;
constexpr int kInternalErrorCode = 51;
// A second fetch in a station where one runs ends with the code of a port
// in use, after waiting at most this long for the first's log.
constexpr int kStationInUseCode = 68;
constexpr double kStationWaitSeconds = 2;

// A failure of a file, port or text operation. It leaves the main sequence at
// once and is caught in one place, the error path.
class FetchError : public std::exception {
 public:
  explicit FetchError(int code) : code_(code), text_("error code " + std::to_string(code)) {}
  int code() const { return code_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int code_ = 0;
  std::string text_;
};

// How the reading loop stopped.
enum class LoopEnd { kBusy, kNoDial, kEnded, kTimedOut };

// The failure endings, for ReportFailure.
enum class Ending { kNone, kBusy, kNoDial, kWrongLength, kTimeOut, kBailOut };

struct FetchState {
  FetchState(platform::Pc& pc_in, platform::SerialPort& port_in) : pc(pc_in), port(port_in) {}
  FetchState(const FetchState&) = delete;
  FetchState& operator=(const FetchState&) = delete;

  platform::Pc& pc;            // clock and keyboard
  platform::SerialPort& port;  // the modem's port

  std::string ResultText = std::string(shared::kResultTextLength, ' ');
  shared::ConfigRecord Config;
  std::string PortSpec;
  std::string ReplyLine;
  int16_t LineCount = 0;
  std::string LastKey = "X";
  bool ReplyTimeoutArmed = false;
  double ReplyDeadline = 0;  // on the clock's steady scale
  int LineSpeed = 0;         // bits per second of the open port
  double QuietSince = 0;     // steady time when the last bytes written were on the line
  std::string DataDate;
  std::string DataTime;
  int32_t DataSeconds = 0;
  int32_t DataAge = 0;
  Ending FailureEnding = Ending::kNone;

  std::FILE* LogFile = nullptr;
  std::FILE* MessageFile = nullptr;
  bool MessageWritten = false;  // the run's one message line is out
  bool PortOpen = false;
  platform::StationLock StationLock;  // held for the whole run: one fetch at a time in a station
  std::string StationLockNote;        // why the run goes on without it, when something else stands there
};

// The whole run, from the log's first line to FinishFetch. Never throws: every
// outcome ends up as the one line of BREVANOR.MSG, but for a fetch started
// while another runs in the station, which only adds its lines to the log.
void RunFetch(FetchState& fetch);

// Files.
void LogLine(FetchState& fetch, std::string_view text);       // a stamped log line
void LogPlainLine(FetchState& fetch, std::string_view text);  // a log line as it stands
void WriteMessageLine(FetchState& fetch, std::string_view line);

// The link steps, in the order of a run.
void OpenPort(FetchState& fetch);
// Waits on the steady clock; the log shows the time of day.
void WaitSeconds(FetchState& fetch, float seconds);
// The same, cut short by Esc: false then.
bool WaitSecondsOrEsc(FetchState& fetch, float seconds);
void Dial(FetchState& fetch);
void SendRequest(FetchState& fetch);
void ArmReplyTimeout(FetchState& fetch);
LoopEnd RunReadingLoop(FetchState& fetch);
// One line by the port's line rules; nothing when the reply time-out
// expired or Esc was typed while it waited for bytes.
std::optional<std::string> ReadPortLine(FetchState& fetch);
void HangUp(FetchState& fetch);
void CheckDataAge(FetchState& fetch);

// The endings.
void ReportFailure(FetchState& fetch);
void FinishFetch(FetchState& fetch);

}  // namespace halvidor
