// fwymap-history: the station's history of fetches, brought in from the
// detector system's files, written out, drawn and compared with the usual day.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fwymap/freeway/freeway.h"
#include "fwymap/region/map_state.h"
#include "fwymap/region/station_file.h"
#include "fwymap/region/station_options.h"
#include "fwymap/history/query.h"
#include "fwymap/publish/history_pictures.h"
#include "fwymap/publish/publish.h"
#include "platform/host/files.h"
#include "platform/pc/screen.h"
#include "shared/about.h"

namespace {

// Goes to standard output for --help and to standard error after a usage error, and is also handed
// to AnswerAboutRequest.
constexpr const char* kUsage =
    "usage: fwymap-history [--station DIR] import-pems FILE...\n"
    "       fwymap-history [--station DIR] export [--day YYYY-MM-DD] [--route R --dir D]\n"
    "       fwymap-history [--station DIR] plot --route R --dir D [--day YYYY-MM-DD] [--marks classic|shapes] "
    "OUT.png|OUT.svg\n"
    "       fwymap-history [--station DIR] usual --route R --dir D --at HH:MM [--day YYYY-MM-DD]\n";

// What the command line said. An empty string, a route of 0 or a direction of 0 means the option
// was not given, and the commands test for exactly that. The first bare word becomes the command;
// rest holds the later ones, which are input files for import-pems and the output picture for
// plot.
struct Arguments {
  std::string command;
  std::string station, day, at, marks;
  int route = 0;
  char direction = 0;
  std::vector<std::string> rest;
};

// Exit status 2 marks a wrong command line; Fail's 1 marks a run that went wrong. Both return the
// status so that callers can write return Usage(...) and still reach CloseHistory in main.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "fwymap-history: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

int Fail(const std::string& problem) {
  std::fprintf(stderr, "fwymap-history: %s\n", problem.c_str());
  return 1;
}

// "" or what is wrong with the arguments.
std::string ReadArguments(int argc, char** argv, Arguments& arguments) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // Takes the word after the option and moves i past it, so the loop never reads a value as a
    // word of its own. False means the line ended at the option.
    auto value = [&](std::string& into) -> bool {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string text;
    if (word == "--station") {
      if (!value(arguments.station)) return "--station wants a directory";
    } else if (word == "--day") {
      // ReadDayText is called only for its verdict: the three numbers are dropped and the day is
      // kept as text.
      int y = 0, m = 0, d = 0;
      if (!value(arguments.day) || !history::ReadDayText(arguments.day, y, m, d))
        return "--day wants a day of the calendar, YYYY-MM-DD";
    } else if (word == "--at") {
      if (!value(arguments.at)) return "--at wants a time of day, HH:MM";
    } else if (word == "--marks") {
      if (!value(arguments.marks) || (arguments.marks != "classic" && arguments.marks != "shapes"))
        return "--marks wants classic or shapes";
    } else if (word == "--route") {
      char* end = nullptr;
      if (!value(text)) return "--route wants a route number, as Sensor.loc names it (405)";
      const long route = std::strtol(text.c_str(), &end, 10);
      // Text after the digits stops the parse early, so "405x" is refused by *end. An empty value
      // parses as 0 and falls to the range test, which also keeps 0 free to mean no route.
      if (*end != 0 || route < 1 || route > 999) return "--route wants a route number, as Sensor.loc names it (405)";
      arguments.route = static_cast<int>(route);
    } else if (word == "--dir") {
      // The length test has to come before strchr, which would also find the terminating null of
      // an empty value.
      if (!value(text) || text.size() != 1 || std::strchr("NSEWnsew", text[0]) == nullptr)
        return "--dir wants a direction letter: N, S, E or W";
      // Stored as a capital, the form Place.Direction uses, so "--dir n" selects the same
      // detectors as "--dir N".
      arguments.direction = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    } else if (word == "--help" || word == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (word.rfind("--", 0) == 0) {
      return "unknown option " + word;
    } else if (arguments.command.empty()) {
      // Options and bare words may be mixed in any order; only the order among the bare words
      // counts.
      arguments.command = word;
    } else {
      arguments.rest.push_back(word);
    }
  }
  if (arguments.command.empty()) return "no command";
  return "";
}

// The region's detector lines, with their places and positions.
std::string ReadPlaces(std::vector<history::Place>& places) {
  // Sensor.utm must read, but the places file may be absent: then no locations are passed on. A
  // places file that exists and does not read is an error, so its loss does not go unnoticed.
  std::string message;
  std::optional<std::string> sensors = freeway::ReadStationFile("Sensor.utm", freeway::kDetectorFileBytes, message);
  if (!sensors) return message;
  std::optional<std::string> locations;
  if (platform::StampOf(freeway::kPlacesName).exists) {
    locations = freeway::ReadStationFile(freeway::kPlacesName, 2 << 20, message);
    if (!locations) return message;
  }
  const std::vector<freeway::DetectorPlace> found = freeway::DetectorPlacesOf(
      *sensors, locations ? std::optional<std::string_view>(*locations) : std::nullopt);
  // The map is needed only while the places are built. A Place holds plain values and its own
  // strings, so the result outlives it.
  auto map = std::make_unique<freeway::MapState>();
  message = freeway::ReadDetectorTable(*map);
  if (!message.empty()) return message;
  places = publish::HistoryPlacesOf(found, *map);
  return "";
}

// A history to read: there must be one.
std::string OpenToRead(history::HistoryState& state, int days) {
  // Tested before opening, so that a reading command in the wrong directory gets a message saying
  // how a history comes about. ImportPems opens the history without this test.
  if (!platform::StampOf(history::kHistoryName).exists)
    return std::string("no history here: ") + history::kHistoryName + " is missing (history_days in FWYMAP.CFG, or import-pems)";
  std::string note;
  std::string problem = history::OpenHistory(state, days, note);
  // A note does not stop the run. It goes to standard error because export writes its CSV to
  // standard output.
  if (!note.empty()) std::fprintf(stderr, "fwymap-history: %s\n", note.c_str());
  return problem;
}

// The day that plot and usual take when --day is not given. It relies on ReadDays listing the
// oldest day first, and leaves day unchanged on failure.
std::string NewestDay(history::HistoryState& state, std::string& day) {
  std::vector<std::string> days;
  std::string problem = history::ReadDays(state, days);
  if (problem.empty() && days.empty()) problem = "the history holds no fetch";
  if (problem.empty()) day = days.back();
  return problem;
}

// Brings in each file by itself. A file that fails sets the status to 1 and the loop goes on; a
// later success does not reset it. With three files and the second unreadable, the first and third
// are still added and the exit status is 1.
int ImportPems(const Arguments& arguments, history::HistoryState& state, const std::vector<history::Place>& places,
               int days) {
  if (arguments.rest.empty()) return Usage("import-pems wants one file or more");
  std::string note;
  if (std::string problem = history::OpenHistory(state, days, note); !problem.empty()) return Fail(problem);
  if (!note.empty()) std::fprintf(stderr, "fwymap-history: %s\n", note.c_str());
  int status = 0;
  for (const std::string& path : arguments.rest) {
    // Declared inside the loop so that each file starts with no fetches and with counts of zero.
    std::vector<history::Fetch> fetches;
    history::ImportCount count;
    // Here a value is the problem and an empty optional is success. A file is read through before
    // AddFetches sees any of it, so one that fails here adds nothing.
    if (auto problem = history::ReadPemsFetches(path, places, fetches, count)) {
      status = Fail(*problem + ": nothing of it kept");
      continue;
    }
    if (std::string problem = history::AddFetches(state, fetches); !problem.empty()) {
      status = Fail(path + ": " + problem);
      continue;
    }
    std::printf("%s: %zu lines, %zu intervals kept, %zu lines of the region's stations", path.c_str(), count.Lines,
                fetches.size(), count.Matched);
    if (count.OtherLanes > 0) std::printf("; other lane types passed over: %zu", count.OtherLanes);
    if (count.Malformed > 0) std::printf("; malformed lines skipped: %zu", count.Malformed);
    std::printf("\n");
  }
  return status;
}

int Export(const Arguments& arguments, history::HistoryState& state, const std::vector<history::Place>& places) {
  // Either both are given or neither; one alone would select nothing meaningful.
  if ((arguments.route == 0) != (arguments.direction == 0)) return Usage("--route and --dir go together");
  std::vector<const history::Place*> chosen;
  if (arguments.route != 0) {
    chosen = history::PlacesOf(places, arguments.route, arguments.direction);
    // PlacesOf returns the order of travel; the rows of a fetch are written by detector line
    // number instead.
    std::sort(chosen.begin(), chosen.end(), [](auto* a, auto* b) { return a->Line < b->Line; });
  } else {
    // The pointers refer into places, which must stay unchanged while chosen is in use.
    for (const history::Place& place : places) chosen.push_back(&place);
  }
  std::fputs(history::kCsvHeader, stdout);
  // Rows are written fetch by fetch, so the whole history is never held as text. An empty day asks
  // for every fetch. A problem partway leaves the header and earlier rows already written, and
  // only the exit status and message tell of it.
  std::string problem = history::ForEachFetch(state, arguments.day, [&](const history::KeptFetch& fetch) {
    const std::string rows = history::CsvRows(fetch, chosen);
    std::fwrite(rows.data(), 1, rows.size(), stdout);
  });
  if (!problem.empty()) return Fail(problem);
  // Flushing here rather than at exit lets a failure of this last write be reported.
  return std::fflush(stdout) == 0 ? 0 : Fail(std::string("standard output: ") + std::strerror(errno));
}

// Weekdays run from 1 for Sunday to 7 for Saturday; a number outside that gives an empty name
// instead of reading past the table.
const char* DayName(int weekday) {
  static constexpr const char* kNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return weekday >= 1 && weekday <= 7 ? kNames[weekday - 1] : "";
}

int Plot(const Arguments& arguments, history::HistoryState& state, const std::vector<history::Place>& places,
         freeway::MarkStyle marks) {
  if (arguments.route == 0 || arguments.direction == 0) return Usage("plot wants --route and --dir");
  if (arguments.rest.size() != 1) return Usage("plot wants one picture to write, OUT.png or OUT.svg");
  const std::string& out = arguments.rest[0];
  // The length must exceed 4, so a bare ".svg" with no name before it is refused. The comparison
  // is case-sensitive.
  const bool svg = out.size() > 4 && out.substr(out.size() - 4) == ".svg";
  if (!svg && !(out.size() > 4 && out.substr(out.size() - 4) == ".png")) return Usage("plot writes OUT.png or OUT.svg");
  std::string day = arguments.day;
  if (day.empty())
    if (std::string problem = NewestDay(state, day); !problem.empty()) return Fail(problem);
  std::vector<history::KeptFetch> fetches;
  if (std::string problem = history::ReadDay(state, day, fetches); !problem.empty()) return Fail(problem);
  const std::vector<const history::Place*> route = history::PlacesOf(places, arguments.route, arguments.direction);
  if (route.empty()) return Fail("no detector of " + freeway::RoadName(arguments.route, arguments.direction) + " here");
  history::PictureStyle style;
  // Each class gets the palette colour it has under the chosen marks, converted to RGB as the
  // 640x480 VGA mode shows it.
  for (int c = 0; c < 4; ++c)
    style.Colours[static_cast<size_t>(c)] =
        platform::PaletteRgb(platform::VideoMode::kVga640x480, freeway::ClassColour(marks, c));
  // The number of fetches is in the title so that a thinly covered day can be told from a full
  // one.
  style.Title = freeway::RoadName(arguments.route, arguments.direction) + ", " + DayName(history::WeekdayOfDay(day)) +
                " " + day + " (" + std::to_string(fetches.size()) + " fetches)";
  const history::Picture picture = history::DayPicture(fetches, route, places, style);
  std::string bytes;
  if (svg) {
    bytes = history::PictureSvg(picture);
  } else if (std::string problem = history::PicturePng(picture, bytes); !problem.empty()) {
    return Fail(out + ": " + problem);
  }
  // Opening with "wb" empties an existing file, so it waits until the picture is complete in
  // memory; a failed PNG leaves the old file as it was.
  std::FILE* file = std::fopen(out.c_str(), "wb");
  if (file == nullptr) return Fail(out + ": " + std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first in the test so that the file is closed even after a short write. Buffered
  // bytes may fail only at this point, so its result counts too.
  if (std::fclose(file) != 0 || !written) return Fail(out + ": " + std::strerror(errno));
  return 0;
}

int UsualClass(const Arguments& arguments, history::HistoryState& state, const std::vector<history::Place>& places) {
  if (arguments.route == 0 || arguments.direction == 0) return Usage("usual wants --route and --dir");
  const std::string& at = arguments.at;
  // ReadArguments stores --at unchecked; its shape is tested here. Two digits on each side of the
  // colon mean stoi cannot throw, and any other shape, such as "7:30" or no --at, becomes -1 and
  // fails the range test.
  const bool clock = at.size() == 5 && at[2] == ':' && std::isdigit(at[0]) && std::isdigit(at[1]) &&
                     std::isdigit(at[3]) && std::isdigit(at[4]);
  const int hour = clock ? std::stoi(at.substr(0, 2)) : -1, minute = clock ? std::stoi(at.substr(3)) : -1;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return Usage("usual wants --at HH:MM");
  std::string day = arguments.day;
  if (day.empty())
    if (std::string problem = NewestDay(state, day); !problem.empty()) return Fail(problem);
  const std::vector<const history::Place*> route = history::PlacesOf(places, arguments.route, arguments.direction);
  if (route.empty()) return Fail("no detector of " + freeway::RoadName(arguments.route, arguments.direction) + " here");
  std::vector<history::Usual> usual;
  int days_found = 0;
  // The time goes in as seconds from midnight: 07:30 is 7 * 3600 + 30 * 60 = 27000.
  if (std::string problem = history::UsualAt(state, route, day, hour * 3600 + minute * 60, usual, days_found);
      !problem.empty())
    return Fail(problem);
  // Too few days is an answer, not a failure, so it goes to standard output with status 0.
  if (days_found < history::kUsualLeastDays) {
    std::printf("not enough history\n");
    return 0;
  }
  const bool weekend = history::WeekdayOfDay(day) == 1 || history::WeekdayOfDay(day) == 7;
  std::printf("# %s at %s: %s %s against the usual %s of the eight weeks before (%d days)\n",
              freeway::RoadName(arguments.route, arguments.direction).c_str(), at.c_str(),
              DayName(history::WeekdayOfDay(day)), day.c_str(), weekend ? "weekend day" : "weekday", days_found);
  std::printf("line,station,postmile,location,class,usual,days\n");
  // usual[k] belongs to route[k], so both are walked by one index, in the order of travel.
  for (size_t k = 0; k < route.size(); ++k) {
    const history::Place& place = *route[k];
    std::string location = place.Location;
    // A location with a comma is quoted to stay one CSV field.
    if (location.find_first_of(",\"") != std::string::npos) location = "\"" + location + "\"";
    // A class of '-' is written as an empty field. The temporary strings behind c_str() live until
    // the printf call has returned.
    std::printf("%d,%s,%.3f,%s,%s,%s,%d\n", place.Line, place.Station.c_str(), place.Postmile, location.c_str(),
                usual[k].Today == '-' ? "" : std::string(1, usual[k].Today).c_str(),
                usual[k].Class == '-' ? "" : std::string(1, usual[k].Class).c_str(), usual[k].Days);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (shared::AnswerAboutRequest(argc, argv, "fwymap-history", kUsage)) return 0;
  Arguments arguments;
  if (std::string problem = ReadArguments(argc, argv, arguments); !problem.empty()) return Usage(problem);
  // This must come before the settings, places and history are read, since they are opened by bare
  // name. Relative FILE and OUT names on the command line are then taken from the station
  // directory as well.
  if (!arguments.station.empty())
    if (const int error = platform::ChangeDirectory(arguments.station); error != 0)
      return Fail("--station " + arguments.station + ": " + std::strerror(error));
  const std::string& command = arguments.command;
  // Checked before any file is read, and it lets the last branch below stand for "usual" without a
  // test.
  if (command != "import-pems" && command != "export" && command != "plot" && command != "usual")
    return Usage("unknown command " + command);
  freeway::StationOptions options;
  if (std::string problem = freeway::ReadStationOptions(options); !problem.empty()) return Fail(problem);
  std::vector<history::Place> places;
  if (std::string problem = ReadPlaces(places); !problem.empty()) return Fail(problem);
  history::HistoryState state;
  int status = 0;
  if (command == "import-pems") {
    status = ImportPems(arguments, state, places, options.HistoryDays);
  } else if (std::string problem = OpenToRead(state, options.HistoryDays); !problem.empty()) {
    status = Fail(problem);
  } else if (command == "export") {
    status = Export(arguments, state, places);
  } else if (command == "plot") {
    // --marks overrides the station's own setting for this one picture.
    freeway::MarkStyle marks = options.Marks;
    if (!arguments.marks.empty()) marks = arguments.marks == "shapes" ? freeway::MarkStyle::kShapes : freeway::MarkStyle::kClassic;
    status = Plot(arguments, state, places, marks);
  } else {
    status = UsualClass(arguments, state, places);
  }
  // Once state exists there is no early return, so failed commands pass through here too.
  history::CloseHistory(state);
  return status;
}
