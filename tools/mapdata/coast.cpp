/*
 * Gets the shorelines around a region from GMT and makes them into polylines in whole UTM metres,
 * thinned to a limit of pieces. Text from DumpShorelines goes through ParseShorelineText to pieces
 * in degrees, which JoinPieces can link up before MakeCoastLine projects, clips, rounds and thins
 * them. The functions share no state; each works on what it is handed. Joining first pays, because
 * Simplify keeps the two ends of a line whatever the tolerance.
 */
#include "tools/mapdata/coast.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace mapdata {

std::vector<std::vector<LatLon>> ParseShorelineText(const std::string& text) {
  std::vector<std::vector<LatLon>> pieces;
  std::istringstream in(text);
  std::string line;
  bool open = false;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line[0] == '>') {
      open = false;
      continue;
    }
    std::istringstream fields(line);
    LatLon p;
    // A line without two leading numbers, such as a GMT message mixed in by 2>&1, is skipped and
    // does not end the piece.
    if (!(fields >> p.lon >> p.lat)) continue;
    // A piece starts with its first point, not with its '>' line, so headers without points leave
    // no empty piece.
    if (!open) {
      pieces.emplace_back();
      open = true;
    }
    pieces.back().push_back(p);
  }
  return pieces;
}

std::string DumpShorelines(double west, double east, double south, double north) {
  char region[160];
  std::snprintf(region, sizeof region, "-R%.4f/%.4f/%.4f/%.4f", west, east, south, north);
  // GMT keeps a history file in its temporary folder, else in the current
  // directory: give it a folder of its own and remove it afterwards.
  char scratch[] = "/tmp/mapdata-gmt-XXXXXX";
  if (mkdtemp(scratch) == nullptr) throw std::runtime_error("cannot make a temporary folder for gmt");
  // Only numbers of this tool and the folder mkdtemp made go into the command.
  std::string command = std::string("GMT_TMPDIR=") + scratch + " gmt coast " + region +
                        " -Df -W -M --GMT_HISTORY=false --FORMAT_FLOAT_OUT=%.7f 2>&1";
  std::string text;
  // Stays -1 when popen fails, so that case reaches the throw below, after the folder is removed.
  int status = -1;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    status = pclose(pipe);
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  if (status != 0 || text.find("ERROR") != std::string::npos) {
    throw std::runtime_error("gmt coast failed (packages gmt and gmt-gshhg-full needed): " +
                             text.substr(0, 400));
  }
  return text;
}

std::vector<std::vector<LatLon>> JoinPieces(std::vector<std::vector<LatLon>> pieces) {
  auto same = [](LatLon a, LatLon b) { return a.lat == b.lat && a.lon == b.lon; };
  bool joined = true;
  while (joined) {
    joined = false;
    for (size_t i = 0; i < pieces.size() && !joined; ++i) {
      for (size_t j = 0; j < pieces.size() && !joined; ++j) {
        if (i == j || pieces[i].empty() || pieces[j].empty()) continue;
        if (same(pieces[i].back(), pieces[j].front())) {
          // The shared point is already the end of piece i, so piece j goes in without its first:
          // A-B-C and C-D give A-B-C-D. Erasing j shifts the indices, hence the restart of both
          // loops; each join removes a piece, so the search ends.
          pieces[i].insert(pieces[i].end(), pieces[j].begin() + 1, pieces[j].end());
          pieces.erase(pieces.begin() + static_cast<long>(j));
          joined = true;
        }
      }
    }
  }
  return pieces;
}

size_t CoastLine::PieceCount() const {
  size_t count = 0;
  // A line of n points has n - 1 pieces. The subtraction is unsigned and would wrap on an empty
  // line; Thin lets through only lines of two points or more.
  for (const Polyline& line : lines) count += line.size() - 1;
  return count;
}

namespace {

// Whole metres, without pieces that rounding made empty.
Polyline RoundLine(const Polyline& line) {
  Polyline out;
  for (Point p : line) {
    Point r{static_cast<double>(RoundMetres(p.x)), static_cast<double>(RoundMetres(p.y))};
    if (out.empty() || r.x != out.back().x || r.y != out.back().y) out.push_back(r);
  }
  return out;
}

std::vector<Polyline> Thin(const std::vector<Polyline>& lines, double tolerance) {
  std::vector<Polyline> out;
  for (const Polyline& line : lines) {
    Polyline thin = RoundLine(Simplify(line, tolerance));
    if (thin.size() >= 2) out.push_back(thin);
  }
  return out;
}

size_t CountPieces(const std::vector<Polyline>& lines) {
  size_t count = 0;
  for (const Polyline& line : lines) count += line.size() - 1;
  return count;
}

}  // namespace

CoastLine MakeCoastLine(const std::vector<std::vector<LatLon>>& shorelines,
                        const Projection& projection, const Extent& extent, size_t max_pieces) {
  std::vector<Polyline> clipped;
  for (const auto& shore : shorelines) {
    Polyline line;
    for (LatLon p : shore) line.push_back(projection.ToUtm(p));
    for (Polyline& part : ClipToExtent(line, extent)) clipped.push_back(part);
  }
  CoastLine coast;
  coast.lines = Thin(clipped, 0);
  if (CountPieces(coast.lines) <= max_pieces) return coast;
  // The piece count falls as the tolerance grows; halve the interval on it.
  double low = 0, high = 5000;
  for (int step = 0; step < 50; ++step) {
    double middle = (low + high) / 2;
    if (CountPieces(Thin(clipped, middle)) <= max_pieces) {
      high = middle;
    } else {
      low = middle;
    }
  }
  // low is a tolerance known to leave too many pieces, from 0 upward, so the answer is taken from
  // high.
  coast.tolerance_m = high;
  coast.lines = Thin(clipped, high);
  return coast;
}

}  // namespace mapdata
