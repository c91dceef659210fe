/*
 * Turns the argument list of modemsim into an Options value and holds the help text. ParseOptions
 * walks the arguments once from left to right, splits "--name=value" or takes the value from the
 * next argument, checks it and stores it, with ReadNumber and PlainFileName as its checks for
 * numbers and for the link's name. The first problem ends the walk and comes back as the message
 * to print; no result means success. Rules that join several options, and the default request
 * code, are applied after the walk, so the order of the arguments does not matter to them.
 */
#include "tools/modemsim/options.h"

#include <charconv>
#include <string_view>

#include "tools/modemsim/dial.h"

namespace modemsim {
namespace {

// Reads a whole number that must fill the text: "2400x" fails because the parse stops before the
// x, and an empty text fails as well. The bounds are inclusive, and `value` is written only on
// success, so a default stays in place when the text is refused.
template <typename Number>
bool ReadNumber(std::string_view text, Number& value, Number smallest, Number largest) {
  Number parsed{};
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // A number too large for the type comes back as a `problem`, not as a wrapped value, so the
  // range check sees only numbers that were really read.
  if (problem != std::errc{} || end != text.data() + text.size() || parsed < smallest || parsed > largest) return false;
  value = parsed;
  return true;
}

// The name is placed inside the station directory, so it must not lead out of it: a slash would,
// and "." and ".." are directories themselves.
bool PlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

// Starts from the defaults, whatever the caller's Options held. Given twice, an option with a
// single value keeps the last one, while --scenario and --request-code collect theirs in order.
// After an error `options` is filled only up to the bad argument and must not be used.
std::optional<std::string> ParseOptions(int argc, const char* const* argv, Options& options) {
  options = Options{};
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    bool has_value = false;
    // Only the first '=' divides, so "--speeds=a=b" names the file "a=b". The short options are
    // not split: "-q=1" is looked up as it stands and is unknown.
    if (arg.starts_with("--") && arg.find('=') != std::string_view::npos) {
      value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
      has_value = true;
    }
    // Advancing `i` makes the loop pass over the value. The next argument is taken whatever it
    // looks like, so "--dir --quiet" makes "--quiet" the directory.
    auto take_value = [&]() -> bool {
      if (has_value) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    // Captures by reference, so the message shows `arg` without its "=value" part and the value as
    // take_value left it.
    auto bad = [&](std::string_view what) {
      return std::string(arg) + ": " + std::string(what) + ", got \"" + std::string(value) + "\"";
    };
    const bool flag = arg == "--help" || arg == "-h" || arg == "--quiet" || arg == "-q" || arg == "--centre-only";
    if (flag) {
      // `has_value` is kept apart from `value` so that "--quiet=" is refused too, though the text
      // after the '=' is empty.
      if (has_value) return std::string(arg) + " takes no value";
      // Help does not end the walk: a later bad argument still gives an error, and so do the
      // checks after the loop.
      if (arg == "--help" || arg == "-h") options.help = true;
      if (arg == "--quiet" || arg == "-q") options.quiet = true;
      if (arg == "--centre-only") options.centre_only = true;
      continue;
    }
    // Tested before a value is taken, so a misspelt option at the end of the line is called
    // unknown and not short of a value. The list must agree with the chain below: an option
    // missing here is refused, and one missing there takes its value and does nothing with it.
    const bool known = arg == "--dir" || arg == "--link" || arg == "--sensors" || arg == "--detectors" ||
                       arg == "--speeds" || arg == "--pems" || arg == "--seed" || arg == "--scenario" || arg == "--line-speed" ||
                       arg == "--number" || arg == "--phonebook" || arg == "--serve-centre" || arg == "--request-code";
    // `arg` has lost its value by now; argv[i] still shows the argument as typed.
    if (!known) return "unknown option \"" + std::string(argv[i]) + "\"";
    if (!take_value()) return std::string(arg) + " needs a value";

    if (arg == "--dir") {
      // "--dir=" reaches this point with an empty value, which take_value accepts. The file
      // options have the same test because an empty path means "not given" to the simulator.
      if (value.empty()) return bad("expected a directory");
      options.dir = value;
    } else if (arg == "--link") {
      if (!PlainFileName(value)) return bad("expected a file name without '/', such as COM1");
      options.link_name = value;
    } else if (arg == "--sensors") {
      if (value.empty()) return bad("expected a file");
      options.sensors_path = value;
    } else if (arg == "--detectors") {
      if (!ReadNumber(value, options.detector_count, 1, 100000)) return bad("expected a count from 1 to 100000");
      // The count alone cannot tell whether it was typed, as 1978 may also be the default.
      // LoadDetectors uses this flag to say that a detector list overrides the count.
      options.detector_count_given = true;
    } else if (arg == "--speeds") {
      if (value.empty()) return bad("expected a file");
      options.speeds_path = value;
    } else if (arg == "--pems") {
      if (value.empty()) return bad("expected a file");
      options.pems_path = value;
    } else if (arg == "--seed") {
      // The type is spelled out because 0 and UINT64_MAX have different types and could not settle
      // it between them. A minus sign is refused, since the parse into an unsigned type does not
      // accept one.
      if (!ReadNumber<std::uint64_t>(value, options.seed, 0, UINT64_MAX)) return bad("expected a whole number");
    } else if (arg == "--scenario") {
      std::string error;
      const auto scenario = ParseScenario(value, error);
      if (!scenario) return std::string(arg) + ": " + error;
      // Order and repeats are kept, since the calls take the entries in turn: giving normal,
      // normal, busy stages a busy line at every third call.
      options.scenarios.push_back(*scenario);
    } else if (arg == "--line-speed") {
      // ReadNumber stores the number before the list of speeds is checked: 600 passes the range,
      // lands in line_bps and is then refused with an error.
      if (!ReadNumber(value, options.line_bps, 300, 9600) ||
          (options.line_bps != 300 && options.line_bps != 1200 && options.line_bps != 2400 &&
           options.line_bps != 4800 && options.line_bps != 9600)) {
        return bad("expected 300, 1200, 2400, 4800 or 9600");
      }
    } else if (arg == "--number") {
      // StartCall reduces a dialled string with the same function, so the two numbers can be
      // compared with ==. A value that leaves no digits is refused, or a dial string without
      // digits would match it.
      options.centre_number = DialDigits(value);
      if (options.centre_number.empty()) return bad("expected a telephone number");
    } else if (arg == "--phonebook") {
      if (value.empty()) return bad("expected a file");
      options.phonebook_path = value;
    } else if (arg == "--serve-centre") {
      // Port 0 is a real choice here, so "not given" has to be the -1 of the default, which this
      // range cannot produce.
      if (!ReadNumber(value, options.serve_port, 0, 65535)) return bad("expected a TCP port from 0 to 65535");
    } else if (arg == "--request-code") {
      // Trailing blanks go before the length is checked, so "FWY1   " is kept as "FWY1", while a
      // value of blanks alone ends up empty and is refused. Blanks in front or in the middle stay
      // and count towards the six.
      std::string code(value);
      while (!code.empty() && code.back() == ' ') code.pop_back();
      const bool printable = code.find_first_of("\r\n\t") == std::string::npos;
      if (code.empty() || code.size() > 6 || !printable) return bad("expected a request code of 1 to 6 characters");
      options.request_codes.push_back(code);
    }
  }
  // Checked after the loop because --serve-centre may come after --centre-only. Without a port
  // there would be neither a modem nor a listening socket to serve.
  if (options.centre_only && options.serve_port < 0) return std::string("--centre-only needs --serve-centre PORT");
  if (!options.speeds_path.empty() && !options.pems_path.empty())
    return std::string("--speeds and --pems both give the detector states: choose one");
  // The default is added only when no code was given, so "--request-code ABC" replaces FWY001. To
  // have both, both must be given.
  if (options.request_codes.empty()) options.request_codes.push_back("FWY001");
  return std::nullopt;
}

// The adjacent literals form two long ones with ScenarioHelp() between them; its std::string is
// what makes the + signs work. Defaults and limits are typed into the text, so a change to those
// in Options or to the simulator's caller limits must be repeated here.
std::string HelpText() {
  return
      "Usage: modemsim [OPTION]...\n"
      "A Hayes-compatible modem with a freeway data centre behind it, on a\n"
      "pseudo-terminal, for a station without a real modem.\n"
      "\n"
      "Started in a station directory, it links a pseudo-terminal there as COM1 and\n"
      "answers the fetch program as a modem on a serial port would. It stays in the\n"
      "foreground, printing a line for each call, until Ctrl+C or SIGTERM, which\n"
      "remove the link. The port may be opened and closed any number of times.\n"
      "\n"
      "  cd station && modemsim      then run the fetch program in that directory\n"
      "\n"
      "Station and data:\n"
      "  --dir DIR            station directory (default: the current directory)\n"
      "  --link NAME          name of the link to the port in DIR (default: COM1);\n"
      "                       an old link of that name is replaced, other files not\n"
      "  --sensors FILE       detector list (default: Sensor.utm in DIR); one status\n"
      "                       character per detector line, in file order\n"
      "  --detectors N        without a detector list: a stand-in region of N\n"
      "                       detectors (default: 1978)\n"
      "  --speeds FILE        detector states from FILE instead of the traffic\n"
      "                       model: lines \"index speed_mph incident_flag\" (index\n"
      "                       from 1, speed \"-\" for no data, flag 0 or 1), read at\n"
      "                       every request, so it may be edited meanwhile;\n"
      "                       detectors it does not list have no data\n"
      "  --pems FILE          detector states from a station 5-minute file of the\n"
      "                       detector system, as its users download it (text,\n"
      "                       comma-separated, or that gzipped), read once at\n"
      "                       start; the lines: timestamp MM/DD/YYYY HH24:MI:SS,\n"
      "                       station, district, freeway, direction (N/S/E/W),\n"
      "                       lane type (ML mainline), station length, samples,\n"
      "                       % observed, total flow, average occupancy, average\n"
      "                       speed (MPH, empty when unknown), then five columns\n"
      "                       for each lane. A request gets the interval whose\n"
      "                       time of day is the nearest at or before its own\n"
      "                       (before the first, the last: a day's file replays\n"
      "                       that day). Each detector is the station that\n"
      "                       characters 5-10 of its line name (district as one\n"
      "                       hexadecimal digit, then five digits: C04198 is\n"
      "                       station 1204198); its speed is classed \"0\" above\n"
      "                       35 MPH, \"1\" 20 to 35, \"2\" below 20; no data where\n"
      "                       the speed is empty, % observed is 0 or the file does\n"
      "                       not name the station. Lines of other lane types are\n"
      "                       passed over; a malformed line is skipped and counted\n"
      "                       (printed at start). Served over TCP as well with\n"
      "                       --serve-centre, so one feed serves many stations\n"
      "  --seed N             seed of the traffic model (default: 1); the same seed\n"
      "                       and time give the same states\n"
      "  --request-code CODE  a request code the data centre answers (default:\n"
      "                       FWY001); may be given more than once; other codes\n"
      "                       get no data\n"
      "\n"
      "The modem:\n"
      "  --line-speed BPS     300, 1200, 2400, 4800 or 9600 (default: 2400); the\n"
      "                       line carries BPS/10 characters a second\n"
      "  --number NUMBER      the data centre's telephone number (default: 555 0147);\n"
      "                       other numbers ring without an answer (NO CARRIER)\n"
      "  --phonebook FILE     bridge numbers to data centres on the network: lines\n"
      "                       \"NUMBER HOST:PORT\"; only digits are compared; a failed\n"
      "                       connection gives NO CARRIER; read at every dial\n"
      "  --serve-centre PORT  also serve the data centre on TCP 127.0.0.1:PORT\n"
      "                       (0: any free port, printed at start); 16 callers\n"
      "                       at a time, 8 from one address at most; a caller\n"
      "                       is dropped after a minute without a request or\n"
      "                       without taking all of its answers, or when its\n"
      "                       request line is not whole a minute after its\n"
      "                       first byte; the notes on callers are summed up\n"
      "                       once a minute, their bytes shown as ^X\n"
      "  --centre-only        serve the data centre on TCP only, no modem\n"
      "  --scenario NAME      stage an outcome (default: normal); given more than\n"
      "                       once, the calls take the scenarios in turn, round\n"
      "                       and round:\n" +
      ScenarioHelp() +
      "  -q, --quiet          print only errors\n"
      "  -h, --help           show this help and exit\n"
      "  --version            show the version and exit\n"
      "\n"
      "What the modem knows: AT, ATZ, AT&F, ATE0/ATE1 (echo, on by default),\n"
      "ATV0/ATV1 (numeric or verbose result codes, verbose by default: CR LF text\n"
      "CR LF; numeric: the digits and CR), ATQ0/ATQ1, ATX0-ATX4, ATH/ATH0, ATO, ATI,\n"
      "ATSn=v, ATSn?, AT&C, AT&D, AT&V (the active profile), A/, ATD/ATDT/ATDP with\n"
      "blanks, hyphens and parentheses in the number, and \"+++\" with its guard\n"
      "time (S12, 50 fiftieths of a second: a second of silence before and after).\n"
      "Results: OK, CONNECT 2400, BUSY, NO DIALTONE, NO CARRIER, ERROR. The call\n"
      "goes down when the data centre hangs up (NO CARRIER) or when the program\n"
      "using the port closes it; output left over from an earlier run is dropped\n"
      "when the port is opened again.\n"
      "\n"
      "Times follow the system clock, so under libfaketime, for example\n"
      "  faketime -f '+0 x10' modemsim\n"
      "everything runs ten times faster.\n"
      "\n"
      "Exit status: 0 after Ctrl+C or SIGTERM, 1 when it cannot start or go on (for\n"
      "example in a directory it cannot write), 2 for a bad command line.\n";
}

}  // namespace modemsim
