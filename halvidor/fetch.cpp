// The fetch program's run: files, settings, the link steps, and the one
// ending each run takes.
#include "halvidor/fetch.h"

#include <cerrno>
#include <new>
#include <stdexcept>

#include "platform/host/files.h"
#include "platform/host/station_lock.h"
#include "shared/sensor_status.h"

namespace halvidor {

namespace {

void WriteLine(std::FILE* file, std::string_view line) {
  if (file == nullptr) return;
  // In one write: another writer of the file never comes between its parts.
  std::string whole(line);
  whole += shared::kLineEnd;
  bool written = std::fwrite(whole.data(), 1, whole.size(), file) == whole.size() && std::fflush(file) == 0;
  if (!written) throw FetchError(shared::FileErrorCode(errno));
}

std::FILE* CreateFile(const char* name) {
  std::FILE* file = platform::CreateNew(name);
  if (file == nullptr) throw FetchError(shared::FileErrorCode(errno));
  return file;
}

// One fetch at a time in a station. A second one leaves the first's files
// as they are: once the first's log is in place (it holds a flock on it),
// the second adds its own lines to it in one write and ends. false then.
bool TakeStation(FetchState& fetch) {
  platform::Clock& clock = fetch.pc.clock();
  const double until = clock.SteadySeconds() + kStationWaitSeconds;
  for (;;) {
    platform::StationLockAnswer answer = platform::TakeStationLock(fetch.StationLock);
    // Where the directory takes no lock, the fetch runs as before.
    if (answer.result != platform::StationLockResult::kHeld) {
      fetch.StationLockNote = answer.note;
      return true;
    }
    std::FILE* log = platform::OpenForAppending(shared::kFetchLogName);
    if ((log != nullptr && platform::LockedByOther(log)) || clock.SteadySeconds() >= until) {
      if (log != nullptr) {
        platform::LocalTime now = clock.Now();
        std::string lines;
        for (const std::string& text :
             {std::string("** START HALVIDOR ** "),
              "Station in use: a fetch runs here already, " + answer.holder,
              "HALVIDOR ERROR CODE = " + shared::NumberText(kStationInUseCode)}) {
          lines += shared::StampedLine(now, text);
          lines += shared::kLineEnd;
        }
        std::fwrite(lines.data(), 1, lines.size(), log);
        std::fclose(log);
      }
      return false;
    }
    if (log != nullptr) std::fclose(log);
    fetch.pc.Yield(20);
  }
}

void AcceptReply(FetchState& fetch) {
  HangUp(fetch);
  CheckDataAge(fetch);
  const std::string& reply = fetch.ReplyLine;
  LogPlainLine(fetch, "First character " + shared::PrintedNumber(static_cast<uint8_t>(reply[0])));
  LogPlainLine(fetch, "Second character " + shared::PrintedNumber(static_cast<uint8_t>(reply[1])));
  if (int code = shared::WriteSensorStatus(std::string_view(reply).substr(1, reply.size() - 22)))
    throw FetchError(code);
  WriteMessageLine(fetch, shared::SuccessLine(fetch.DataTime, fetch.DataDate, fetch.ResultText));
  FinishFetch(fetch);
}

void MainSequence(FetchState& fetch) {
  fetch.LineCount = 0;
  fetch.ResultText = shared::FitResultText("");
  if (!TakeStation(fetch)) return;
  fetch.LogFile = CreateFile(shared::kFetchLogName);
  // Held while the run lasts: a second fetch sees the log is this run's.
  platform::LockFile(fetch.LogFile);
  LogLine(fetch, "** START HALVIDOR ** ");
  if (!fetch.StationLockNote.empty()) LogLine(fetch, "No station lock: " + fetch.StationLockNote);
  fetch.MessageFile = CreateFile(shared::kResultMessageName);
  shared::ConfigReading settings = shared::ReadConfigRecord();
  if (settings.ErrorCode != 0) throw FetchError(settings.ErrorCode);
  fetch.Config = settings.Record;

  OpenPort(fetch);
  bool heard_esc = !WaitSecondsOrEsc(fetch, kSettleWaitSeconds);
  if (!heard_esc) {
    Dial(fetch);
    heard_esc = !WaitSecondsOrEsc(fetch, kDialWaitSeconds);
  }
  if (heard_esc) {
    fetch.FailureEnding = Ending::kBailOut;
    ReportFailure(fetch);
    return;
  }
  SendRequest(fetch);
  ArmReplyTimeout(fetch);
  LoopEnd end = RunReadingLoop(fetch);

  switch (end) {
    case LoopEnd::kBusy: fetch.FailureEnding = Ending::kBusy; break;
    case LoopEnd::kNoDial: fetch.FailureEnding = Ending::kNoDial; break;
    case LoopEnd::kTimedOut: fetch.FailureEnding = Ending::kTimeOut; break;
    case LoopEnd::kEnded:
      if (fetch.LineCount > kLineLimit) {
        fetch.FailureEnding = Ending::kTimeOut;
      } else if (fetch.LastKey[0] == 27) {
        fetch.FailureEnding = Ending::kBailOut;
      } else {
        size_t length = fetch.ReplyLine.size();
        LogLine(fetch, "Message len= " + shared::NumberText(static_cast<int64_t>(length)));
        if (length < kMessageLength) {
          fetch.ResultText =
              shared::FitResultText("WRONG LEN INPUT:" + shared::NumberText(static_cast<int64_t>(length)));
          fetch.FailureEnding = Ending::kWrongLength;
        }
      }
      break;
  }
  if (fetch.FailureEnding != Ending::kNone) {
    ReportFailure(fetch);
  } else {
    AcceptReply(fetch);
  }
}

// Reports the one failure; whatever fails here as well is let go, so the
// path ends and reports nothing else.
void ErrorPath(FetchState& fetch, int code) {
  fetch.ReplyTimeoutArmed = false;
  platform::LocalTime now = fetch.pc.clock().Now();
  try {
    if (!fetch.MessageWritten) {
      // The log could not be created: the message line still says why.
      if (fetch.MessageFile == nullptr) fetch.MessageFile = platform::CreateNew(shared::kResultMessageName);
      WriteMessageLine(fetch, shared::ErrorLine(now, code));
    }
  } catch (const FetchError&) {
  }
  try {
    LogLine(fetch, "HALVIDOR ERROR CODE = " + shared::NumberText(code));
  } catch (const FetchError&) {
  }
  if (fetch.PortOpen) {
    try {
      HangUp(fetch);
    } catch (const FetchError&) {
      fetch.port.Close();
      fetch.PortOpen = false;
    }
  }
  FinishFetch(fetch);
}

}  // namespace

void LogLine(FetchState& fetch, std::string_view text) {
  WriteLine(fetch.LogFile, shared::StampedLine(fetch.pc.clock().Now(), text));
}

void LogPlainLine(FetchState& fetch, std::string_view text) { WriteLine(fetch.LogFile, text); }

void WriteMessageLine(FetchState& fetch, std::string_view line) {
  if (fetch.MessageFile == nullptr) throw FetchError(shared::FileErrorCode(EBADF));
  WriteLine(fetch.MessageFile, line);
  fetch.MessageWritten = true;
}

void ReportFailure(FetchState& fetch) {
  if (fetch.FailureEnding == Ending::kTimeOut) fetch.ResultText = shared::FitResultText("Time Out");
  if (fetch.FailureEnding == Ending::kBailOut) fetch.ResultText = shared::FitResultText("Bail Out");
  WriteMessageLine(fetch, shared::FailureLine(fetch.pc.clock().Now(), fetch.ResultText));
  LogLine(fetch, fetch.ResultText);
  HangUp(fetch);
  FinishFetch(fetch);
}

void FinishFetch(FetchState& fetch) {
  fetch.ReplyTimeoutArmed = false;
  if (fetch.MessageFile != nullptr) std::fclose(fetch.MessageFile);
  fetch.MessageFile = nullptr;
  if (fetch.LogFile != nullptr) std::fclose(fetch.LogFile);
  fetch.LogFile = nullptr;
  if (fetch.PortOpen) {
    fetch.port.Close();
    fetch.PortOpen = false;
  }
  platform::ReleaseStationLock(fetch.StationLock);
}

void RunFetch(FetchState& fetch) {
  try {
    MainSequence(fetch);
  } catch (const FetchError& failure) {
    ErrorPath(fetch, failure.code());
  } catch (const std::bad_alloc&) {
    ErrorPath(fetch, kOutOfMemoryCode);
  } catch (const std::length_error&) {
    ErrorPath(fetch, kOutOfTextSpaceCode);
  } catch (const std::exception&) {
    ErrorPath(fetch, kInternalErrorCode);
  }
}

}  // namespace halvidor
