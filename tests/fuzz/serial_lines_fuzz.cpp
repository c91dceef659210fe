// The fetch program's side of the link: the port's line rules, the reading
// loop with its limits (line count, long line, Esc, the reply time-out, the
// receive buffer, the longest line kept) and CheckDataAge, against a
// scripted modem. Every other input also runs the whole fetch in a station
// directory and checks what it leaves there.
//
// Input: byte 0 flags (bit 0: the whole fetch), bytes 1-3 the PC clock at
// the start in seconds since midnight (little-endian, modulo a day), then
// events: a gap after the event before in quarter seconds (1 byte), a kind
// (1 byte: 0 bytes arrive, 1 a key is typed, 2 the device goes away), a
// length (2 bytes, little-endian) and that many bytes (cut at the input's end).
#include <algorithm>
#include <string>
#include <vector>

#include "halvidor/fetch.h"
#include "platform/host/files.h"
#include "shared/config_record.h"
#include "shared/sensor_status.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/helpers/scripted_port.h"

namespace {

struct Event {
  double at_s = 0;  // after the port was opened
  int kind = 0;
  std::string bytes;
};

std::vector<Event> ReadEvents(const uint8_t* data, size_t size) {
  std::vector<Event> events;
  double at_s = 0;
  size_t i = 4;
  while (i + 4 <= size) {
    Event event;
    at_s += data[i] * 0.25;
    event.at_s = at_s;
    event.kind = data[i + 1] % 3;
    size_t length = data[i + 2] | static_cast<size_t>(data[i + 3]) << 8;
    i += 4;
    length = std::min(length, size - i);
    event.bytes.assign(reinterpret_cast<const char*>(data + i), length);
    i += length;
    if (event.kind == 1) {
      if (event.bytes.empty()) event.bytes = "\x1b";
      event.bytes.resize(std::min<size_t>(event.bytes.size(), 2));
      if (event.bytes.size() == 2) event.bytes[0] = '\0';  // an extended key
    }
    events.push_back(std::move(event));
  }
  return events;
}

platform::LocalTime StartTime(const uint8_t* data) {
  uint32_t seconds = (data[1] | data[2] << 8 | static_cast<uint32_t>(data[3]) << 16) % 86400;
  platform::LocalTime t;
  t.year = 2024;
  t.month = 3;
  t.day = 5;
  t.weekday = 3;
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  return t;
}

const char kSettings[] = "COM12400    555 0147         FWY001Y";
const char kOldStates[] = "old-states\r\n";

// The link steps as the main sequence runs them, without its files.
void RunLink(halvidor::FetchState& fetch) {
  fetch.Config = shared::SplitConfigRecord(kSettings);
  try {
    halvidor::OpenPort(fetch);
    halvidor::WaitSeconds(fetch, halvidor::kSettleWaitSeconds);
    halvidor::Dial(fetch);
    halvidor::WaitSeconds(fetch, halvidor::kDialWaitSeconds);
    halvidor::SendRequest(fetch);
    halvidor::ArmReplyTimeout(fetch);
    halvidor::LoopEnd end = halvidor::RunReadingLoop(fetch);
    fuzz::Require(!fetch.ReplyTimeoutArmed, "the reply time-out still armed after the loop");
    fuzz::Require(fetch.LineCount <= halvidor::kLineLimit + 1, "more lines read than the limit lets through");
    fuzz::Require(fetch.ReplyLine.size() <= halvidor::kLineCapacity, "a line longer than the reader keeps");
    if (end != halvidor::LoopEnd::kEnded) return;
    fuzz::Require(fetch.ReplyLine.size() > halvidor::kLongLine || fetch.LineCount > halvidor::kLineLimit ||
                      fetch.LastKey[0] == 27,
                  "the loop ended without a reason");
    if (fetch.LineCount > halvidor::kLineLimit || fetch.LastKey[0] == 27 ||
        fetch.ReplyLine.size() < halvidor::kMessageLength)
      return;
    halvidor::CheckDataAge(fetch);
    fuzz::Require(fetch.DataDate.size() == 10 && fetch.DataTime.size() == 10, "a stamp field not 10 long");
    std::string result = fetch.ResultText.substr(0, 12);
    fuzz::Require(result == "OK          " || result == "Data Expired", "an age check without an outcome");
    fuzz::Require((result == "OK          ") == (fetch.DataAge <= halvidor::kAgeLimitSeconds),
                  "the outcome does not follow the age");
  } catch (const halvidor::FetchError& error) {
    fuzz::Require(error.code() == 14 || error.code() == 57 || error.code() == 69,
                  "a link failure with an odd code");
  }
}

// The whole fetch: one message line, a log that ends its last line, and the
// status file of the last accepted reply or the new one, whole.
void RunWholeFetch(halvidor::FetchState& fetch, test_support::ScriptedPort& modem) {
  fuzz::PutFile("BREVANOR.INI", kSettings);
  fuzz::PutFile("SENSOR.STA", kOldStates);
  halvidor::RunFetch(fetch);
  fuzz::Require(!modem.IsOpen() && fetch.LogFile == nullptr && fetch.MessageFile == nullptr,
                "a file or the port left open");
  // What the run wrote is within the bounds of the map's readers.
  std::string message =
      platform::ReadWholeFile("BREVANOR.MSG", shared::kResultMessageFileBytes).value_or("");
  fuzz::Require(message.size() >= 22 && message.ends_with("\r\n") &&
                    std::count(message.begin(), message.end(), '\r') == 1,
                "BREVANOR.MSG does not hold one line");
  std::string log = platform::ReadWholeFile("HALVIDOR.LOG", fuzz::kAnyFileBytes).value_or("");
  fuzz::Require(log.ends_with("\r\n"), "the log does not end with a whole line");
  std::string outcome = message.substr(20, 12);
  std::string states =
      platform::ReadWholeFile("SENSOR.STA", shared::kSensorStatusFileBytes).value_or("<none>");
  if (outcome == "OK          " || outcome == "Data Expired") {
    const std::string& reply = fetch.ReplyLine;
    fuzz::Require(states == reply.substr(1, reply.size() - 22) + "\r\n", "SENSOR.STA not the accepted reply");
  } else {
    fuzz::Require(states == kOldStates, "SENSOR.STA changed by a fetch that accepted nothing");
  }
  fuzz::Require(!platform::StampOf("SENSOR.NEW").exists, "the new status file left beside the old one");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::MakeScratchDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InScratchDir here;
  if (size < 4) return -1;
  platform::FakeClock clock(StartTime(data));
  platform::MemoryBackend backend(clock);
  platform::Pc pc(clock, backend);
  std::vector<Event> events = ReadEvents(data, size);
  const long wait_bound = 3000 + 2 * static_cast<long>(events.size());
  test_support::ScriptedPort modem(clock, pc.keyboard());
  modem.misuse = [](const char* what) { fuzz::Require(false, what); };
  for (Event& event : events) {
    if (event.kind == 0) modem.arrivals.push_back({event.at_s, std::move(event.bytes)});
    if (event.kind == 1) modem.keys.push_back({event.at_s, std::move(event.bytes)});
    if (event.kind == 2 && modem.vanish_at_s < 0) modem.vanish_at_s = event.at_s;
  }
  halvidor::FetchState fetch(pc, modem);
  if (data[0] & 1) {
    RunWholeFetch(fetch, modem);
  } else {
    RunLink(fetch);
  }
  // The dial wait, the reply time-out and the hang-up bound every run.
  fuzz::Require(modem.waits < wait_bound, "the port was polled without end");
  return 0;
}
