// modemcheck DEVICE [BPS]: asks the modem on DEVICE what the station needs
// to know and says what suits and what to change. It only asks; nothing on
// the modem is changed. Exit status 0: it suits, 1: something to change,
// 2: no modem (or the port cannot be had).
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/host/serial.h"
#include "shared/about.h"
#include "tools/modemcheck/check.h"

namespace {

using Clock = std::chrono::steady_clock;

// A modem answers a command within milliseconds; a long answer comes at the
// line's pace, so the wait ends after a second without a byte.
constexpr auto kFirstByteWait = std::chrono::milliseconds(2000);
constexpr auto kSilenceAfterBytes = std::chrono::milliseconds(1000);
constexpr auto kLongestAnswer = std::chrono::seconds(15);
constexpr int kDefaultSpeed = 2400;

std::string Ask(platform::TermiosPort& port, std::string_view question, bool& port_failed) {
  std::string answer;
  if (port.Write(question) != platform::SerialError::kNone) {
    port_failed = true;
    return answer;
  }
  Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  while (!modemcheck::AnswerComplete(answer)) {
    Clock::time_point now = Clock::now();
    auto quiet_for = answer.empty() ? kFirstByteWait : kSilenceAfterBytes;
    if (now - last >= quiet_for || now - start >= kLongestAnswer) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(quiet_for - (now - last)).count();
    if (port.WaitForInput(static_cast<int>(left) + 1) != platform::SerialError::kNone) {
      port_failed = true;
      break;
    }
    size_t count = 0;
    port.Waiting(count);
    if (count > 0) last = Clock::now();
    while (count-- > 0) answer += static_cast<char>(port.TakeByte());
  }
  return answer;
}

std::string UsageText() {
  char text[1024];
  std::snprintf(text, sizeof text,
               "Usage: modemcheck DEVICE [BPS]\n"
               "Asks the modem on DEVICE (for example /dev/ttyUSB0, or station/COM1 of the\n"
               "simulator) at BPS bits per second (default %d) what the station's fetch\n"
               "program needs of it: that it answers, verbose result codes, BUSY and NO\n"
               "DIALTONE reported (X4), a hang-up when DTR drops (&D2), the \"+++\" escape\n"
               "with a guard time of a second, and a speed that carries the data message\n"
               "within the reply time-out. It only asks: nothing on the modem is changed.\n"
               "Exit status: 0 it suits, 1 something to change, 2 no modem answers or the\n"
               "port cannot be opened.\n"
               "\n"
               "  --help     show this help and exit\n"
               "  --version  show the version and exit\n",
               kDefaultSpeed);
  return text;
}

int Usage(FILE* out) {
  std::fputs(UsageText().c_str(), out);
  return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "-h") return Usage(stdout);
  if (shared::AnswerAboutRequest(argc, argv, "modemcheck", UsageText())) return 0;
  if (argc < 2 || argc > 3) return Usage(stderr);
  std::string device = argv[1];
  int speed = argc == 3 ? platform::SerialSpeed(argv[2]) : kDefaultSpeed;
  if (speed == 0) {
    std::fprintf(stderr, "modemcheck: \"%s\" is not a speed the port can take\n", argv[2]);
    return 2;
  }

  platform::TermiosPort port;
  platform::SerialError error = port.OpenDevice(device, speed);
  if (error != platform::SerialError::kNone) {
    std::string why = port.Holder().empty() ? platform::SerialErrorText(error) : "in use: " + port.Holder();
    std::printf("No modem: %s cannot be opened (%s).\n", device.c_str(), why.c_str());
    return 2;
  }
  bool port_failed = false;
  modemcheck::Answers answers;
  answers.attention = Ask(port, modemcheck::kAskAttention, port_failed);
  // A modem that has just been switched on may miss the first command.
  if (answers.attention.empty() && !port_failed) answers.attention = Ask(port, modemcheck::kAskAttention, port_failed);
  if (!answers.attention.empty()) {
    answers.identity = Ask(port, modemcheck::kAskIdentity, port_failed);
    answers.profile = Ask(port, modemcheck::kAskProfile, port_failed);
    answers.escape_character = Ask(port, modemcheck::kAskEscapeCharacter, port_failed);
    answers.guard_time = Ask(port, modemcheck::kAskGuardTime, port_failed);
  }
  port.Close();
  if (port_failed) {
    std::printf("No modem: input/output error on %s.\n", device.c_str());
    return 2;
  }
  modemcheck::Report report = modemcheck::Judge(answers, speed);
  std::fputs(modemcheck::ReportText(report, device, speed).c_str(), stdout);
  return static_cast<int>(report.verdict);
}
