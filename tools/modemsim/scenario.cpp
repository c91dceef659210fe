/*
 * Turns the text of a scenario option into a Scenario and back, and writes the matching help, from
 * a single table. ParseScenario finds the row by name and lets that row decide which argument may
 * follow the colon; ScenarioName and ScenarioHelp read the same rows, so the accepted names, the
 * error messages and the help stay in step. The functions keep no state and may be called in any
 * order.
 */
#include "tools/modemsim/scenario.h"

#include <algorithm>
#include <cctype>

namespace modemsim {
namespace {

// What may follow the name. Optional accepts the bare name too and then leaves Scenario::value at
// -1.
enum class Argument { None, Optional, Required };

struct ScenarioInfo {
  ScenarioKind kind;
  const char* name;
  Argument argument;
  int smallest;  // least value after ':'
  const char* usage;
  const char* help;
};

// The row order is the order of the help text, and the first row is what InfoOf falls back on.
// Busy and NoDialtone are marked None although they take a word after the colon: ParseScenario
// handles those words before it looks at this column.
constexpr ScenarioInfo kScenarios[] = {
    {ScenarioKind::Normal, "normal", Argument::None, 0, "normal", "CONNECT 2400, then the data message answers the request"},
    {ScenarioKind::Busy, "busy", Argument::None, 0, "busy[:lower]", "the number is busy: BUSY (\"busy\" in lower case with :lower)"},
    {ScenarioKind::NoDialtone, "nodialtone", Argument::None, 0, "nodialtone[:spaced]",
     "no dial tone: NO DIALTONE (\"NO DIAL TONE\" with :spaced)"},
    {ScenarioKind::NoCarrier, "nocarrier", Argument::None, 0, "nocarrier", "the far end rings but never answers: NO CARRIER"},
    {ScenarioKind::Dead, "dead", Argument::None, 0, "dead", "a dead modem: no echo, no result codes, nothing, from the opening of the port for its call to the next opening"},
    {ScenarioKind::Silence, "silence", Argument::None, 0, "silence", "CONNECT 2400, then the data centre never answers"},
    {ScenarioKind::Chatter, "chatter", Argument::None, 0, "chatter",
     "eight short lines of chatter, then the data message"},
    {ScenarioKind::Short, "short", Argument::Required, kMessageOverhead, "short:N",
     "a data line of N characters as the fetch program reads it (N-22 detector "
     "states; N at least 22; more than the detectors pads with \"-\")"},
    {ScenarioKind::Stale, "stale", Argument::Optional, 0, "stale[:MIN]", "the message is stamped MIN minutes ago (default 30)"},
    {ScenarioKind::Future, "future", Argument::Optional, 0, "future[:MIN]", "the message is stamped MIN minutes ahead (default 5)"},
    {ScenarioKind::Cut, "cut", Argument::Optional, 0, "cut[:N]",
     "the message stops after N characters (default half of it), the line stays up "
     "and quiet"},
    {ScenarioKind::Drop, "drop", Argument::Optional, 0, "drop[:N]",
     "the data centre hangs up after N characters of the message: NO CARRIER"},
    {ScenarioKind::Close, "close", Argument::Optional, 0, "close[:N]",
     "the pseudo-terminal is closed after N characters of the message (the fetch "
     "program's port fails), then made anew under the same link"},
    {ScenarioKind::Flood, "flood", Argument::None, 0, "flood",
     "4608 characters right after CONNECT, more than a 4096-byte receive buffer "
     "holds during the dial wait; the request is answered as usual"},
};

// A kind without a row gets the first row, Normal, so the reference is valid for any value; a new
// kind needs a row or it will be named "normal".
const ScenarioInfo& InfoOf(ScenarioKind kind) {
  for (const ScenarioInfo& info : kScenarios) {
    if (info.kind == kind) return info;
  }
  return kScenarios[0];
}

}  // namespace

std::optional<Scenario> ParseScenario(std::string_view text, std::string& error) {
  // "cut:10" gives the name "cut" and the value "10". Without a colon the name is the whole text;
  // "cut:" has a colon but an empty value, which is rejected below and not taken as the default.
  const std::size_t colon = text.find(':');
  const std::string_view name = text.substr(0, colon);
  const std::string_view value = colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
  for (const ScenarioInfo& info : kScenarios) {
    if (name != info.name) continue;
    Scenario scenario;
    scenario.kind = info.kind;
    if (colon == std::string_view::npos) {
      if (info.argument == Argument::Required) {
        error = "scenario \"" + std::string(name) + "\" needs a number: " + info.usage;
        return std::nullopt;
      }
      return scenario;
    }
    if ((info.kind == ScenarioKind::Busy && value == "lower") ||
        (info.kind == ScenarioKind::NoDialtone && value == "spaced")) {
      scenario.variant = true;
      return scenario;
    }
    // Six digits at most, so std::stoi below cannot overflow or throw: the largest value is
    // 999999. Signs and blanks are not digits, so a parsed value is never negative and cannot be
    // mistaken for the -1 of "none given".
    const bool digits = !value.empty() && value.size() <= 6 &&
                        value.find_first_not_of("0123456789") == std::string_view::npos;
    if (info.argument == Argument::None || !digits) {
      error = "bad scenario \"" + std::string(text) + "\": expected " + info.usage;
      return std::nullopt;
    }
    scenario.value = std::stoi(std::string(value));
    // "short:21" stops here, as its row asks for at least 22; the other rows that take a number
    // accept 0.
    if (scenario.value < info.smallest) {
      error = "bad scenario \"" + std::string(text) + "\": N must be at least " + std::to_string(info.smallest);
      return std::nullopt;
    }
    return scenario;
  }
  error = "unknown scenario \"" + std::string(text) + "\" (see --help)";
  return std::nullopt;
}

// Gives text that ParseScenario reads back to the same scenario. The number is rebuilt from its
// value, so "stale:007" comes out as "stale:7", and a bare "stale" stays bare.
std::string ScenarioName(const Scenario& scenario) {
  std::string name = InfoOf(scenario.kind).name;
  if (scenario.variant) name += scenario.kind == ScenarioKind::Busy ? ":lower" : ":spaced";
  if (scenario.value >= 0) name += ":" + std::to_string(scenario.value);
  return name;
}

bool IsModemScenario(ScenarioKind kind) {
  return kind == ScenarioKind::Busy || kind == ScenarioKind::NoDialtone || kind == ScenarioKind::NoCarrier ||
         kind == ScenarioKind::Dead;
}

std::string ScenarioHelp() {
  constexpr std::size_t kIndent = 25;
  constexpr std::size_t kWidth = 79;
  std::string text;
  for (const ScenarioInfo& info : kScenarios) {
    std::string line = "    " + std::string(info.usage);
    // Pads to the help column, with at least one blank after a usage text too long for it: "
    // normal" grows from 10 to 25 characters.
    line.resize(std::max(line.size() + 1, kIndent), ' ');
    std::string_view words = info.help;
    bool first_word = true;
    while (!words.empty()) {
      const std::size_t end = std::min(words.find(' '), words.size());
      const std::string_view word = words.substr(0, end);
      // The last word has no blank after it, so the step is capped at what is left; remove_prefix
      // must not go past the end.
      words.remove_prefix(std::min(end + 1, words.size()));
      // The first word of a line is never wrapped, so a word wider than the column gets an
      // overlong line and not an empty one before it.
      if (!first_word && line.size() + 1 + word.size() > kWidth) {
        text += line + "\n";
        line = std::string(kIndent, ' ');
        first_word = true;
      }
      if (!first_word) line += ' ';
      line += word;
      first_word = false;
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace modemsim
