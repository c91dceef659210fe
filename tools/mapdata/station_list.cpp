/*
 * Reads tab-separated station metadata into ListedStation records and forms short codes from
 * station numbers. The header line fixes where each column is, so column order and extra columns
 * do not matter. Every later line is split, checked field by field and appended to the caller's
 * list. The first bad line stops the reading, and stations from the lines before it remain in that
 * list.
 */
#include "tools/mapdata/station_list.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>

namespace mapdata {

namespace {

// The whole field must be used up, so "12a" or a leading blank fails. from_chars accepts "inf" and
// "nan", hence the finite test.
bool Number(std::string_view text, double& value) {
  // The metadata writes ".68" for 0.68, which from_chars takes as it is.
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && problem == std::errc{} && end == text.data() + text.size() && std::isfinite(value);
}

bool Whole(std::string_view text, long& value) {
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && problem == std::errc{} && end == text.data() + text.size();
}

// Empty fields are kept so that positions match the header: "a", tab, tab, "b" gives three fields.
// The results are views into the line, valid only while its text lives.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// Printable ASCII, runs of blanks as one, no blanks at the ends.
std::string PlainName(std::string_view text) {
  std::string name;
  for (char c : text) {
    const bool printable = c > ' ' && c < 127;
    if (printable) {
      name += c;
    } else if (!name.empty() && name.back() != ' ') {
      // Added only after a visible character, so a name never starts with a blank or holds two in
      // a row.
      name += ' ';
    }
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

}  // namespace

bool ParseStationMetadata(const std::string& text, std::vector<ListedStation>& stations, std::string& error) {
  static const char* const kNeeded[] = {"ID", "Fwy", "Dir", "Abs_PM", "Latitude", "Longitude", "Type", "Lanes", "Name"};
  std::map<std::string, size_t> column;
  std::string_view rest = text;
  int line_number = 0;
  size_t added = 0;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    // Without a line end `end` is npos and substr takes all that is left, so an unfinished last
    // line is read too.
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++line_number;
    std::vector<std::string_view> fields = Fields(line);
    if (line_number == 1) {
      // emplace keeps the first column when a header name occurs twice.
      for (size_t i = 0; i < fields.size(); ++i) column.emplace(std::string(fields[i]), i);
      for (const char* name : kNeeded) {
        if (!column.count(name)) {
          error = std::string("line 1: the header has no column ") + name;
          return false;
        }
      }
      continue;
    }
    // Skipped after being counted, so messages still give the true line number.
    if (line.empty()) continue;
    auto field = [&](const char* name) {
      size_t i = column[name];
      // A row shorter than the header reads as empty fields: an error for the required ones, while
      // lanes, position, type and name may be empty.
      return i < fields.size() ? fields[i] : std::string_view{};
    };
    auto bad = [&](const char* what) {
      error = "line " + std::to_string(line_number) + ": " + what;
      return false;
    };
    ListedStation station;
    long id = 0, route = 0, lanes = 0;
    if (!Whole(field("ID"), id) || id < 1) return bad("expected a station number");
    if (!Whole(field("Fwy"), route) || route < 1 || route > 999) return bad("expected a route number");
    std::string_view direction = field("Dir");
    if (direction.size() != 1 || std::string_view("NSEW").find(direction[0]) == std::string_view::npos)
      return bad("expected a direction N, S, E or W");
    if (!Number(field("Abs_PM"), station.abs_pm)) return bad("expected an absolute postmile");
    if (!field("Lanes").empty() && (!Whole(field("Lanes"), lanes) || lanes < 0 || lanes > 99))
      return bad("expected a number of lanes");
    std::string_view lat = field("Latitude"), lon = field("Longitude");
    // Both empty means a station without a position; only one of them given is an error.
    if (!lat.empty() || !lon.empty()) {
      if (!Number(lat, station.where.lat) || !Number(lon, station.where.lon) || std::fabs(station.where.lat) > 90 ||
          std::fabs(station.where.lon) > 180)
        return bad("expected a latitude and longitude");
      station.has_position = true;
    }
    station.id = id;
    station.route = static_cast<int>(route);
    station.direction = direction[0];
    station.lanes = static_cast<int>(lanes);
    station.type = PlainName(field("Type"));
    station.name = PlainName(field("Name"));
    stations.push_back(station);
    ++added;
  }
  if (line_number == 0) {
    error = "line 1: expected the header";
    return false;
  }
  // Counts this text's stations alone, because the list may already hold those of earlier texts.
  if (added == 0) {
    error = "no stations";
    return false;
  }
  return true;
}

// The last five digits are the number within the district, the digits before them the district:
// 801232 splits into 8 and 1232 and gives "8X01232". Districts outside 1 to 15 give an empty
// string.
std::string StationCode(long id) {
  long district = id / 100000, number = id % 100000;
  if (district < 1 || district > 15) return "";
  char text[8];
  std::snprintf(text, sizeof text, "%lX%05ld", district, number);
  return text;
}

}  // namespace mapdata
