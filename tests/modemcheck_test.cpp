// The modem check's judgement of a modem's answers: what suits the station,
// what to change and what to type, for the settings real modems come with.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/modemcheck/check.h"

namespace modemcheck {
namespace {

// A modem's answers with echo on, verbose or numeric.
Answers Modem(const std::string& profile_settings, bool verbose = true, const std::string& guard = "050") {
  // Each line of words framed as the modem frames its information texts.
  auto answer = [&](std::string_view question, const std::string& words) {
    // The question heads the answer because echo is on. Each line of the words then gets its own
    // frame, and empty words add none, so the attention answer goes straight from echo to result
    // code.
    std::string text(question);
    for (size_t at = 0; at < words.size();) {
      size_t end = std::min(words.find('\n', at), words.size());
      text += (verbose ? "\r\n" : "") + words.substr(at, end - at) + "\r\n";
      at = end + 1;
    }
    return text + (verbose ? "\r\nOK\r\n" : "0\r");
  };
  Answers a;
  a.attention = answer(kAskAttention, "");
  a.identity = answer(kAskIdentity, "V.32BIS DATA MODEM 14400");
  // The stored profile holds suitable settings whatever the case, so a judgement that took them
  // for the active ones would miss the X0 and &D0 of a case below. The guard time stands both here
  // as S12 and in its own answer.
  a.profile = answer(kAskProfile, "ACTIVE PROFILE:\n" + profile_settings + "\nS00:000 S12:" + guard +
                                      "\n\nSTORED PROFILE 0:\nE1 Q0 V1 X4 &C1 &D2");
  a.escape_character = answer(kAskEscapeCharacter, "043");
  a.guard_time = answer(kAskGuardTime, guard);
  return a;
}

TEST(ModemCheck, JudgesTheSettingsTheStationNeeds) {
  struct Case {
    const char* what;
    Answers answers;
    int bits_per_second;
    Verdict verdict;
    std::vector<std::string> changes;  // subjects to change
    std::string typed;                 // the command it advises, or ""
  };
  // Only the bare echo comes back, with no result code and the other answers empty. That is what
  // tells a quiet modem from none: Answers{} below, without even an echo, must give kNoModem.
  Answers quiet;
  quiet.attention = "AT\r";
  Answers no_profile = Modem("");
  no_profile.profile = "AT&V\r\r\nERROR\r\n";
  no_profile.escape_character = no_profile.guard_time = "\r\nERROR\r\n";
  Answers odd_escape = Modem("E1 Q0 V1 X4 &C1 &D2");
  // The profile text lists no S02, so this 255 is all that speaks against the escape character.
  odd_escape.escape_character = "ATS2?\r\r\n255\r\n\r\nOK\r\n";
  const Case cases[] = {
      {"as the factory sets it", Modem("B0 E1 L2 M1 Q0 V1 X4 &C1 &D2"), 2400, Verdict::kSuits, {}, ""},
      {"echo off suits too", Modem("E0 Q0 V1 X4 &C1 &D3"), 9600, Verdict::kSuits, {}, ""},
      {"numeric result codes", Modem("E1 Q0 V0 X4 &C1 &D2", false), 2400, Verdict::kChange, {"result codes"}, "ATV1&W"},
      {"quiet", quiet, 2400, Verdict::kChange, {"result codes"}, "ATQ0&W"},
      {"BUSY not reported, DTR ignored", Modem("E1 Q0 V1 X0 &C0 &D0"), 2400, Verdict::kChange,
       {"result level", "DTR"}, "ATX4&D2&W"},
      {"a long guard time", Modem("E1 Q0 V1 X4 &C1 &D2", true, "100"), 2400, Verdict::kChange, {"guard time"},
       "ATS12=50&W"},
      {"another escape character", odd_escape, 2400, Verdict::kChange, {"escape character"}, "ATS2=43&W"},
      {"too slow for the time-out", Modem("E1 Q0 V1 X4 &C1 &D2"), 300, Verdict::kChange, {"speed"}, ""},
      {"a modem that tells little", no_profile, 2400, Verdict::kSuits, {}, ""},
      {"nothing answers", Answers{}, 2400, Verdict::kNoModem, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Report report = Judge(c.answers, c.bits_per_second);
    EXPECT_EQ(report.verdict, c.verdict);
    std::vector<std::string> changes;
    // Subjects are compared in order, so a case with two changes also fixes their sequence, result
    // level before DTR.
    for (const Finding& finding : report.findings)
      if (!finding.suits) changes.push_back(finding.subject);
    EXPECT_EQ(changes, c.changes);
    std::string text = ReportText(report, "/dev/ttyUSB0", c.bits_per_second);
    // The advised commands end in &W, so its absence shows that nothing is to be typed, as for the
    // line speed, which needs a change but gets no command.
    if (c.typed.empty()) {
      EXPECT_EQ(text.find("&W"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find("\n    " + c.typed + "\n"), std::string::npos) << text;
    }
  }
  EXPECT_EQ(Judge(Modem("E1 Q0 V1 X4 &C1 &D2"), 2400).identity, "V.32BIS DATA MODEM 14400");
  EXPECT_EQ(Judge(no_profile, 2400).unknown.size(), 4u);
  // Whatever the modem sends, nothing reaches the terminal as a control sequence.
  Answers hostile = Modem("E1 Q0 V1 X4 &C1 &D2");
  hostile.identity = std::string(kAskIdentity) + "\r\nMODEM \x1b]2;owned\x07\x1b[2J\x9b\x7f\r\n\r\nOK\r\n";
  Report report = Judge(hostile, 2400);
  // Bytes below 0x20 become a caret and the character 0x40 higher: 0x1b + 0x40 is 0x5b, hence ^[,
  // and 0x07 gives ^G. DEL is ^?, and 0x9b, which eight-bit terminals take for ESC [, is written
  // in hex.
  EXPECT_EQ(report.identity, "MODEM ^[]2;owned^G^[[2J<9B>^?");
  std::string text = ReportText(report, "/dev/ttyUSB0", 2400);
  EXPECT_EQ(std::count_if(text.begin(), text.end(),
                          [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f ||
                                              static_cast<unsigned char>(c) >= 0x80; }),
            0)
      << text;
}

// A result code has to fill a line of its own: 050 ends in the same 0 and carriage return as a
// numeric OK, yet it is only a register's value. An echo alone completes nothing either.
TEST(ModemCheck, KnowsWhenAnAnswerIsComplete) {
  EXPECT_TRUE(AnswerComplete("AT\r\r\nOK\r\n"));
  EXPECT_TRUE(AnswerComplete("AT\r0\r"));
  EXPECT_TRUE(AnswerComplete("0\r"));
  EXPECT_TRUE(AnswerComplete("ATS12?\r050\r\n0\r"));
  EXPECT_TRUE(AnswerComplete("ATK\r\r\nERROR\r\n"));
  EXPECT_FALSE(AnswerComplete("ATS12?\r\r\n050"));  // a register's value is no result code
  EXPECT_FALSE(AnswerComplete("ATS12?\r\r\n050\r"));
  EXPECT_FALSE(AnswerComplete(""));
  EXPECT_FALSE(AnswerComplete("AT\r"));
}

}  // namespace
}  // namespace modemcheck
