/*
 * Judges from a modem's raw answers to AT questions whether its settings suit the station, and
 * words the result for the user. AnswerComplete tells when the bytes received so far end in a
 * final result code. Judge takes the collected answers, strips echo and result codes with the
 * helpers, and turns what it reads into findings that suit or need a change; what it cannot read
 * goes to a separate list of unknowns. ReportText prints both and joins the changes into one
 * command line.
 */
#include "tools/modemcheck/check.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <regex>

#include "shared/visible_text.h"

namespace modemcheck {

namespace {

// The station's link: the data message of about 2,040 characters must come
// within the 60-second reply time-out; the guard time it keeps before "+++"
// is 1.25 s, and after it at least 1.5 s pass before "ATH0".
constexpr int kMessageCharacters = 2040;
constexpr int kReplyTimeoutSeconds = 60;
constexpr int kBitsPerCharacter = 10;
// S12 counts fiftieths of a second, so 60 is the highest value that stays under the 1.25 s of
// silence the station keeps.
constexpr int kLongestGuardFiftieths = 60;  // 1.2 s
constexpr int kEscapeCharacter = '+';

// The answer without the echo of the question and without the final result
// code: the modem's own words.
std::string Words(std::string_view answer, std::string_view question) {
  // The echo is removed only at the very start, and at most one result code at the end. The longer
  // forms stand first in the list, so that the CR LF before OK goes with it;
  // "\r\n043\r\n\r\nOK\r\n" leaves "\r\n043\r\n".
  std::string text(answer);
  if (text.rfind(question, 0) == 0) text.erase(0, question.size());
  for (std::string_view last : {"\r\nOK\r\n", "\r\nERROR\r\n", "OK\r\n", "ERROR\r\n", "0\r", "4\r"}) {
    if (text.size() >= last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0) {
      text.erase(text.size() - last.size());
      break;
    }
  }
  return text;
}

// The numeric code 4 counts only when it stands alone, at the start or after a line end: an answer
// ending in "14\r" is not a refusal.
bool Refused(std::string_view answer) {
  return answer.find("ERROR") != std::string_view::npos ||
         (answer.size() >= 2 && answer.substr(answer.size() - 2) == "4\r" &&
          (answer.size() == 2 || answer[answer.size() - 3] == '\r' || answer[answer.size() - 3] == '\n'));
}

std::string Trimmed(std::string text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    if (c == ' ') {
      // A blank is only noted here and written before the next visible character. Runs thus shrink
      // to one blank, and none is left at either end: "\r\n043\r\n" becomes "043".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// A setting of the active profile, "X4" or "&D2": the number after it.
std::optional<int> Setting(const std::string& profile, const std::string& name) {
  // Only the active profile counts, not the stored ones listed after it.
  std::string active = profile.substr(0, profile.find("STORED"));
  std::smatch found;
  // The setting must be a whole word with a single digit. Looking for X in "E1 &X0 X4" therefore
  // finds 4, since the X of &X0 follows neither a blank nor the start. The ampersand is escaped
  // before it goes into the pattern.
  std::regex pattern("(^|[\\s])" + std::regex_replace(name, std::regex("&"), "\\&") + "([0-9])(?=\\s|$)");
  if (!std::regex_search(active, found, pattern)) return std::nullopt;
  return found[2].str()[0] - '0';
}

// Gives no value for a refusal, an empty answer or anything but one to three digits, so Judge
// lists the register as unknown instead of judging a wrong number.
std::optional<int> RegisterValue(std::string_view answer, std::string_view question) {
  if (Refused(answer)) return std::nullopt;
  std::string words = Trimmed(Words(answer, question));
  // Three digits at most keep the value under 1000, so the sum below cannot overflow. Leading
  // zeros do no harm: "043" gives 0, 4, then 43.
  if (words.empty() || words.size() > 3) return std::nullopt;
  int value = 0;
  for (char c : words) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

Finding Suits(std::string subject, std::string state) { return {std::move(subject), std::move(state), true, {}, {}}; }
// An empty change means that no modem command cures the finding; ReportText then prints the reason
// but adds nothing to the command line.
Finding Change(std::string subject, std::string state, std::string change, std::string why) {
  return {std::move(subject), std::move(state), false, std::move(change), std::move(why)};
}

}  // namespace

// Looks only at the end of the bytes, so it can be asked again as more arrive. Of the result
// codes, only OK, ERROR and their digits 0 and 4 end an answer.
bool AnswerComplete(std::string_view bytes) {
  for (std::string_view end : {"\r\nOK\r\n", "\r\nERROR\r\n"})
    if (bytes.size() >= end.size() && bytes.substr(bytes.size() - end.size()) == end) return true;
  // Numeric codes: the digit and CR, after the echo's CR or an info line.
  for (std::string_view end : {"0\r", "4\r"}) {
    if (bytes.size() < end.size() || bytes.substr(bytes.size() - end.size()) != end) continue;
    if (bytes.size() == end.size()) return true;
    char before = bytes[bytes.size() - end.size() - 1];
    // Without this test a register value such as "050\r" would pass for the code 0 and cut the
    // answer short.
    if (before == '\r' || before == '\n') return true;
  }
  return false;
}

// The speed must be above zero, since the message time is divided by it. The attention answer is
// judged first, because without a sign of life there the other answers mean nothing.
Report Judge(const Answers& answers, int bits_per_second) {
  Report report;
  const std::string& at = answers.attention;
  bool echo = at.rfind(kAskAttention, 0) == 0;
  // The result code is looked for behind the echo, so the echoed question cannot be taken for part
  // of the answer.
  std::string after_echo = echo ? at.substr(kAskAttention.size()) : at;
  bool verbose = after_echo.find("OK") != std::string::npos;
  bool numeric = !verbose && AnswerComplete(after_echo) && !after_echo.empty();
  // An echo alone is enough to count as a modem; it then falls to the last branch below, as one
  // with its result codes off.
  if (!echo && !verbose && !numeric) return report;  // nothing answers: no modem

  report.verdict = Verdict::kSuits;
  report.identity = shared::VisibleText(Trimmed(Words(answers.identity, kAskIdentity)));
  report.findings.push_back(Suits("echo", echo ? "on (E1)" : "off (E0)"));
  if (verbose) {
    report.findings.push_back(Suits("result codes", "verbose (V1)"));
  } else if (numeric) {
    report.findings.push_back(Change("result codes", "numeric (V0)", "V1",
                                     "the fetch program reads BUSY and NO DIALTONE as words; as digits "
                                     "they end the fetch as \"Time Out\""));
  } else {
    report.findings.push_back(Change("result codes", "off (Q1)", "Q0",
                                     "without result codes BUSY and NO DIALTONE never reach the fetch program"));
  }

  // A refused profile becomes an empty text, so both settings read from it end up as unknown, not
  // as changes.
  std::string profile = Refused(answers.profile) ? std::string() : Words(answers.profile, kAskProfile);
  if (std::optional<int> level = Setting(profile, "X")) {
    std::string state = "X" + std::to_string(*level);
    if (*level == 4) {
      report.findings.push_back(Suits("result level", state + ": BUSY and NO DIALTONE reported"));
    } else {
      report.findings.push_back(Change("result level", state, "X4",
                                       "only X4 reports both BUSY and NO DIALTONE; otherwise they come as "
                                       "NO CARRIER and the fetch ends as \"Time Out\""));
    }
  } else {
    report.unknown.push_back("its result level (X4 is wanted: BUSY and NO DIALTONE reported)");
  }
  if (std::optional<int> dtr = Setting(profile, "&D")) {
    std::string state = "&D" + std::to_string(*dtr);
    // Values above 2 are accepted too, so &D3 is left as it is.
    if (*dtr >= 2) {
      report.findings.push_back(Suits("DTR", state + ": the call ends when the port is closed"));
    } else {
      report.findings.push_back(Change("DTR", state, "&D2",
                                       "the modem then ignores the port being closed, so a call whose "
                                       "hang-up failed runs on"));
    }
  } else {
    report.unknown.push_back("what it does when DTR drops (&D2 is wanted: it hangs up)");
  }
  if (std::optional<int> escape = RegisterValue(answers.escape_character, kAskEscapeCharacter)) {
    std::string state = "S2=" + std::to_string(*escape);
    if (*escape == kEscapeCharacter) {
      report.findings.push_back(Suits("escape character", state + " (+)"));
    } else {
      report.findings.push_back(Change("escape character", state, "S2=43", "the hang-up begins with \"+++\""));
    }
  } else {
    report.unknown.push_back("its escape character (S2=43, \"+\", is wanted)");
  }
  if (std::optional<int> guard = RegisterValue(answers.guard_time, kAskGuardTime)) {
    char state[48];
    std::snprintf(state, sizeof state, "S12=%d (%.2f s)", *guard, *guard / 50.0);
    // The limit itself still suits: 60 is shown as 1.20 s and passes, 61 asks for the change.
    if (*guard <= kLongestGuardFiftieths) {
      report.findings.push_back(Suits("guard time", state));
    } else {
      report.findings.push_back(Change("guard time", state, "S12=50",
                                       "the fetch program keeps 1.25 s of silence around \"+++\"; a longer "
                                       "guard time ignores its hang-up"));
    }
  } else {
    report.unknown.push_back("its guard time (S12=50, one second, is wanted)");
  }
  // Whole seconds, rounded down: 20,400 bits take 8 s at 2400 bps and 17 s at 1200, but 68 s at
  // 300, which is over the time-out.
  int message_seconds = kMessageCharacters * kBitsPerCharacter / bits_per_second;
  char state[48];
  std::snprintf(state, sizeof state, "%d bps: the message takes about %d s", bits_per_second, message_seconds);
  if (message_seconds < kReplyTimeoutSeconds) {
    report.findings.push_back(Suits("speed", state));
  } else {
    // The change is left empty because the speed is set in the station's settings file, not in the
    // modem.
    report.findings.push_back(Change("speed", state, "",
                                     "the reply time-out is 60 s; set 1200 bps or more in BREVANOR.INI"));
  }
  // One finding that does not suit is enough to change the verdict. Unknown settings do not count,
  // so a modem that tells little can still be said to suit.
  for (const Finding& finding : report.findings)
    if (!finding.suits) report.verdict = Verdict::kChange;
  return report;
}

std::string ReportText(const Report& report, const std::string& device, int bits_per_second) {
  std::string text;
  if (report.verdict == Verdict::kNoModem) {
    return "No modem answers on " + device + " at " + std::to_string(bits_per_second) +
           " bps (nothing came back to AT). Is it switched on and connected, and is this its port?\n";
  }
  text += "The modem on " + device + " at " + std::to_string(bits_per_second) + " bps";
  text += report.identity.empty() ? ".\n" : ": " + report.identity + "\n";
  std::string commands;
  for (const Finding& finding : report.findings) {
    char line[160];
    // The widths pad short texts into columns; snprintf cuts a line at 159 characters, and its
    // line end would go with the rest.
    std::snprintf(line, sizeof line, "  %-17s %-52s %s\n", finding.subject.c_str(), finding.state.c_str(),
                  finding.suits ? "suits" : "CHANGE");
    text += line;
    if (!finding.suits) text += "      " + finding.why + "\n";
    // The changes are joined in the order of the findings with nothing between them: V1, X4 and
    // &D2 end up as "ATV1X4&D2&W".
    if (!finding.change.empty()) commands += finding.change;
  }
  for (const std::string& what : report.unknown) text += "  It does not tell " + what + ".\n";
  if (report.verdict == Verdict::kSuits) {
    text += "It suits the station.\n";
  } else {
    text += "It does not suit the station yet.\n";
  }
  // When the speed is the only thing to change there is no command to type, so this advice is left
  // out.
  if (!commands.empty()) {
    text += "To change it once, type this to the modem in a terminal program (for example\n"
            "picocom or minicom); &W stores it for every start of the modem:\n    AT" +
            commands + "&W\n";
  }
  return text;
}

}  // namespace modemcheck
