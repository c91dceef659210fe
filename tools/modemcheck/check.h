// What the station needs of its modem, judged from the modem's answers to a
// few questions. Pure logic: the bytes come in, the report goes out.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace modemcheck {

// The questions, in the order they are asked.
inline constexpr std::string_view kAskAttention = "AT\r";
inline constexpr std::string_view kAskIdentity = "ATI\r";
inline constexpr std::string_view kAskProfile = "AT&V\r";
inline constexpr std::string_view kAskEscapeCharacter = "ATS2?\r";
inline constexpr std::string_view kAskGuardTime = "ATS12?\r";

// Everything the modem sent back to each question, echo included; empty
// when it said nothing.
struct Answers {
  std::string attention;
  std::string identity;
  std::string profile;
  std::string escape_character;
  std::string guard_time;
};

// Whether the bytes so far end with a final result code, verbose or numeric.
bool AnswerComplete(std::string_view bytes);

struct Finding {
  std::string subject;  // "result codes"
  std::string state;    // "verbose (V1)"
  bool suits = true;
  std::string change;   // the command that mends it, "V1"; empty when it suits
  std::string why;      // what goes wrong otherwise
};

enum class Verdict { kSuits = 0, kChange = 1, kNoModem = 2 };

struct Report {
  Verdict verdict = Verdict::kNoModem;
  std::string identity;  // the modem's own words for ATI, control characters made visible
  std::vector<Finding> findings;
  std::vector<std::string> unknown;  // what the modem did not tell
};

Report Judge(const Answers& answers, int bits_per_second);

// The report in plain words, ending with what to type, if anything.
std::string ReportText(const Report& report, const std::string& device, int bits_per_second);

}  // namespace modemcheck
