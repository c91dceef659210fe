// The outcomes the simulator can be told to stage, one per call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace modemsim {

enum class ScenarioKind {
  Normal, Busy, NoDialtone, NoCarrier, Dead,            // the modem's part
  Silence, Chatter, Short, Stale, Future, Cut, Drop, Close, Flood,  // the data centre's part
};

struct Scenario {
  ScenarioKind kind = ScenarioKind::Normal;
  int value = -1;        // the number after ':', -1 when none was given
  bool variant = false;  // busy:lower, nodialtone:spaced
};

// "name" or "name:value". Returns an error message for anything else.
std::optional<Scenario> ParseScenario(std::string_view text, std::string& error);
std::string ScenarioName(const Scenario& scenario);
// Whether the modem itself stages it (the data centre then plays a normal call).
bool IsModemScenario(ScenarioKind kind);
// One line per scenario for --help.
std::string ScenarioHelp();

// Characters sent at CONNECT by the flood scenario: more than the receive
// buffer of 4096 bytes, yet at 2400 bps well inside the 30-second dial wait.
constexpr int kFloodBytes = 4096 + 512;
// Lines of chatter ahead of the data message: more than the seven lines a
// reader allows itself.
constexpr int kChatterLines = 8;
// The data line's fixed part: the leading character left by the modem's
// CR LF, the separator, 10 characters of date and 10 of time.
constexpr int kMessageOverhead = 22;

}  // namespace modemsim
