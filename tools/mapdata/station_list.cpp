#include "tools/mapdata/station_list.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace mapdata {

namespace {

bool Number(std::string_view text, double& value) {
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  return problem == std::errc{} && end == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

bool ParseStationList(const std::string& text, std::vector<ListedStation>& stations, std::string& error) {
  stations.clear();
  std::string_view rest = text;
  int line_number = 0;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++line_number;
    if (line_number == 1) {
      if (line != "ID,Lat,Lng") {
        error = "line 1: expected the header ID,Lat,Lng";
        return false;
      }
      continue;
    }
    if (line.empty()) continue;
    size_t first = line.find(','), second = line.find(',', first + 1);
    ListedStation station;
    double id = 0;
    if (first == std::string_view::npos || second == std::string_view::npos ||
        !Number(line.substr(0, first), id) || id != std::floor(id) || id < 1 ||
        !Number(line.substr(first + 1, second - first - 1), station.where.lat) ||
        !Number(line.substr(second + 1), station.where.lon) || std::fabs(station.where.lat) > 90 ||
        std::fabs(station.where.lon) > 180) {
      error = "line " + std::to_string(line_number) + ": expected a station number, latitude and longitude";
      return false;
    }
    station.id = static_cast<long>(id);
    stations.push_back(station);
  }
  if (stations.empty()) {
    error = "no stations";
    return false;
  }
  return true;
}

std::string StationCode(long id) {
  long district = id / 100000, number = id % 100000;
  if (district < 1 || district > 15) return "";
  char text[8];
  std::snprintf(text, sizeof text, "%lX%05ld", district, number);
  return text;
}

}  // namespace mapdata
