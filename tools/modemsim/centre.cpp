/*
 * Plays the data centre's end of a call: bytes from the terminal are gathered into lines ended by
 * CR, and a recognised request is answered with a list of events for the caller to carry out. The
 * half-received line, the notes and the request count live in the CentreSession, which must
 * therefore last as long as the call. For a known code, Answer gets the detector states through
 * CentreStatuses, has DataMessage stamp them, and delays, pads or breaks off the result as the
 * scenario says.
 */
#include "tools/modemsim/centre.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "shared/visible_text.h"

namespace modemsim {
namespace {

// Bytes past this limit are not stored; they only mark the line as too long, and the whole line is
// then ignored at its CR.
constexpr std::size_t kRequestLineLimit = 256;
constexpr int kStaleMinutes = 30;
constexpr int kFutureMinutes = 5;

std::tm LocalTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return local;
}

std::string FloodBytes() {
  std::string bytes;
  bytes.reserve(kFloodBytes + 2);
  for (int i = 0; i < kFloodBytes; ++i) bytes.push_back(static_cast<char>('0' + i % 10));
  bytes += "\r\n";
  return bytes;
}

std::string ChatterLines() {
  std::string lines;
  for (int i = 1; i <= kChatterLines; ++i) {
    lines += "DATA CENTRE: REQUEST QUEUED, PLEASE WAIT (" + std::to_string(i) + ")\r\n";
  }
  return lines;
}

// An empty list means the centre stays silent; the reason is then left in the session's notes.
std::vector<RemoteItem> Answer(CentreSession& session, std::time_t now) {
  const Scenario& scenario = session.scenario;
  if (scenario.kind == ScenarioKind::Silence) {
    session.notes.push_back("silence: the request gets no answer");
    return {};
  }
  std::time_t stamp_time = now;
  // A negative value stands for "not given": Stale then goes back 60 * 30 = 1800 seconds. The
  // shifted time also picks the detector states, so the states and the stamp agree.
  if (scenario.kind == ScenarioKind::Stale) stamp_time -= 60 * (scenario.value >= 0 ? scenario.value : kStaleMinutes);
  if (scenario.kind == ScenarioKind::Future) stamp_time += 60 * (scenario.value >= 0 ? scenario.value : kFutureMinutes);

  std::string error;
  auto statuses = CentreStatuses(*session.setup, stamp_time, error);
  if (!statuses) {
    session.notes.push_back(error + ": no answer");
    return {};
  }
  if (scenario.kind == ScenarioKind::Short) statuses->resize(scenario.value - kMessageOverhead, '-');
  const std::string message = DataMessage(*statuses, LocalTime(stamp_time));

  std::vector<RemoteItem> items;
  if (scenario.kind == ScenarioKind::Chatter) items.push_back({RemoteEvent::Data, ChatterLines()});
  const bool broken = scenario.kind == ScenarioKind::Cut || scenario.kind == ScenarioKind::Drop ||
                      scenario.kind == ScenarioKind::Close;
  if (!broken) {
    items.push_back({RemoteEvent::Data, message});
    session.notes.push_back("answered with " + std::to_string(statuses->size()) + " detector states (" +
                            std::to_string(message.size() - 2) + " characters before CR LF)");
    return items;
  }
  // Without a given length half the message is sent, 61 of 122 characters for instance. The
  // minimum keeps the noted count true when the scenario asks for more than there is.
  const std::size_t keep = std::min(message.size(), scenario.value >= 0 ? static_cast<std::size_t>(scenario.value)
                                                                        : message.size() / 2);
  // The partial message goes into the list ahead of the hang-up or port closing, so a caller
  // working in order delivers it first.
  items.push_back({RemoteEvent::Data, message.substr(0, keep)});
  if (scenario.kind == ScenarioKind::Drop) items.push_back({RemoteEvent::HangUp, {}});
  if (scenario.kind == ScenarioKind::Close) items.push_back({RemoteEvent::ClosePort, {}});
  session.notes.push_back(ScenarioName(scenario) + ": the message stops after " + std::to_string(keep) +
                          " of its " + std::to_string(message.size()) + " characters");
  return items;
}

}  // namespace

std::string FormatStamp(const std::tm& local) {
  // Hours 0 and 12 both show as 12: 00:05 becomes 12:05 AM, 13:05 becomes 01:05 PM.
  const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char text[64];
  // No blank separates date and time: 10 + 8 + 2 characters, as in "03-07-202402:05:09PM".
  std::snprintf(text, sizeof text, "%02d-%02d-%04d%02d:%02d:%02d%s", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900, hour12, local.tm_min, local.tm_sec, local.tm_hour < 12 ? "AM" : "PM");
  return text;
}

std::string DataMessage(std::string_view statuses, const std::tm& local) {
  std::string message(statuses);
  message += ' ';
  message += FormatStamp(local);
  message += "\r\n";
  return message;
}

std::optional<std::string> RequestCodeOf(std::string_view line) {
  // Whatever reached the line ahead of the request (a line feed, a stray
  // escape sequence) is not part of it.
  while (!line.empty() && !std::isalnum(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
  // Only a capital F counts. "\nF12  " gives "12", while a bare "F" gives an empty code rather
  // than none, which the caller then looks up like any other.
  if (line.empty() || line.front() != 'F') return std::nullopt;
  line.remove_prefix(1);
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return std::string(line);
}

ModelTime ToModelTime(std::time_t when, const std::tm& local) {
  ModelTime time;
  time.epoch_s = static_cast<std::int64_t>(when);
  time.weekday = local.tm_wday;
  // 13:05:09 gives 46800 + 300 + 9 = 47109.
  time.second_of_day = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return time;
}

// The sources have a fixed precedence: the feed, then the speeds file, then the model. A source
// that fails ends in an error; the next one is not tried in its place.
std::optional<std::string> CentreStatuses(const CentreSetup& setup, std::time_t when, std::string& error) {
  const std::size_t count = setup.model ? setup.model->detectors.size() : 0;
  if (setup.pems) {
    const std::tm local = LocalTime(when);
    const std::string* states = PemsStatesAt(*setup.pems, local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    if (!states) {
      error = "the traffic file has no interval";
      return std::nullopt;
    }
    return *states;
  }
  if (!setup.speeds_path.empty()) {
    std::ifstream file(setup.speeds_path, std::ios::binary);
    if (!file) {
      error = "cannot read the speeds file " + setup.speeds_path;
      return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::vector<DetectorReading> readings;
    if (auto problem = ParseSpeeds(text.str(), count, readings)) {
      error = setup.speeds_path + ": " + *problem;
      return std::nullopt;
    }
    return StatusText(readings);
  }
  if (!setup.model) {
    error = "no detectors";
    return std::nullopt;
  }
  return StatusText(ModelReadings(*setup.model, ToModelTime(when, LocalTime(when))));
}

std::vector<RemoteItem> CentreConnected(CentreSession& session, std::time_t) {
  if (session.scenario.kind != ScenarioKind::Flood) return {};
  session.notes.push_back("flood: " + std::to_string(kFloodBytes) + " characters at CONNECT");
  return {{RemoteEvent::Data, FloodBytes()}};
}

// Bytes may arrive in pieces of any size: an unfinished line waits in the session for the next
// call, and several requests in one call are answered in order.
std::vector<RemoteItem> CentreReceive(CentreSession& session, std::string_view bytes, std::time_t now) {
  std::vector<RemoteItem> items;
  for (const char byte : bytes) {
    if (byte == '\0') continue;
    // A line feed is stored like any other byte, so after CR LF it leads the next line, where
    // RequestCodeOf skips it.
    if (byte != '\r') {
      if (session.line.size() < kRequestLineLimit) {
        session.line.push_back(byte);
      } else {
        session.line_too_long = true;
      }
      continue;
    }
    const std::string line = std::move(session.line);
    const bool too_long = session.line_too_long;
    // The session is cleared before the line is judged, so each early continue below leaves it
    // ready for the next line.
    session.line.clear();
    session.line_too_long = false;
    const auto code = too_long ? std::nullopt : RequestCodeOf(line);
    if (!code) {
      session.notes.push_back("ignored a line that is no request");
      continue;
    }
    const auto& codes = session.setup->request_codes;
    if (std::find(codes.begin(), codes.end(), *code) == codes.end()) {
      session.notes.push_back("unknown request code \"" + shared::VisibleText(*code) + "\": no data");
      continue;
    }
    // Counted before the answer is made, so a request met with silence or a failed source counts
    // too.
    ++session.requests;
    session.notes.push_back("request F" + *code);
    for (RemoteItem& item : Answer(session, now)) items.push_back(std::move(item));
  }
  return items;
}

}  // namespace modemsim
