// The detector system's station 5-minute files (comma-separated text, gzip
// or not), as its users download them: the reader of a line, the reader of a
// whole file, and the classing of a station's average speed into the status
// characters of the data message. The simulator's data centre and the
// history's import both read the files here, so they agree on every class.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pems {

// The legend's bounds: above 35 MPH free flow, 20 to 35, below 20.
constexpr double kFreeAboveMph = 35.0;
constexpr double kSlowBelowMph = 20.0;

// One line an interval of a station: timestamp MM/DD/YYYY HH24:MI:SS (the
// district's local time as written), station, district, freeway, direction
// (N, S, E, W), lane type (ML: mainline), station length, samples, %
// observed, total flow, average occupancy, average speed in MPH (empty when
// unknown), then five columns for each lane.
struct Record {
  int year = 0, month = 0, day = 0;
  int second_of_day = 0;
  long station = 0;
  long district = 0;
  long freeway = 0;
  char direction = 0;
  bool mainline = false;
  std::optional<double> observed_percent;  // 0 to 100; none when empty
  std::optional<double> speed_mph;         // none when empty
};

enum class LineKind { kBlank, kMalformed, kRecord };

// A line without its LF (a CR before it is dropped). A NUL byte anywhere,
// a field that is not of the layout, a share outside 0 to 100 or a negative
// speed make it malformed.
LineKind ParseLine(std::string_view line, Record& record);

// '0' faster than 35 MPH, '1' 20 to 35, '2' slower than 20.
char SpeedClass(double speed_mph);
// The class the data centre sends for a record: its speed's, or '-' (no
// data) where the speed is unknown or nothing of it was observed.
char ObservedClass(const Record& record);

// Reads FILE (gzip, or plain text as it stands) line by line: `each` gets
// every line without its LF, and `too_long` set (the text empty) for a line
// past 64 KB. A file that unpacks to more than 4 GB (a district's day is a
// few hundred MB) is refused before it costs minutes. An error message when
// the file cannot be read to its end; `lines` counts the lines handed on.
using LineHandler = std::function<void(std::string_view line, bool too_long)>;
std::optional<std::string> ReadLines(const std::string& path, const LineHandler& each, std::size_t& lines);

}  // namespace pems
