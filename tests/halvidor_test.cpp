// The fetch program against a scripted modem and a clock of its own: every
// outcome, checked byte for byte in BREVANOR.MSG, HALVIDOR.LOG, SENSOR.STA
// and the bytes written to the port. Then the port on a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "halvidor/fetch.h"
#include "tests/station_dir.h"
#include "platform/pc/clock.h"
#include "platform/host/environment.h"
#include "platform/host/files.h"
#include "platform/pc/memory_backend.h"
#include "platform/pc/pc.h"
#include "platform/host/serial.h"
#include "platform/host/serial_lock.h"
#include "shared/sensor_status.h"
#include "tests/helpers/scripted_port.h"

namespace {

namespace fs = std::filesystem;
using platform::SerialError;

using test_support::ScriptedPort;

// Tuesday 03-05-2024 at the given time.
platform::LocalTime Tuesday(int hour, int minute, int second, int hundredths = 0) {
  // The fourth field is the day of the week counted from Sunday as 1, so Tuesday is 3.
  return {2024, 3, 5, 3, hour, minute, second, hundredths};
}

// The settings are cut by position, with no separators: four characters of port name, four of
// speed, and so on up to the final Y. All 36 characters are needed; the SettingsShort case gives
// 35.
const std::string kIni = "COM12400    555 0147         FWY001Y";
// The modem sends the command back as it got it. The blanks before the CR belong to the number's
// fixed-width field, and the program sends and logs them too.
const std::string kEcho = "ATDT555 0147     \r";
const std::string kDial = "ATDT555 0147     \r";
// An F in front of the name from the settings. Its 8 characters, the CR included, are what
// kGuardAfterRequest allows line time for.
const std::string kRequest = "FFWY001\r";
const std::string kOldStatus = "0000-old-states\r\n";

// A station directory of its own, a PC whose clock starts at 14:00:00 on
// Tuesday 03-05-2024, and the scripted modem on its port.
class Station : public ::testing::Test {
 protected:
  // Members are set up in the order of their declaration. The port keeps references to the clock
  // and to the PC's keyboard, so port_ must stay declared after clock_ and pc_.
  Station() : clock_(Tuesday(14, 0, 0)), backend_(clock_), pc_(clock_, backend_), port_(clock_, pc_.keyboard()) {}

  static void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // A file that cannot be read becomes the text "<missing>", so the comparison fails with a
  // readable value. The name is found in any letter case: asking for BREVANOR.MSG also finds
  // Brevanor.msg.
  static std::string Get(const std::string& name) {
    return platform::ReadWholeFile(name, test_support::kAnyFileBytes).value_or("<missing>");
  }
  // The state lives for one run and is destroyed before the caller looks at the files.
  void Run() {
    halvidor::FetchState fetch(pc_, port_);
    halvidor::RunFetch(fetch);
  }

  platform::FakeClock clock_;
  platform::MemoryBackend backend_;
  platform::Pc pc_;
  ScriptedPort port_;
  test_support::StationDir dir_;
};

// "03-05-2024 14:mm:ss", `s` seconds after the start of the run.
std::string PcAt(int s) {
  char text[32];
  // Holds for the first hour of a run, as the 14 is fixed. 95 seconds give 14:01:35, the time of
  // the silence time-out.
  std::snprintf(text, sizeof text, "03-05-2024 14:%02d:%02d", s / 60, s % 60);
  return text;
}
std::string Logged(int s, const std::string& text) { return PcAt(s) + " " + text + "\r\n"; }
// The two log lines of a wait that runs its full length. A wait cut short by Esc stamps its end
// earlier, so those cases write the lines out themselves.
std::string WaitLines(int s, int seconds) {
  return PcAt(s) + " Start delay:  " + std::to_string(seconds) + " \r\n" + PcAt(s + seconds) +
         " End   delay. \r\n";
}
// The hang-up starting with "+++" at `h` seconds: the stamps round to the
// second, the 2-second wait ends on a whole second.
std::string HangUpLines(double h) {
  // With h = 37 the "+++" is stamped 37, the 2-second wait ends at 39, ATH is logged at 39 and the
  // last wait ends at 40. A fractional h puts "+++" between whole seconds, but the wait after it
  // still ends on one.
  int start = static_cast<int>(std::lround(h));
  int after = static_cast<int>(std::nearbyint(h + 2));
  return Logged(start, "Command mode: +++") + PcAt(start) + " Start delay:  2 \r\n" + PcAt(after) +
         " End   delay. \r\n" + Logged(after, "Hangup: ATH") + WaitLines(after, 1);
}
// Result texts fill 54 columns. The text must not be longer than that: the subtraction is unsigned
// and would wrap round to an enormous count.
std::string Padded(const std::string& text) { return text + std::string(54 - text.size(), ' '); }

// Everything up to the request, the same in every run that dials.
const std::string kHead =
    "03-05-2024 14:00:00 ** START HALVIDOR ** \r\n"
    "03-05-2024 14:00:00 Open MODEM port: COM1:2400,n,8,1,rb4096\r\n"
    "03-05-2024 14:00:00 Start delay:  5 \r\n"
    "03-05-2024 14:00:05 End   delay. \r\n"
    "03-05-2024 14:00:05 Command: ATDT555 0147     \r\n"
    "03-05-2024 14:00:05 Start delay:  30 \r\n"
    "03-05-2024 14:00:35 End   delay. \r\n"
    "03-05-2024 14:00:35 Request data: FFWY001\r\n";

// The modem echoes the dial command and connects during the dial wait; the
// lines are read once the request is out.
const std::vector<ScriptedPort::Arrival> kConnect = {{5.1, kEcho}, {20, "\r\nCONNECT 2400\r\n"}};
// Three lines come out of two arrivals. The CR of the echo ends the first, the CR before CONNECT
// ends an empty one, and the LF after that CR opens the third. The LF after "2400" stays for the
// line that follows. All are stamped 35, when the program starts reading.
const std::string kConnectLines = Logged(35, "Line input: ATDT555 0147     ") + Logged(35, "Line input: ") +
                                  Logged(35, "Line input: \nCONNECT 2400");

// Repeats the five characters "0123-" so that a shifted or shortened copy of the states shows up
// in a comparison.
std::string States(size_t count) {
  std::string states;
  for (size_t i = 0; i < count; ++i) states += "0123-"[i % 5];
  return states;
}
// What the data centre sends: states, a blank, date, time, CR LF. The line
// read has the LF left over from CONNECT in front: 1978 states make 2000.
std::string DataMessage(const std::string& states, const std::string& time = "01:59:30PM") {
  // The blank, 10 characters of date and 10 of time add 21, and the leftover LF makes 22. The
  // line's length is therefore the number of states plus 22: 1978 give 2000, 1977 give 1999.
  return states + " 03-05-2024" + time + "\r\n";
}

// The additions go behind the connection, whose last arrival is at 20 s. They must be later than
// that and in order themselves, because Deliver stops at the first arrival not yet due.
std::vector<ScriptedPort::Arrival> Then(std::vector<ScriptedPort::Arrival> after) {
  std::vector<ScriptedPort::Arrival> all = kConnect;
  all.insert(all.end(), after.begin(), after.end());
  return all;
}

// The dial command goes out at 5 s, after the starting delay, and the request at 35 s, after the
// 30 seconds of dialling. A case that ends earlier lists its writes without this helper.
std::vector<ScriptedPort::Written> Writes(std::vector<ScriptedPort::Written> after = {}) {
  std::vector<ScriptedPort::Written> all = {{5, kDial}, {35, kRequest}};
  all.insert(all.end(), after.begin(), after.end());
  return all;
}
// The hang-up as the port sees it: the escape, then ATH0 when the 2-second wait ends on a whole
// second.
std::vector<ScriptedPort::Written> HangUpWrites(double h) { return {{h, "+++"}, {std::nearbyint(h + 2), "ATH0\r"}}; }

// The earliest "+++" after the request: the request's 8 characters on the
// line at 2400 bps, then the modem's guard time of silence.
constexpr double kGuardAfterRequest = 35 + 8 * 10 / 2400.0 + halvidor::kEscapeGuardSeconds;

// One run of the program: what happens to it and what it must leave behind. The defaults stand for
// good settings, nothing typed, a port that is free and stays there, and a status file left as it
// was. An empty list of writes means that nothing may reach the port.
struct Outcome {
  std::string name;
  std::vector<ScriptedPort::Arrival> modem;
  std::string ini = kIni;
  std::vector<std::string> typed_before;  // keys waiting when the run starts
  std::vector<ScriptedPort::Key> typed;   // keys typed during the run
  double vanish_at_s = -1;
  std::string held_by;  // another program has the port
  bool status_write_fails = false;
  std::string message;  // BREVANOR.MSG
  std::string log;      // HALVIDOR.LOG
  std::string status = kOldStatus;  // SENSOR.STA afterwards
  std::vector<ScriptedPort::Written> writes;
};

// Test names show the case, not its bytes.
void PrintTo(const Outcome& outcome, std::ostream* out) { *out << outcome.name; }

// The tail of the log of an accepted reply read at 14:00:37, hung up by 14:00:40.
std::string AcceptedTail(const std::string& time_field, const std::string& data_seconds, const std::string& age,
                         const std::string& result, int second_character) {
  // The reply is judged after the hang-up, at 14:00:40 or 50440 seconds. A stamp of 01:59:30PM is
  // 13 * 3600 + 59 * 60 + 30 = 50370, so its age is 70. Numbers come with a blank on both sides
  // and fill columns of 14. The first character is the leftover LF, code 10; the second is the
  // first state.
  return Logged(37, "Message len=  2000") + HangUpLines(37) + "03-05-2024    " + time_field + "    " +
         time_field.substr(0, 2) + "            " + time_field.substr(3, 2) + "            " +
         time_field.substr(6, 2) + "\r\n" + data_seconds + std::string(14 - data_seconds.size(), ' ') +
         std::string(54, ' ') + "\r\n" + age + "\r\n" + data_seconds +
         std::string(14 - data_seconds.size(), ' ') + Padded(result) + "\r\n" + "First character  10 \r\n" +
         "Second character  " + std::to_string(second_character) + " \r\n";
}

// Each block starts from a fresh Outcome, so no setting leaks from one case to the next. The names
// become parts of test names, so they must be distinct and consist of letters and digits.
std::vector<Outcome> Outcomes() {
  std::vector<Outcome> all;
  const std::string states = States(1978);
  {
    Outcome o;
    o.name = "Ok";
    o.modem = Then({{37, DataMessage(states)}});
    o.message = "01:59:30 03-05-2024 OK" + std::string(52, ' ') + "\r\n";
    o.log = kHead + kConnectLines + AcceptedTail("01:59:30PM", " 50370 ", " 70 ", "OK", '0');
    o.status = states + "\r\n";
    o.writes = Writes(HangUpWrites(37));
    all.push_back(o);
  }
  {
    Outcome o;
    // 01:39:00pm is 49140 seconds, 1300 before the check at 50440 and past the limit of 1200. The
    // changed first state makes the logged second character differ from that of the Ok case.
    o.name = "DataExpired";
    o.modem = Then({{37, DataMessage("3" + states.substr(1), "01:39:00pm")}});
    o.message = "01:39:00 03-05-2024 Data Expired" + std::string(42, ' ') + "\r\n";
    o.log = kHead + kConnectLines + AcceptedTail("01:39:00pm", " 49140 ", " 1300 ", "Data Expired", '3');
    o.status = "3" + states.substr(1) + "\r\n";  // rewritten although the map will not read it
    o.writes = Writes(HangUpWrites(37));
    all.push_back(o);
  }
  {
    Outcome o;
    // 99 digits and the leftover LF make exactly 100 characters. Such a line is logged and passed
    // over; the WrongLength101 case shows that one character more is taken for the reply.
    o.name = "LineOf100DoesNotEndTheLoop";
    o.modem = Then({{36, std::string(99, '1') + "\r\n"}, {37, DataMessage(states)}});
    o.message = "01:59:30 03-05-2024 OK" + std::string(52, ' ') + "\r\n";
    o.log = kHead + kConnectLines + Logged(36, "Line input: \n" + std::string(99, '1')) +
            AcceptedTail("01:59:30PM", " 50370 ", " 70 ", "OK", '0');
    o.status = states + "\r\n";
    o.writes = Writes(HangUpWrites(37));
    all.push_back(o);
  }
  // The answer is recognised in either letter case, and the log keeps the modem's own spelling. It
  // came at 12 s but is read after the request, so the hang-up has to wait for the guard time that
  // follows the request.
  for (auto [name, answer] : {std::pair{"Busy", "BUSY"}, std::pair{"LowerCaseBusy", "busy"}}) {
    Outcome o;
    o.name = name;
    o.modem = {{5.1, kEcho}, {12, std::string("\r\n") + answer + "\r\n"}};
    o.message = PcAt(35) + " " + Padded("BUSY") + "\r\n";
    o.log = kHead + Logged(35, "Line input: ATDT555 0147     ") + Logged(35, "Line input: ") +
            Logged(35, std::string("Line input: \n") + answer) + Logged(35, Padded("BUSY")) +
            HangUpLines(kGuardAfterRequest);
    o.writes = Writes(HangUpWrites(kGuardAfterRequest));
    all.push_back(o);
  }
  {
    Outcome o;
    // Four states are replaced, so the line still has 2000 characters and would pass the length
    // check. The word is looked for first and wins. By 37 s the guard time after the request is
    // over, so "+++" goes out at once.
    o.name = "BusyInsideTheDataLine";
    o.modem = Then({{37, DataMessage(states.substr(0, 900) + "BUSY" + states.substr(904))}});
    o.message = PcAt(37) + " " + Padded("BUSY") + "\r\n";
    o.log = kHead + kConnectLines + Logged(37, Padded("BUSY")) + HangUpLines(37);
    o.writes = Writes(HangUpWrites(37));
    all.push_back(o);
  }
  // The two spellings share the beginning "NO DIAL", and that part alone is reported.
  for (auto [name, answer] : {std::pair{"NoDialtone", "NO DIALTONE"}, std::pair{"NoDialTone", "NO DIAL TONE"}}) {
    Outcome o;
    o.name = name;
    o.modem = {{5.1, kEcho}, {7, std::string("\r\n") + answer + "\r\n"}};
    o.message = PcAt(35) + " " + Padded("NO DIAL") + "\r\n";
    o.log = kHead + Logged(35, "Line input: ATDT555 0147     ") + Logged(35, "Line input: ") +
            Logged(35, std::string("Line input: \n") + answer) + Logged(35, Padded("NO DIAL")) +
            HangUpLines(kGuardAfterRequest);
    o.writes = Writes(HangUpWrites(kGuardAfterRequest));
    all.push_back(o);
  }
  {
    Outcome o;
    // 100 digits and the leftover LF are the shortest line that counts as a reply, and it is
    // refused because it is shorter than 2000.
    o.name = "WrongLength101";
    o.modem = Then({{37, std::string(100, '0') + "\r\n"}});
    o.message = PcAt(37) + " " + Padded("WRONG LEN INPUT: 101") + "\r\n";
    o.log = kHead + kConnectLines + Logged(37, "Line input: \n" + std::string(100, '0')) +
            Logged(37, "Message len=  101") + Logged(37, Padded("WRONG LEN INPUT: 101")) + HangUpLines(37);
    o.writes = Writes(HangUpWrites(37));
    all.push_back(o);
  }
  {
    Outcome o;
    o.name = "WrongLength1999";
    // One state fewer than needed, giving 1999. The logged text has 1998 characters of the
    // message, all but its CR LF, behind the leftover LF.
    std::string short_message = DataMessage(States(1977));
    o.modem = Then({{37, short_message}});
    o.message = PcAt(37) + " " + Padded("WRONG LEN INPUT: 1999") + "\r\n";
    o.log = kHead + kConnectLines + Logged(37, "Line input: \n" + short_message.substr(0, 1998)) +
            Logged(37, "Message len=  1999") + Logged(37, Padded("WRONG LEN INPUT: 1999")) + HangUpLines(37);
    o.writes = Writes(HangUpWrites(37));
    all.push_back(o);
  }
  {
    Outcome o;
    // The echo, the empty line, CONNECT, NO CARRIER and four RINGs make eight lines, and the
    // eighth ends the reading whatever it holds. The fifth RING is never read. NO CARRIER does not
    // end the run by itself.
    o.name = "TimeOutByTheEighthLine";
    o.modem = Then({{36, "NO CARRIER\r\nRING\r\nRING\r\nRING\r\nRING\r\nRING\r\n"}});
    o.message = PcAt(36) + " " + Padded("Time Out") + "\r\n";
    o.log = kHead + kConnectLines + Logged(36, "Line input: \nNO CARRIER") + Logged(36, "Line input: \nRING") +
            Logged(36, "Line input: \nRING") + Logged(36, "Line input: \nRING") + Logged(36, "Line input: \nRING") +
            Logged(36, Padded("Time Out")) + HangUpLines(kGuardAfterRequest);
    o.writes = Writes(HangUpWrites(kGuardAfterRequest));
    all.push_back(o);
  }
  {
    Outcome o;
    // Three lines of connecting and four RINGs make seven, so the data is line eight. The line
    // count wins over a good reply: the result is Time Out and the status file stays as it was.
    o.name = "TheEighthLineIsTheDataLine";
    o.modem = Then({{36, "RING\r\nRING\r\nRING\r\nRING\r\n"}, {37, DataMessage(states)}});
    o.message = PcAt(37) + " " + Padded("Time Out") + "\r\n";
    o.log = kHead + kConnectLines + Logged(36, "Line input: \nRING") + Logged(36, "Line input: \nRING") +
            Logged(36, "Line input: \nRING") + Logged(36, "Line input: \nRING") + Logged(37, Padded("Time Out")) +
            HangUpLines(37);
    o.writes = Writes(HangUpWrites(37));
    all.push_back(o);
  }
  {
    Outcome o;
    // The limit runs from the request at 35 s and ends at 95 s. The line at 40 s does not extend
    // it.
    o.name = "TimeOutBy60SecondsOfSilence";
    o.modem = Then({{40, "NO CARRIER\r\n"}});
    o.message = PcAt(95) + " " + Padded("Time Out") + "\r\n";
    o.log = kHead + kConnectLines + Logged(40, "Line input: \nNO CARRIER") + Logged(95, Padded("Time Out")) +
            HangUpLines(95);
    o.writes = Writes(HangUpWrites(95));
    all.push_back(o);
  }
  {
    Outcome o;
    // All the states arrive but no CR follows, so there is never a complete line. The part
    // received is neither logged nor used, and the time-out comes at 95 s as in silence.
    o.name = "TimeOutOnALineCutOff";
    o.modem = Then({{37, states + " 03-05-20"}});
    o.message = PcAt(95) + " " + Padded("Time Out") + "\r\n";
    o.log = kHead + kConnectLines + Logged(95, Padded("Time Out")) + HangUpLines(95);
    o.writes = Writes(HangUpWrites(95));
    all.push_back(o);
  }
  // Esc is heard at once, in any wait, behind other keys too: the fetch
  // goes no further, and "+++" waits for the guard time after the opening.
  for (auto [name, keys] : {std::pair{"BailOutByAKeyTypedBeforeTheStart", std::vector<std::string>{"\x1b"}},
                            std::pair{"KeysAheadOfEscAreDropped",
                                      std::vector<std::string>{"a", platform::ExtendedKey(platform::kScanUp), "\x1b"}}}) {
    // The starting delay ends in the second it began and nothing is dialled, yet the program hangs
    // up, because the port was open by then. The data line in the script is never reached.
    Outcome o;
    o.name = name;
    o.modem = Then({{37, DataMessage(states)}});
    o.typed_before = keys;
    o.message = PcAt(0) + " " + Padded("Bail Out") + "\r\n";
    o.log = Logged(0, "** START HALVIDOR ** ") + Logged(0, "Open MODEM port: COM1:2400,n,8,1,rb4096") +
            PcAt(0) + " Start delay:  5 \r\n" + PcAt(0) + " End   delay. \r\n" + Logged(0, Padded("Bail Out")) +
            HangUpLines(halvidor::kEscapeGuardSeconds);
    o.writes = HangUpWrites(halvidor::kEscapeGuardSeconds);
    all.push_back(o);
  }
  {
    Outcome o;
    // Esc at 21 s ends the 30-second wait, which is logged with its real end. The request is not
    // sent, so the writes are the dial command and the hang-up, with ATH0 at 23 s.
    o.name = "EscInTheDialWait";
    o.modem = kConnect;
    o.typed = {{21, "\x1b"}};
    o.message = PcAt(21) + " " + Padded("Bail Out") + "\r\n";
    o.log = Logged(0, "** START HALVIDOR ** ") + Logged(0, "Open MODEM port: COM1:2400,n,8,1,rb4096") +
            WaitLines(0, 5) + Logged(5, "Command: ATDT555 0147     ") + PcAt(5) + " Start delay:  30 \r\n" +
            PcAt(21) + " End   delay. \r\n" + Logged(21, Padded("Bail Out")) + HangUpLines(21);
    o.writes = {{5, kDial}, {21, "+++"}, {23, "ATH0\r"}};
    all.push_back(o);
  }
  // Esc in the reply wait: at once while no line comes, also in the middle
  // of one; with the data line in the same pass it is still Bail Out.
  for (auto [name, arrivals, typed_at] :
       {std::tuple{"EscWhileNoLineComes", std::vector<ScriptedPort::Arrival>{{50, DataMessage(states)}}, 41},
        std::tuple{"EscInTheMiddleOfALine",
                   std::vector<ScriptedPort::Arrival>{{37, states.substr(0, 500)}, {45, DataMessage(states.substr(500))}},
                   38},
        std::tuple{"EscWithTheDataLineIsBailOut", std::vector<ScriptedPort::Arrival>{{37, DataMessage(states)}}, 37}}) {
    Outcome o;
    o.name = name;
    o.modem = Then(arrivals);
    // The key falls due in the same delivery as the data line in the last of these cases. The
    // states must not be stored even then, so the status keeps its default.
    o.typed = {{double(typed_at), "\x1b"}};
    o.message = PcAt(typed_at) + " " + Padded("Bail Out") + "\r\n";
    o.log = kHead + kConnectLines + Logged(typed_at, Padded("Bail Out")) + HangUpLines(typed_at);
    o.writes = Writes(HangUpWrites(typed_at));
    all.push_back(o);
  }
  {
    Outcome o;
    o.name = "PortInUse";
    // The holder's description goes to the log, and the result line has the error number alone. No
    // writes are expected: a connection that belongs to someone else must not be hung up.
    o.held_by = "/dev/ttyS0 is held by process 4242 (minicom), lock file /run/lock/LCK..ttyS0";
    o.message = PcAt(0) + " ERR =  68\r\n";
    o.log = Logged(0, "** START HALVIDOR ** ") + Logged(0, "Open MODEM port: COM1:2400,n,8,1,rb4096") +
            Logged(0, "Port in use: " + o.held_by) +
            Logged(0, "HALVIDOR ERROR CODE =  68");
    all.push_back(o);
  }
  // The error path with the port not open: no hang-up, nothing written to it.
  for (auto [name, ini, port_spec, code] :
       {std::tuple{"NoSuchPortName", std::string("COM32400    555 0147         FWY001Y"), "COM3:2400", 64},
        std::tuple{"SpeedTheWrongWay", std::string("COM1\r\n2400\r\n555 0147     \r\n    \r\nFWY001\r\nY\r\n"),
                   "COM1:\r\n24", 5},
        std::tuple{"SpeedNotAPortSpeed", std::string("COM12401    555 0147         FWY001Y"), "COM1:2401", 5}}) {
    // The log shows the fields as they were cut. In the settings spread over lines, characters 5
    // to 8 are CR, LF, "2" and "4", so the speed is no number the port knows and gives error 5, as
    // 2401 does. A wrong port name gives 64.
    Outcome o;
    o.name = name;
    o.ini = ini;
    o.message = PcAt(0) + " ERR =  " + std::to_string(code) + "\r\n";
    o.log = Logged(0, "** START HALVIDOR ** ") + Logged(0, std::string("Open MODEM port: ") + port_spec + ",n,8,1,rb4096") +
            Logged(0, "HALVIDOR ERROR CODE =  " + std::to_string(code));
    all.push_back(o);
  }
  for (auto [name, ini, code] : {std::tuple{"SettingsMissing", std::string("<none>"), 53},
                                 std::tuple{"SettingsShort", kIni.substr(0, 35), 62}}) {
    Outcome o;
    o.name = name;
    o.ini = ini;
    o.message = PcAt(0) + " ERR =  " + std::to_string(code) + "\r\n";
    o.log = Logged(0, "** START HALVIDOR ** ") + Logged(0, "HALVIDOR ERROR CODE =  " + std::to_string(code));
    all.push_back(o);
  }
  {
    Outcome o;
    o.name = "DeviceGoneWhileReading";
    o.modem = kConnect;
    // The device goes one second after the request, while the program waits for the reply. The
    // expected writes end with the request.
    o.vanish_at_s = 36;
    o.message = PcAt(36) + " ERR =  57\r\n";
    // The hang-up cannot write "+++" either; it stops there, reporting nothing more.
    o.log = kHead + kConnectLines + Logged(36, "HALVIDOR ERROR CODE =  57");
    o.writes = Writes();
    all.push_back(o);
  }
  {
    Outcome o;
    o.name = "ReceiveBufferOverflow";
    // 4097 bytes are one more than the port holds. They arrive during the dial wait, where the
    // program notices them without reading a line, and the error leaves that wait without an end
    // line in the log.
    o.modem = {{5.1, kEcho}, {10, std::string(4097, 'x')}};
    o.message = PcAt(10) + " ERR =  69\r\n";
    o.log = Logged(0, "** START HALVIDOR ** ") + Logged(0, "Open MODEM port: COM1:2400,n,8,1,rb4096") +
            WaitLines(0, 5) + Logged(5, "Command: ATDT555 0147     ") + PcAt(5) + " Start delay:  30 \r\n" +
            Logged(10, "HALVIDOR ERROR CODE =  69") + HangUpLines(10);
    o.writes = {{5, kDial}, {10, "+++"}, {12, "ATH0\r"}};
    all.push_back(o);
  }
  {
    Outcome o;
    o.name = "LineLongerThanATextHolds";
    std::vector<ScriptedPort::Arrival> endless;
    // Nine blocks without a CR, each small enough for the port's buffer. After the eighth the line
    // has 32001 characters with the leftover LF and is still accepted; the ninth would make 36001,
    // and error 14 comes at 44 s.
    for (int s = 36; s <= 44; ++s) endless.push_back({double(s), std::string(4000, '0')});
    o.modem = Then(endless);
    o.message = PcAt(44) + " ERR =  14\r\n";
    o.log = kHead + kConnectLines + Logged(44, "HALVIDOR ERROR CODE =  14") + HangUpLines(44);
    o.writes = Writes(HangUpWrites(44));
    all.push_back(o);
  }
  {
    Outcome o;
    o.name = "StatusFileCannotBeWritten";
    o.modem = Then({{37, DataMessage(states)}});
    // The failure comes at 40 s, when the reply has been judged and the line is already down, so
    // there is no second hang-up. The OK in the log stays, but the result file ends with the error
    // and the old states are kept.
    o.status_write_fails = true;
    o.message = PcAt(40) + " ERR =  61\r\n";
    o.log = kHead + kConnectLines + AcceptedTail("01:59:30PM", " 50370 ", " 70 ", "OK", '0') +
            Logged(40, "HALVIDOR ERROR CODE =  61");
    o.writes = Writes(HangUpWrites(37));
    all.push_back(o);
  }
  return all;
}

// Combines the station's files, clock and port with one Outcome per test.
class FetchOutcome : public Station, public ::testing::WithParamInterface<Outcome> {};

TEST_P(FetchOutcome, FilesAndPortBytes) {
  const Outcome& o = GetParam();
  if (o.ini != "<none>") Put("BREVANOR.INI", o.ini);
  // Old states that a failed run must leave in place, so a program that empties the file too early
  // is caught.
  Put("SENSOR.STA", kOldStatus);
  // Files of the last run, in the map's letter case, are replaced under it.
  Put("Brevanor.msg", "12:00:00 03-04-2024 OK\r\n");
  Put("Halvidor.log", "old log\r\n");
  port_.arrivals = o.modem;
  port_.keys = o.typed;
  port_.vanish_at_s = o.vanish_at_s;
  port_.held_by = o.held_by;
  for (const std::string& key : o.typed_before) pc_.keyboard().Push(key);

  {
    // The status line (1980 bytes) cannot be written whole; the log can.
    std::optional<test_support::FileSizeLimit> full;
    // Set in this one case and lifted at the end of the block, so the limit does not outlast the
    // run.
    if (o.status_write_fails) full.emplace(1900);
    Run();
  }

  EXPECT_EQ(Get("BREVANOR.MSG"), o.message);
  EXPECT_EQ(Get("HALVIDOR.LOG"), o.log);
  EXPECT_EQ(Get("SENSOR.STA"), o.status);
  // The old files were created as Brevanor.msg and Halvidor.log. A second file in capitals would
  // mean that the program had not recognised them, and Get above would not tell which of the two
  // it read.
  EXPECT_FALSE(fs::exists("BREVANOR.MSG"));
  EXPECT_FALSE(fs::exists("HALVIDOR.LOG"));
  // The new states go through a file of this name first. It must be gone after a failed write as
  // well as after a good one.
  EXPECT_FALSE(fs::exists(shared::kSensorStatusTempName));
  EXPECT_FALSE(fs::exists("BREVANOR.INI") && o.ini == "<none>") << "a missing settings file was created";
  // Stops here when the numbers differ, since the loop below would otherwise index past the end of
  // the shorter list.
  ASSERT_EQ(port_.writes.size(), o.writes.size());
  for (size_t i = 0; i < o.writes.size(); ++i) {
    EXPECT_EQ(port_.writes[i].bytes, o.writes[i].bytes) << "write " << i;
    EXPECT_NEAR(port_.writes[i].at_s, o.writes[i].at_s, 0.01) << "write " << i;
  }
  EXPECT_FALSE(port_.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, FetchOutcome, ::testing::ValuesIn(Outcomes()),
                         [](const ::testing::TestParamInfo<Outcome>& info) { return info.param.name; });

// The reply at 37 s is followed by waits of 2 seconds and 1 second, so the port closes at 40 s and
// not as soon as the data is in.
TEST_F(Station, AcceptedRunClosesThePortAfterTheHangUpWait) {
  Put("BREVANOR.INI", kIni);
  // 2078 states make a message of 2100 characters, so 2000 is the least length accepted and not
  // the exact one.
  port_.arrivals = Then({{37, DataMessage(States(2100 - 22))}});
  Run();
  EXPECT_NEAR(port_.closed_at_s, 40, 0.01);
  // A longer message is accepted whole: L - 22 status characters.
  EXPECT_EQ(Get("SENSOR.STA"), States(2078) + "\r\n");
  EXPECT_EQ(Get("BREVANOR.MSG").substr(20, 2), "OK");
}

TEST_F(Station, LogThatCannotBeCreatedStillLeavesAnErrorLine) {
  Put("BREVANOR.INI", kIni);
  // A directory at the log's name makes creating the log fail. The log comes before the port, so
  // no opening may be attempted.
  fs::create_directory("HALVIDOR.LOG");
  port_.arrivals = Then({{37, DataMessage(States(1978))}});
  Run();
  EXPECT_EQ(Get("BREVANOR.MSG"), PcAt(0) + " ERR =  75\r\n");  // path or file access error
  EXPECT_EQ(port_.opens, 0);
}

// Links planted at the log's and the result's names, soft or hard, are
// replaced by new files: what they lead to is never written.
TEST_F(Station, LinksAtTheResultFilesAreNotWrittenThrough) {
  Put("BREVANOR.INI", kIni);
  fs::create_directory("outside");
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard links" : "symbolic links");
    // Written again for each kind of link, so the second round does not depend on what the first
    // left.
    for (const char* target : {"outside/log", "outside/msg"}) Put(target, "precious\n");
    fs::remove("HALVIDOR.LOG");
    fs::remove("BREVANOR.MSG");
    if (hard) {
      fs::create_hard_link("outside/log", "HALVIDOR.LOG");
      fs::create_hard_link("outside/msg", "BREVANOR.MSG");
    } else {
      fs::create_symlink("outside/log", "HALVIDOR.LOG");
      fs::create_symlink("outside/msg", "BREVANOR.MSG");
    }
    port_.arrivals = Then({{37, DataMessage(States(1978))}});
    Run();
    EXPECT_EQ(Get("outside/log"), "precious\n");
    EXPECT_EQ(Get("outside/msg"), "precious\n");
    EXPECT_FALSE(fs::is_symlink("HALVIDOR.LOG"));
    EXPECT_FALSE(fs::is_symlink("BREVANOR.MSG"));
    // A result line has 19 characters of date and time, a blank, 54 of text and CR LF, together
    // 76. An error line is shorter, so this size also shows that the run got as far as a result.
    EXPECT_EQ(Get("BREVANOR.MSG").size(), 76u) << Get("BREVANOR.MSG");  // a result line of its own
    EXPECT_EQ(Get("HALVIDOR.LOG").find("** START HALVIDOR ** "), 20u);
  }
}

// What the result files' names hold before a run: a plain file of one name
// is the station's own and is emptied where it stands, its owner and mode
// kept; a FIFO there is left as it is, and no result is written.
TEST_F(Station, ResultFilesAlreadyThere) {
  Put("BREVANOR.INI", kIni);
  Put("BREVANOR.MSG", std::string(300, 'x'));
  Put("HALVIDOR.LOG", std::string(5000, 'y'));
  chmod("BREVANOR.MSG", 0640);
  struct stat before {};
  ASSERT_EQ(stat("BREVANOR.MSG", &before), 0);
  port_.arrivals = Then({{37, DataMessage(States(1978))}});
  Run();
  struct stat after {};
  ASSERT_EQ(stat("BREVANOR.MSG", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(Get("BREVANOR.MSG").size(), 76u) << Get("BREVANOR.MSG");
  EXPECT_EQ(Get("HALVIDOR.LOG").find("** START HALVIDOR ** "), 20u);

  fs::remove("BREVANOR.MSG");
  ASSERT_EQ(mkfifo("BREVANOR.MSG", 0644), 0);
  port_.arrivals = Then({{37, DataMessage(States(1978))}});
  Run();
  EXPECT_TRUE(fs::is_fifo("BREVANOR.MSG"));
}

// A CR ends a line, unless it directly follows an LF inside that line, where it is kept as a
// character. LFs stay in the text and NULs are dropped, but a NUL between LF and CR still parts
// them: "\n\0\rW\r" gives "\n" and "W".
TEST_F(Station, LineRules) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // then nothing more before the time-out
  };
  // The strings with a NUL inside are built with an explicit length, because a plain literal would
  // end at the NUL.
  const Case cases[] = {
      {"echo, CR LF framing", std::string("ATDT555\r\r\nCONNECT 2400\r\n"), {"ATDT555", "", "\nCONNECT 2400"}},
      {"NUL dropped", std::string("a\0b\r", 4), {"ab"}},
      {"CR after LF belongs to the line", "\n\rX\r", {"\n\rX"}},
      {"LFs then CR", "\n\n\n\rY\r", {"\n\n\n\rY"}},
      {"CR after the LF's CR ends it", "\n\r\rZ\r", {"\n\r", "Z"}},
      {"NUL between LF and CR", std::string("\n\0\rW\r", 5), {"\n", "W"}},
      {"empty lines", "\r\r", {"", ""}},
      {"any other byte kept", "\x80\xff\t\x1b\r", {"\x80\xff\t\x1b"}},
  };
  for (const Case& c : cases) {
    // A port of its own for each case, so bytes left over and the position in the script do not
    // carry over.
    ScriptedPort port(clock_, pc_.keyboard());
    port.arrivals = {{0, c.bytes}};
    halvidor::FetchState fetch(pc_, port);
    ASSERT_EQ(port.Open("COM1", "2400"), SerialError::kNone);
    // The test opens the port itself instead of running the whole fetch, so it also has to set the
    // state's flag and start the time limit.
    fetch.PortOpen = true;
    halvidor::ArmReplyTimeout(fetch);
    for (const std::string& expected : c.lines) EXPECT_EQ(halvidor::ReadPortLine(fetch), expected) << c.what;
    // Nothing more is scripted, so this read ends through the time limit and returns no line.
    EXPECT_FALSE(halvidor::ReadPortLine(fetch).has_value()) << c.what;
  }
}

// An age up to 1200 seconds is OK and 1201 is expired; a stamp ahead of the PC clock gives a
// negative age and is OK. With a valid date the age counts whole days, and one too large for 32
// bits is held at 2147483647, as for 01-01-1900.
TEST_F(Station, CheckDataAge) {
  struct Case {
    std::string time_field;
    platform::LocalTime pc_time;
    int32_t data_seconds;
    int32_t data_age;
    const char* result;
    std::string date = "03-05-2024";  // the message's date field
  };
  // Without a usable date only the times of day are compared, and a large gap is taken to cross
  // midnight. 11:00:00PM read at 00:30 is 1800 - 82800 = -81000, and adding 86400 gives 5400.
  // 08:00:00PM read at 09:00 gives -39600, which is left as it is.
  const Case cases[] = {
      {"10:15:30PM", Tuesday(22, 15, 30), 80130, 0, "OK"},
      {"10:15:30pm", Tuesday(22, 15, 30), 80130, 0, "OK"},
      {"10:15:30AM", Tuesday(10, 35, 30), 36930, 1200, "OK"},
      {"10:15:30AM", Tuesday(10, 35, 31), 36930, 1201, "Data Expired"},
      {"10:15:30  ", Tuesday(10, 15, 31), 36930, 1, "OK"},
      // Hundredths count, rounded halves to even.
      {"01:59:30PM", Tuesday(14, 19, 30, 50), 50370, 1200, "OK"},
      {"01:59:30PM", Tuesday(14, 19, 31, 50), 50370, 1202, "Data Expired"},
      // 12 o'clock comes before 1 on both halves of the day.
      {"12:15:00PM", Tuesday(12, 20, 0), 44100, 300, "OK"},
      {"12:15:00PM", Tuesday(12, 40, 0), 44100, 1500, "Data Expired"},
      {"12:15:00AM", Tuesday(0, 20, 0), 900, 300, "OK"},
      {"12:15:00AM", Tuesday(0, 40, 0), 900, 1500, "Data Expired"},
      {"12:15:00am", Tuesday(12, 20, 0), 900, 43500, "Data Expired"},
      // A stamp of the evening before, read after midnight.
      {"11:00:00PM", Tuesday(0, 30, 0), 82800, 5400, "Data Expired", "03-04-2024"},
      {"11:55:00PM", Tuesday(0, 10, 0), 86100, 900, "OK", "03-04-2024"},
      // A stamp a little ahead of the PC clock, also across midnight.
      {"02:00:10PM", Tuesday(14, 0, 5), 50410, -5, "OK"},
      {"12:02:35AM", Tuesday(23, 57, 0), 155, -335, "OK", "03-06-2024"},
      {"11:59:59PM", {2024, 12, 31, 3, 23, 59, 50, 0}, 86399, -9, "OK", "12-31-2024"},
      {"12:00:05AM", {2024, 12, 31, 3, 23, 59, 50, 0}, 5, -15, "OK", "01-01-2025"},
      // 12 to 24 hours old is a day's age, not half a day's.
      {"08:00:00PM", Tuesday(9, 0, 0), 72000, 46800, "Data Expired", "03-04-2024"},
      {"10:00:00AM", Tuesday(9, 59, 0), 36000, 86340, "Data Expired", "03-04-2024"},
      {"11:55:00PM", {2024, 3, 1, 6, 0, 5, 0, 0}, 86100, 600, "OK", "02-29-2024"},
      {"09:00:00AM", Tuesday(9, 0, 0), 32400, 2147483647, "Data Expired", "01-01-1900"},
      // A date field that does not read as mm-dd-yyyy: the time of day alone.
      {"11:00:00PM", Tuesday(0, 30, 0), 82800, 5400, "Data Expired", "03-xx-2024"},
      {"11:55:00PM", Tuesday(0, 10, 0), 86100, 900, "OK", "13-04-2024"},
      {"08:00:00PM", Tuesday(9, 0, 0), 72000, -39600, "OK", "02-30-2024"},
      {"12:02:35AM", Tuesday(23, 57, 0), 155, 86065, "Data Expired", "03/06/2024"},
      // Fields read as decimal numbers: blanks skipped, no digits give 0.
      {" 2: 5: 9PM", Tuesday(14, 5, 9), 50709, 0, "OK"},
      {"xx:yy:zzPM", Tuesday(12, 0, 0), 43200, 0, "OK"},
  };
  for (const Case& c : cases) {
    clock_.Set(c.pc_time);
    halvidor::FetchState fetch(pc_, port_);
    // Laid out like a real line of 2000 characters, with the leftover LF in front, because the
    // date and time are cut out of it.
    fetch.ReplyLine = "\n" + States(1978) + " " + c.date + c.time_field;
    halvidor::CheckDataAge(fetch);
    EXPECT_EQ(fetch.DataDate, c.date) << c.time_field;
    EXPECT_EQ(fetch.DataTime, c.time_field);
    EXPECT_EQ(fetch.DataSeconds, c.data_seconds) << c.time_field;
    EXPECT_EQ(fetch.DataAge, c.data_age) << c.date << " " << c.time_field << " at " << platform::TimeText(c.pc_time);
    EXPECT_EQ(fetch.ResultText, Padded(c.result)) << c.date << " " << c.time_field << " at "
                                                  << platform::TimeText(c.pc_time);
  }
}

// The end of a wait is rounded to a whole second. Starting at 0.50 with 2 seconds aims at 2.5,
// which goes to the even 2, so 1.5 seconds pass. Starting at 2.50 with 1 second aims at 3.5, which
// goes to 4, again 1.5.
TEST_F(Station, WaitSecondsOnTheSteadyClock) {
  struct Case {
    platform::LocalTime start;
    float seconds;
    const char* log;
    double waited_s;
    double clock_shift_s = 0;  // the time of day moves once, as the wait begins
  };
  const Case cases[] = {
      {Tuesday(23, 59, 58), 5,
       "03-05-2024 23:59:58 Start delay:  5 \r\n03-06-2024 00:00:03 End   delay. \r\n", 5},
      // The target is rounded to a whole second, halves to even.
      {Tuesday(14, 0, 0, 50), 2, "03-05-2024 14:00:01 Start delay:  2 \r\n03-05-2024 14:00:02 End   delay. \r\n",
       1.5},
      {Tuesday(14, 0, 2, 50), 1, "03-05-2024 14:00:03 Start delay:  1 \r\n03-05-2024 14:00:04 End   delay. \r\n",
       1.5},
      // Summer time ends, and begins: the wait keeps its length, the log
      // shows the time of day.
      {{2024, 11, 3, 1, 1, 59, 58, 0}, 5,
       "11-03-2024 01:59:58 Start delay:  5 \r\n11-03-2024 01:00:03 End   delay. \r\n", 5, -3600},
      {{2024, 3, 10, 1, 1, 59, 50, 0}, 30,
       "03-10-2024 01:59:50 Start delay:  30 \r\n03-10-2024 03:00:20 End   delay. \r\n", 30, 3600},
  };
  for (const Case& c : cases) {
    clock_.Set(c.start);
    bool shifted = false;
    // Moves the time of day once, after the wait has taken its starting time. If the wait were
    // measured by the time of day, the change of -3600 would lengthen it by an hour. The hook
    // refers to variables of this pass and is replaced in the next.
    backend_.on_wait = [&](platform::Keyboard&) {
      if (!shifted) clock_.ShiftLocal(c.clock_shift_s);
      shifted = true;
    };
    fs::remove("HALVIDOR.LOG");
    halvidor::FetchState fetch(pc_, port_);
    // The wait writes to the state's log, which a full run would have opened. The test creates it
    // here, after removing the one of the previous case.
    fetch.LogFile = platform::CreateForWriting("HALVIDOR.LOG");
    double before = clock_.SteadySeconds();
    halvidor::WaitSeconds(fetch, c.seconds);
    halvidor::FinishFetch(fetch);
    EXPECT_EQ(Get("HALVIDOR.LOG"), c.log);
    EXPECT_NEAR(clock_.SteadySeconds() - before, c.waited_s, 0.002) << c.log;
  }
}

// The port on a pseudo-terminal linked as COM1 in the station directory.
class PtyPort : public Station {
 protected:
  void SetUp() override {
    Station::SetUp();
    // O_NOCTTY keeps the new terminal from becoming the test's controlling terminal. The other
    // side cannot be opened until grantpt and unlockpt have succeeded.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    // Raw mode from the start, so the terminal neither echoes nor alters bytes sent before the
    // port under test has made its own settings.
    termios raw{};
    tcgetattr(master_, &raw);
    cfmakeraw(&raw);
    tcsetattr(master_, TCSANOW, &raw);
    fs::create_symlink(ptsname(master_), "COM1");
  }
  void TearDown() override {
    tty_.Close();
    // A test may have closed this end itself; it then sets master_ to -1 so that the descriptor is
    // not closed twice.
    if (master_ >= 0) close(master_);
    Station::TearDown();
  }
  void Send(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // Collects what the port wrote until 200 ms pass with nothing new. The pause marks the end, as
  // the stream has no other.
  std::string Receive() {
    std::string bytes;
    char buffer[256];
    pollfd ready{master_, POLLIN, 0};
    while (poll(&ready, 1, 200) > 0) {
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      bytes.append(buffer, size_t(got));
    }
    return bytes;
  }
  // Waits (a little) until the count reaches `wanted`; the last count.
  size_t WaitForCount(size_t wanted, SerialError* error = nullptr) {
    size_t count = 0;
    // At most 40 waits of 50 ms, about two seconds. An error ends the loop at once and is handed
    // back through `error`; a count that never arrives returns what there is, and the caller's
    // comparison fails.
    for (int i = 0; i < 40; ++i) {
      SerialError e = tty_.WaitForInput(50);
      if (e == SerialError::kNone) e = tty_.Waiting(count);
      if (error) *error = e;
      if (e != SerialError::kNone || count >= wanted) break;
    }
    return count;
  }
  // Takes the number of bytes counted at the start; what arrives meanwhile stays for the next
  // call.
  std::string TakeAll() {
    std::string bytes;
    size_t count = 0;
    tty_.Waiting(count);
    while (count-- > 0) bytes += char(tty_.TakeByte());
    return bytes;
  }

  int master_ = -1;
  platform::TermiosPort tty_;
};

TEST_F(PtyPort, RawEightBitsAtTheGivenSpeed) {
  ASSERT_EQ(tty_.Open("COM1", "2400"), SerialError::kNone);
  termios settings{};
  // Both ends of a pseudo-terminal share their settings, so the port's choices can be read from
  // the master end.
  ASSERT_EQ(tcgetattr(master_, &settings), 0);
  EXPECT_EQ(cfgetospeed(&settings), speed_t(B2400));
  EXPECT_EQ(settings.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_NE(settings.c_cflag & CLOCAL, 0u);
  EXPECT_NE(settings.c_cflag & CREAD, 0u);
  EXPECT_NE(settings.c_cflag & HUPCL, 0u);  // closing the port drops DTR
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);

  // Every byte goes through as it is, both ways; a CR gets no LF.
  ASSERT_EQ(tty_.Write("ATDT555 0147     \r+++"), SerialError::kNone);
  EXPECT_EQ(Receive(), "ATDT555 0147     \r+++");
  // The explicit length keeps the NUL and what follows it. The bytes include ones that a terminal
  // in its usual mode would translate or act on.
  Send(std::string("\r\nOK\r\n\0\x1a\xff", 9));
  EXPECT_EQ(WaitForCount(9), 9u);
  EXPECT_EQ(TakeAll(), std::string("\r\nOK\r\n\0\x1a\xff", 9));
}

TEST_F(PtyPort, InputQueuedBeforeTheOpenIsDiscarded) {
  // Written while nobody had the device open, as the simulator may.
  Send("stale bytes of an earlier call");
  // Gives the bytes time to reach the terminal's input queue, so that they are really waiting when
  // the port opens.
  usleep(20000);
  ASSERT_EQ(tty_.Open("com1", " 300"), SerialError::kNone);  // any letter case; blanks in the speed
  // Starts at a wrong value, so a 0 afterwards must have been written by Waiting.
  size_t count = 99;
  EXPECT_EQ(tty_.Waiting(count), SerialError::kNone);
  EXPECT_EQ(count, 0u);
  Send("OK");
  EXPECT_EQ(WaitForCount(2), 2u);
  EXPECT_EQ(TakeAll(), "OK");
}

TEST_F(PtyPort, MoreThan4096WaitingIsAnOverflow) {
  ASSERT_EQ(tty_.Open("COM1", "9600"), SerialError::kNone);
  // Exactly the capacity is accepted without an error; the single byte sent next tips it over.
  Send(std::string(4096, 'a'));
  SerialError error = SerialError::kNone;
  EXPECT_EQ(WaitForCount(4096, &error), 4096u);
  EXPECT_EQ(error, SerialError::kNone);
  Send("b");
  WaitForCount(4097, &error);
  EXPECT_EQ(error, SerialError::kOverflow);
  // What was received is lost; the port goes on.
  size_t count = 99;
  EXPECT_EQ(tty_.Waiting(count), SerialError::kNone);
  EXPECT_EQ(count, 0u);
  Send("OK");
  EXPECT_EQ(WaitForCount(2), 2u);
}

TEST_F(PtyPort, OtherEndClosedIsAnIoErrorNotAHang) {
  ASSERT_EQ(tty_.Open("COM1", "2400"), SerialError::kNone);
  Send("CONNECT");
  EXPECT_EQ(WaitForCount(7), 7u);
  close(master_);
  master_ = -1;
  SerialError error = SerialError::kNone;
  // A count that can never be reached, so the loop ends early through the error alone.
  WaitForCount(1000, &error);
  EXPECT_EQ(error, SerialError::kIo);
  EXPECT_EQ(tty_.Write("+++"), SerialError::kIo);
}

TEST_F(PtyPort, NamesAndSpeeds) {
  struct Case {
    const char* name;
    std::string baud;
    SerialError error;
  };
  // Blanks and tabs inside the speed are skipped, while a blank after the port name makes it a
  // different name. Digits alone are not enough: 2401 is refused because it is no port speed.
  const Case cases[] = {
      {"COM1", "2400", SerialError::kNone},     {"COM1", "9600", SerialError::kNone},
      {"COM1", "2 4\t00", SerialError::kNone},   {"COM3", "2400", SerialError::kBadName},
      {"LPT1", "2400", SerialError::kBadName},  {"", "2400", SerialError::kBadName},
      {"COM1 ", "2400", SerialError::kBadName}, {"COM1", "\r\n24", SerialError::kBadArgument},
      {"COM1", "    ", SerialError::kBadArgument}, {"COM1", "2401", SerialError::kBadArgument},
      {"COM1", "-300", SerialError::kBadArgument},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tty_.Open(c.name, c.baud), c.error) << c.name << " " << c.baud;
    EXPECT_EQ(tty_.IsOpen(), c.error == SerialError::kNone);
    tty_.Close();
  }
  EXPECT_EQ(platform::SerialSpeed(" 300"), 300);
  EXPECT_EQ(platform::SerialSpeed("1200"), 1200);
}

// The lock file names the device COM1 links to, with our process id.
std::string LockOf(const std::string& link) {
  // The link is followed to the device first, because other programs lock the device by its real
  // name and know nothing of COM1. Below /dev, a slash in that name becomes an underscore.
  return std::string(platform::kLockDirectory) + "/" + platform::LockFileName(fs::canonical(link).string());
}
std::string LockText(long pid) {
  char text[16];
  // The process id stands right-aligned in ten columns with a line end, the form the lock file is
  // compared with byte for byte.
  std::snprintf(text, sizeof text, "%10ld\n", pid);
  return text;
}

// The open port is protected in three ways at once: the lock file, the terminal's exclusive mode
// and flock. All three must be gone after Close.
TEST_F(PtyPort, TakenByTheLocksOtherProgramsHonour) {
  EXPECT_EQ(platform::LockFileName("/dev/ttyUSB0"), "LCK..ttyUSB0");
  EXPECT_EQ(platform::LockFileName("/dev/pts/7"), "LCK..pts_7");
  const std::string lock = LockOf("COM1");
  ASSERT_EQ(tty_.Open("COM1", "2400"), SerialError::kNone);
  EXPECT_EQ(Get(lock), LockText(getpid()));
  // A second opening of the device in the same process. flock belongs to the opening and not to
  // the process, so this one conflicts with the port's lock as another program's would.
  int other = open(fs::canonical("COM1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  int exclusive = 0;
  EXPECT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  tty_.Close();
  EXPECT_FALSE(fs::exists(lock));
  ioctl(other, TIOCGEXCL, &exclusive);
  EXPECT_EQ(exclusive, 0);  // not left behind on the pseudo-terminal either
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

// Goes through the ways a port can be taken and checks that a refused opening disturbs nothing,
// then the leftover locks that may be replaced.
TEST_F(PtyPort, APortInUseIsLeftAsItsHolderHasIt) {
  const std::string device = fs::canonical("COM1").string();
  const std::string lock = LockOf("COM1");
  // The holder has the port at 1200 bps, with a line waiting for it.
  int holder = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  termios held{};
  tcgetattr(holder, &held);
  cfmakeraw(&held);
  cfsetospeed(&held, B1200);
  cfsetispeed(&held, B1200);
  tcsetattr(holder, TCSANOW, &held);
  // Run after a refusal: the speed must still be 1200, and the six bytes sent now must reach the
  // holder unchanged and complete.
  auto untouched = [&](const char* what) {
    termios now{};
    tcgetattr(holder, &now);
    EXPECT_EQ(cfgetospeed(&now), speed_t(B1200)) << what;
    Send("RING\r\n");
    usleep(20000);
    char got[16] = {};
    EXPECT_EQ(read(holder, got, sizeof got), 6) << what;  // nothing flushed away
  };

  // A lock file of a live process: the device is not even opened.
  Put(lock, LockText(getppid()));
  EXPECT_EQ(tty_.Open("COM1", "2400"), SerialError::kUnavailable);
  std::string name = Get("/proc/" + std::to_string(getppid()) + "/comm");
  // The kernel ends the name in comm with a line end, which the holder's description does not
  // have.
  name.erase(name.find('\n'));
  EXPECT_EQ(tty_.Holder(),
            device + " is held by process " + std::to_string(getppid()) + " (" + name + "), lock file " + lock);
  EXPECT_EQ(Get(lock), LockText(getppid()));
  untouched("lock file");
  fs::remove(lock);

  // flock alone, as `flock DEVICE command` takes it.
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(tty_.Open("COM1", "2400"), SerialError::kUnavailable);
  // This process holds the lock through its other descriptor, so its own id is the one reported.
  // The refused opening must also leave no lock file behind.
  EXPECT_EQ(tty_.Holder().rfind(device + " is held by process " + std::to_string(getpid()) + " (", 0), 0u)
      << tty_.Holder();
  EXPECT_FALSE(fs::exists(lock));
  untouched("flock");
  flock(holder, LOCK_UN);
  close(holder);

  // The lock of a process that has ended, or one never written and old, is
  // taken over.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  for (const std::string& left : {LockText(gone), std::string()}) {
    Put(lock, left);
    if (left.empty()) {
      // Sets the empty file's time back by 60 seconds. Age is what tells a lock that was abandoned
      // before its id was written from one being written now.
      timespec old[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
      utimensat(AT_FDCWD, lock.c_str(), old, 0);
    }
    EXPECT_EQ(tty_.Open("COM1", "2400"), SerialError::kNone) << tty_.Holder();
    EXPECT_EQ(Get(lock), LockText(getpid()));
    tty_.Close();
  }
  // A lock file being written by another program just now is respected.
  Put(lock, "");
  EXPECT_EQ(tty_.Open("COM1", "2400"), SerialError::kUnavailable);
  // An empty lock file names no process, so the description speaks of another program and gives
  // the file alone.
  EXPECT_EQ(tty_.Holder(), device + " is held by another program, lock file " + lock);
  fs::remove(lock);
}

// Two ways of having no device: a link that leads nowhere, and an ordinary file, found although
// its name is in small letters. Both count as unavailable, not as a wrong name.
TEST_F(PtyPort, DeviceNotThere) {
  fs::remove("COM1");
  fs::create_symlink("/dev/pts/no-such-terminal", "COM1");  // the simulator has gone
  EXPECT_EQ(tty_.Open("COM1", "2400"), SerialError::kUnavailable);
  fs::remove("COM1");
  Put("com1", "not a device");
  EXPECT_EQ(tty_.Open("COM1", "2400"), SerialError::kUnavailable);
  EXPECT_FALSE(tty_.IsOpen());
}

}  // namespace
