/*
 * Turns the text of a points file into RoutePoint records and gives such a record its spoken name.
 * RoutePointsOf hands each line up to "END" to TakeLine, which splits it at the tabs and checks
 * the fields with Whole and Postmile. A line that fails a check is dropped without a message and
 * the reading goes on.
 */
#include "fwymap/region/route_points.h"

#include <charconv>

#include "fwymap/region/place_names.h"
#include "shared/lines.h"

namespace freeway {

namespace {

// Empty fields count too, so seven tabs always make eight fields. The views point into the text of
// `line` and must not outlive it.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

template <typename Number>
bool Whole(std::string_view text, Number& value) {
  // Nine characters at most keep the number within 32 bits. A minus sign gets through from_chars,
  // so callers that need a positive number test for it themselves.
  if (text.empty() || text.size() > 9) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Digits, a point, three digits, as mapdata writes a postmile.
bool Postmile(std::string_view text, double& miles) {
  // In "12.345" the point is at 2 and the size is 6; the difference of 4 means three digits
  // follow. The result is 12 + 345 / 1000.
  const size_t point = text.find('.');
  long whole = 0, thousandths = 0;
  if (point == std::string_view::npos || text.size() - point != 4 || text[point + 1] == '-' ||
      !Whole(text.substr(0, point), whole) || !Whole(text.substr(point + 1), thousandths) || whole < 0)
    return false;
  miles = static_cast<double>(whole) + static_cast<double>(thousandths) / 1000;
  return true;
}

bool TakeLine(std::string_view line, RoutePoint& point) {
  const std::vector<std::string_view> f = Fields(line);
  // The field count is tested first, since the tests after it index up to f[7].
  if (f.size() != 8 || f[1].size() != 1 || std::string_view("NSEW").find(f[1][0]) == std::string_view::npos ||
      (f[3] != "J" && f[3] != "E") || !Whole(f[0], point.Route) || point.Route <= 0 ||
      !Postmile(f[2], point.Postmile) || !Whole(f[5], point.Easting) || !Whole(f[6], point.Northing) ||
      f[7].empty() || f[7].size() > 10)
    return false;
  point.Direction = f[1][0];
  point.End = f[3] == "E";
  std::string_view others = f[4];
  // "10 101" gives 10, then 101. Two blanks together leave an empty piece, which Whole refuses,
  // and the line with it.
  while (!others.empty()) {
    const size_t blank = others.find(' ');
    int route = 0;
    if (!Whole(others.substr(0, blank), route) || route <= 0) return false;
    point.Others.push_back(route);
    others = blank == std::string_view::npos ? std::string_view() : others.substr(blank + 1);
  }
  // An interchange meets a route; an end meets none.
  if (point.End != point.Others.empty()) return false;
  point.Detector = std::string(f[7]);
  return true;
}

}  // namespace

std::vector<RoutePoint> RoutePointsOf(std::string_view points_file) {
  std::vector<RoutePoint> points;
  shared::LineReader lines(points_file, shared::LineRule::kEdited);
  while (std::optional<std::string_view> line = lines.Next()) {
    if (*line == "END") break;
    // A new point for each line, because TakeLine may have filled part of it before refusing.
    RoutePoint point;
    if (TakeLine(*line, point)) points.push_back(std::move(point));
  }
  return points;
}

std::string RoutePointName(const RoutePoint& point, const std::string& end_name) {
  if (point.End) return end_name;
  std::string name;
  for (int route : point.Others) name += (name.empty() ? "" : " / ") + RouteLabel(route);
  return name;
}

}  // namespace freeway
