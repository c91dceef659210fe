/*
 * Turns road features of a geodata file into one centre line per freeway and puts these lines into
 * the courses that the stations had drawn. ReadRoads tags each line with a route number and
 * projects it to metres, and ApplyRoads groups the lines by route, has RoadCentreLines merge the
 * carriageways, clips the result and keeps those stretches of the old line that the roads do not
 * reach. LeaveOutStrayPieces then works on whatever lines the courses hold, and RoadsAgainstLines
 * measures how far the roads lie from them. Nearly all the distance tests go through NearestOn,
 * and the limits come from RoadSettings, in the same metres as the points. Without GDAL only the
 * reading falls away; the geometry is built either way.
 */
#include "tools/mapdata/roads.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>

#ifdef MAPDATA_HAVE_GDAL
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#endif

namespace mapdata {

// A name that is nothing but a number is tried first, then the first road word followed by a
// number. Leading zeros are dropped, so "005" gives 5, while "000" gives 0 and so counts as no
// route. The road word must not follow a letter or digit, which keeps the US in "BUS 12" from
// matching, and a fourth digit spoils the match instead of being cut off.
int RouteNumber(std::string_view name) {
  std::string upper;
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Static, so that the two patterns are compiled once and not for each feature read.
  static const std::regex bare(R"(^\s*0*([0-9]{1,3})\s*$)");
  static const std::regex named(
      R"((^|[^A-Z0-9])(INTERSTATE|US HIGHWAY|US HWY|US ROUTE|STATE ROUTE|STATE RTE|STATE HIGHWAY|STATE HWY|CALIFORNIA|ROUTE|RTE|SR|CA|US|I)[ .-]*0*([0-9]{1,3})($|[^0-9]))");
  std::smatch m;
  if (std::regex_match(upper, m, bare)) return std::stoi(m[1].str());
  if (std::regex_search(upper, m, named)) return std::stoi(m[3].str());
  return 0;
}

#ifdef MAPDATA_HAVE_GDAL

bool CanReadRoads() { return true; }

namespace {

// Only `text` is lowered before comparing, so `end` must be given in lower case.
bool EndsWith(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i]) return false;
  return true;
}

// Appends to `roads` one RoadLine for each simple line in the geometry, calling itself for the
// members of multi-lines and collections; points, areas and other types add nothing.
void AddLines(OGRGeometryH geometry, OGRCoordinateTransformationH transform, int route, std::vector<RoadLine>& roads) {
  // Flattening drops the height and measure variants of the type, so a line with heights is still
  // taken as a line.
  const OGRwkbGeometryType type = wkbFlatten(OGR_G_GetGeometryType(geometry));
  if (type == wkbLineString) {
    RoadLine road{route, {}};
    for (int i = 0; i < OGR_G_GetPointCount(geometry); ++i) {
      double x = OGR_G_GetX(geometry, i), y = OGR_G_GetY(geometry, i), z = 0;
      // A point that cannot be projected is skipped and its neighbours are linked directly; the
      // rest of the line is kept.
      if (transform && !OCTTransform(transform, 1, &x, &y, &z)) continue;
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      // Repeated points are dropped because a leg of no length has no direction, and Join and
      // Reached take directions from the first and last legs.
      if (road.line.empty() || Distance(road.line.back(), {x, y}) > 0) road.line.push_back({x, y});
    }
    if (road.line.size() >= 2) roads.push_back(std::move(road));
  } else if (type == wkbMultiLineString || type == wkbGeometryCollection) {
    for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i)
      AddLines(OGR_G_GetGeometryRef(geometry, i), transform, route, roads);
  }
}

}  // namespace

// Appends to `roads` and never clears it, so several files can be read into one list. After a
// failure the lines of earlier layers may already be in it.
bool ReadRoads(const std::string& path, const std::string& field, std::vector<RoadLine>& roads,
               std::string& error) {
  GDALAllRegister();
  // A CSV file says which column holds the line only by its name.
  const char* const csv_options[] = {"GEOM_POSSIBLE_NAMES=WKT,wkt,geometry,the_geom,geom,shape", "KEEP_GEOM_COLUMNS=NO",
                                     nullptr};
  CPLErrorReset();
  GDALDatasetH data = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr,
                                 EndsWith(path, ".csv") ? csv_options : nullptr, nullptr);
  if (!data) {
    error = "cannot read " + path + " as geodata";
    if (CPLGetLastErrorMsg()[0]) error += std::string(": ") + CPLGetLastErrorMsg();
    return false;
  }
  OGRSpatialReferenceH utm = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(utm, 32611);
  // Keeps x as easting or longitude and y as northing or latitude. Without this GDAL 3 follows the
  // authority's axis order, which for EPSG 4326 puts latitude first, and the coordinates would be
  // swapped.
  OSRSetAxisMappingStrategy(utm, OAMS_TRADITIONAL_GIS_ORDER);
  OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(wgs84, 4326);
  OSRSetAxisMappingStrategy(wgs84, OAMS_TRADITIONAL_GIS_ORDER);
  static const char* const kUsualFields[] = {"route", "ref", "fullname", "rte", "route_name", "routename",
                                             "routes", "name", "label"};
  bool ok = true;
  // The count on entry, so that the check at the end sees only what this call added.
  const size_t before = roads.size();
  for (int l = 0; ok && l < GDALDatasetGetLayerCount(data); ++l) {
    OGRLayerH layer = GDALDatasetGetLayer(data, l);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    std::vector<int> fields;
    // A field asked for by name must be in every layer: the first layer without it ends the read.
    // The breaks in this loop come where no transformation is held, and the handles made before
    // the loop are released after it.
    if (!field.empty()) {
      int index = OGR_FD_GetFieldIndex(definition, field.c_str());
      if (index < 0) {
        error = std::string("layer ") + OGR_L_GetName(layer) + " of " + path + " has no field " + field;
        ok = false;
        break;
      }
      fields.push_back(index);
    } else {
      // The usual names are the outer loop, so their order in the list decides which column is
      // asked first, not the order of the columns in the file.
      for (const char* usual : kUsualFields)
        for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i) {
          std::string name = OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(definition, i));
          std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
          if (name == usual) fields.push_back(i);
        }
    }
    OGRSpatialReferenceH own = OGR_L_GetSpatialRef(layer);
    // A clone in either case, since the axis order is changed on it and it is destroyed below,
    // while the layer keeps its own reference system.
    OGRSpatialReferenceH from = own ? OSRClone(own) : OSRClone(wgs84);
    OSRSetAxisMappingStrategy(from, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH transform = OCTNewCoordinateTransformation(from, utm);
    OSRDestroySpatialReference(from);
    if (!transform) {
      error = std::string("cannot project layer ") + OGR_L_GetName(layer) + " of " + path;
      ok = false;
      break;
    }
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
      int route = 0;
      for (int index : fields) {
        if (!OGR_F_IsFieldSetAndNotNull(feature, index)) continue;
        route = RouteNumber(OGR_F_GetFieldAsString(feature, index));
        // The first field that yields a number wins; a field holding only a street name gives 0
        // and the next one is asked.
        if (route) break;
      }
      OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
      if (route && geometry) AddLines(geometry, transform, route, roads);
      // The geometry belongs to the feature, so the feature may go only after AddLines has copied
      // the points out.
      OGR_F_Destroy(feature);
    }
    OCTDestroyCoordinateTransformation(transform);
  }
  OSRDestroySpatialReference(utm);
  OSRDestroySpatialReference(wgs84);
  GDALClose(data);
  if (ok && roads.size() == before) {
    error = "no line of " + path + " names a route";
    ok = false;
  }
  return ok;
}

#else

bool CanReadRoads() { return false; }

bool ReadRoads(const std::string& path, const std::string&, std::vector<RoadLine>&, std::string& error) {
  error = "this mapdata was built without GDAL (libgdal-dev), so it cannot read " + path;
  return false;
}

#endif

namespace {

// Two points at the same place give a zero vector. Its dot product with anything is 0, so the
// direction tests in Join and RoadCentreLines turn it down without a special case.
Point Unit(Point from, Point to) {
  const double d = Distance(from, to);
  return d > 0 ? Point{(to.x - from.x) / d, (to.y - from.y) / d} : Point{0, 0};
}

double Dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }

// Lines meeting end to end, going on in the same way, become one.
std::vector<Polyline> Join(std::vector<Polyline> lines, double join_m) {
  // Each join removes one line, so the search ends. It starts over after every join because the
  // erase shifts the indexes and the reference `a`.
  bool joined = true;
  while (joined) {
    joined = false;
    for (size_t i = 0; i < lines.size() && !joined; ++i) {
      for (size_t j = 0; j < lines.size() && !joined; ++j) {
        if (i == j || lines[i].size() < 2 || lines[j].size() < 2) continue;
        Polyline& a = lines[i];
        // A copy, so that trying it reversed leaves the line in the list as it was.
        Polyline b = lines[j];
        for (int turn = 0; turn < 2 && !joined; ++turn) {
          if (turn == 1) std::reverse(b.begin(), b.end());
          if (Distance(a.back(), b.front()) > join_m) continue;
          const Point out = Unit(a[a.size() - 2], a.back()), in = Unit(b.front(), b[1]);
          // A cosine of 0.5 is 60 degrees: a sharper turn is taken as another road that happens to
          // end here.
          if (Dot(out, in) < 0.5) continue;
          // The first point of `b` is left out, being within `join_m` of the end of `a` and so the
          // same point.
          a.insert(a.end(), b.begin() + 1, b.end());
          lines.erase(lines.begin() + static_cast<long>(j));
          joined = true;
        }
      }
    }
  }
  return lines;
}

// Keeps every given point and adds evenly spaced ones between them, so that no leg is longer than
// `step_m`. A leg of 50 m with a step of 20 m makes ceil(2.5) = 3 pieces, so two points are added.
Polyline Densify(const Polyline& line, double step_m) {
  Polyline out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (i > 0) {
      const double leg = Distance(line[i - 1], line[i]);
      const int pieces = static_cast<int>(std::ceil(leg / step_m));
      for (int k = 1; k < pieces; ++k) {
        const double t = static_cast<double>(k) / pieces;
        out.push_back({line[i - 1].x + t * (line[i].x - line[i - 1].x), line[i - 1].y + t * (line[i].y - line[i - 1].y)});
      }
    }
    out.push_back(line[i]);
  }
  return out;
}

// The nearest point of a line to p, with the line's direction there.
struct Near {
  double distance = INFINITY;
  Point at;
  Point direction;
};

// Legs whose box lies farther than `within` are skipped to save time. That is only a coarse sieve:
// the distance returned can still exceed `within`, and it stays infinite when no leg was looked
// at, so callers must compare it themselves.
Near NearestOn(Point p, const Polyline& line, double within) {
  Near near;
  for (size_t i = 1; i < line.size(); ++i) {
    const Point a = line[i - 1], b = line[i];
    if (std::min(a.x, b.x) > p.x + within || std::max(a.x, b.x) < p.x - within ||
        std::min(a.y, b.y) > p.y + within || std::max(a.y, b.y) < p.y - within)
      continue;
    const double leg = Distance(a, b);
    if (leg == 0) continue;
    const Point unit{(b.x - a.x) / leg, (b.y - a.y) / leg};
    // Metres along the leg, held to its ends. From (0,0) to (100,0) with p at (130,40) the 130
    // becomes 100, the nearest point is (100,0) and the distance 50.
    const double t = std::clamp((p.x - a.x) * unit.x + (p.y - a.y) * unit.y, 0.0, leg);
    const Point at{a.x + t * unit.x, a.y + t * unit.y};
    const double d = Distance(p, at);
    if (d < near.distance) near = {d, at, unit};
  }
  return near;
}

// The runs of points not marked, each with the marked point beside it at
// either end (where there is one) to meet what stands there; `at_start` and
// `at_end` say whether the run reaches the first or the last point.
struct Run {
  Polyline part;
  bool at_start = false;
  bool at_end = false;
};
std::vector<Run> UnmarkedRuns(const Polyline& points, const std::vector<bool>& marked) {
  std::vector<Run> runs;
  for (size_t k = 0; k < points.size();) {
    if (marked[k]) {
      ++k;
      continue;
    }
    size_t end = k;
    while (end < points.size() && !marked[end]) ++end;
    // With six points and only number 2 marked, the runs are points 0 to 2, reaching the start,
    // and 2 to 5, reaching the end. Both hold point 2, so the parts touch what covers it.
    const size_t from = k > 0 ? k - 1 : k, to = end < points.size() ? end : end - 1;
    runs.push_back({Polyline(points.begin() + static_cast<long>(from), points.begin() + static_cast<long>(to) + 1),
                    k == 0, end == points.size()});
    k = end;
  }
  return runs;
}

}  // namespace

std::vector<Polyline> RoadCentreLines(const std::vector<Polyline>& lines, const RoadSettings& settings) {
  std::vector<Polyline> chains = Join(lines, settings.join_m);
  for (Polyline& chain : chains) chain = Densify(chain, settings.step_m);
  // The longest first: the second carriageway's copy is the one left out.
  std::stable_sort(chains.begin(), chains.end(),
                   [](const Polyline& a, const Polyline& b) { return Length(a) > Length(b); });
  std::vector<Polyline> centres;
  for (size_t i = 0; i < chains.size(); ++i) {
    const Polyline& chain = chains[i];
    if (chain.size() < 2) continue;
    Polyline centre;
    for (size_t k = 0; k < chain.size(); ++k) {
      const Point p = chain[k];
      // The direction from the point before to the point after; at either end of the chain the
      // point itself stands in for the missing neighbour.
      const Point along = Unit(chain[k == 0 ? 0 : k - 1], chain[k + 1 == chain.size() ? k : k + 1]);
      Near best;
      for (size_t j = 0; j < chains.size(); ++j) {
        if (j == i) continue;
        Near near = NearestOn(p, chains[j], settings.pair_m);
        if (near.distance > settings.pair_m || near.distance >= best.distance) continue;
        // Straight across to a road running beside this one.
        const Point across{near.at.x - p.x, near.at.y - p.y};
        // The partner may lie at most 0.4 of its distance ahead or behind, about 24 degrees off
        // square: 40 m for one 100 m away. A road that merely goes on past this one's end is thus
        // not taken for a carriageway.
        if (std::fabs(Dot(across, along)) > 0.4 * near.distance) continue;
        // Within about 45 degrees of parallel, so crossing roads do not pull the line aside. The
        // sign is ignored because the two carriageways may be drawn in opposite directions.
        if (std::fabs(Dot(near.direction, along)) < 0.7) continue;
        best = near;
      }
      // With no partner found the distance is still infinite and the point stays where it is.
      centre.push_back(best.distance <= settings.pair_m ? Point{(p.x + best.at.x) / 2, (p.y + best.at.y) / 2} : p);
    }
    // What the centre lines made so far already cover is left out; each
    // part left keeps a covered point at its ends to meet them.
    std::vector<bool> covered(centre.size(), false);
    // All points are marked before any part of this chain is added to `centres`, so a chain never
    // counts as covered by itself.
    for (size_t k = 0; k < centre.size(); ++k)
      for (const Polyline& made : centres)
        if (NearestOn(centre[k], made, settings.covered_m).distance <= settings.covered_m) {
          covered[k] = true;
          break;
        }
    for (Run& run : UnmarkedRuns(centre, covered)) {
      // Bits left over beside a line already made are the second
      // carriageway's ends and splits, not roads of their own.
      const bool whole = run.at_start && run.at_end;
      // A road covered nowhere is kept however short it is. A 300 m remnant of a partly covered
      // chain falls under the 400 m of `least_part_m` and goes.
      if (run.part.size() >= 2 && (whole || Length(run.part) >= settings.least_part_m))
        centres.push_back(std::move(run.part));
    }
  }
  // Thinned only at the end, so that the covered tests above ran against the lines as first made.
  for (Polyline& centre : centres) centre = Simplify(centre, settings.tolerance_m);
  return centres;
}

namespace {

// Whether the road lines stand for p: beside one of them, not past its ends.
bool Reached(Point p, const std::vector<Polyline>& roads, const RoadSettings& settings) {
  for (const Polyline& road : roads) {
    const Near near = NearestOn(p, road, settings.reach_m);
    if (near.distance <= settings.covered_m) return true;
    if (near.distance > settings.reach_m) continue;
    // Past an end is beyond it along the road, not beside it.
    const Point first = Unit(road[0], road[1]), last = Unit(road[road.size() - 2], road.back());
    // How far p lies before the first point, measured along the first leg, negative when it does
    // not. For a road from (0,0) to (1000,0), p at (-50,200) gives 50, more than the 30 m of
    // `covered_m`, so it is not reached; p at (500,200) gives -500 both ways and is.
    const double before = -Dot({p.x - road.front().x, p.y - road.front().y}, first);
    const double after = Dot({p.x - road.back().x, p.y - road.back().y}, last);
    if (before <= settings.covered_m && after <= settings.covered_m) return true;
  }
  return false;
}

// The parts of a stations' line the road lines do not reach, each with a
// reached point at its ends to meet them.
std::vector<Polyline> Unreached(const Polyline& line, const std::vector<Polyline>& roads,
                                const RoadSettings& settings) {
  const Polyline points = Densify(line, settings.step_m);
  std::vector<bool> reached(points.size());
  for (size_t k = 0; k < points.size(); ++k) reached[k] = Reached(points[k], roads, settings);
  std::vector<Polyline> parts;
  for (const Run& run : UnmarkedRuns(points, reached)) {
    // A gap between road lines shorter than `least_part_m` is a seam of the
    // roads; a line's end beyond them is the road going on.
    const bool end_of_line = run.at_start || run.at_end;
    if (run.part.size() >= 2 && (end_of_line || Length(run.part) >= settings.least_part_m))
      parts.push_back(Simplify(run.part, settings.tolerance_m));
  }
  return parts;
}

}  // namespace

void ApplyRoads(std::vector<Course>& courses, const std::vector<RoadLine>& roads, const Extent& extent,
                const RoadSettings& settings) {
  std::map<int, std::vector<Polyline>> by_route;
  for (const RoadLine& road : roads) by_route[road.route].push_back(road.line);
  for (const auto& [route, lines] : by_route) {
    std::vector<Polyline> inside;
    for (const Polyline& centre : RoadCentreLines(lines, settings))
      for (Polyline& part : ClipToExtent(centre, extent))
        if (part.size() >= 2) inside.push_back(std::move(part));
    // A route with no road left inside the extent keeps its stations' line untouched.
    if (inside.empty()) continue;
    auto course = std::find_if(courses.begin(), courses.end(), [&](const Course& c) { return c.route == route; });
    if (course == courses.end()) {
      char number[8];
      std::snprintf(number, sizeof number, "%03d", route);
      Course made;
      made.number = number;
      made.route = route;
      courses.push_back(made);
      // Found again after the push_back, which may move the whole vector and leave old iterators
      // dangling.
      course = courses.end() - 1;
    }
    // Worked out before the course's lines are replaced, since it needs both the old lines and
    // `inside`, which is moved away next.
    std::vector<Polyline> beyond;
    for (const Polyline& line : course->lines)
      for (Polyline& part : Unreached(line, inside, settings)) beyond.push_back(std::move(part));
    course->lines = std::move(inside);
    for (Polyline& part : beyond) course->lines.push_back(std::move(part));
  }
  // New courses were added at the end, so the route order has to be restored.
  std::stable_sort(courses.begin(), courses.end(), [](const Course& a, const Course& b) { return a.route < b.route; });
}

void LeaveOutStrayPieces(std::vector<Course>& courses, const Extent& extent, const RoadSettings& settings,
                         std::vector<std::string>* left_out) {
  auto say = [&](const Course& c, const Polyline& line, const char* why) {
    if (!left_out) return;
    char text[160];
    std::snprintf(text, sizeof text, "%s %.0f m from %.0f,%.0f to %.0f,%.0f: %s", c.number.c_str(), Length(line),
                  line.front().x, line.front().y, line.back().x, line.back().y, why);
    left_out->push_back(text);
  };
  // Decided on the lines as they are, then left out together.
  std::vector<std::vector<bool>> stray(courses.size());
  for (size_t c = 0; c < courses.size(); ++c) {
    const Course& course = courses[c];
    stray[c].assign(course.lines.size(), false);
    // The first test asks for a line shorter than this, so it can never take a route's longest or
    // only line.
    double longest = 0;
    for (const Polyline& line : course.lines) longest = std::max(longest, Length(line));
    for (size_t k = 0; k < course.lines.size(); ++k) {
      const Polyline& piece = course.lines[k];
      if (piece.size() < 2) continue;
      const double length = Length(piece);
      if (length < settings.lone_m && length < longest) {
        bool meets = false;
        for (Point end : {piece.front(), piece.back()}) {
          meets = meets || OnEdge(extent, end);
          // The lines of every route count here, not just this one's, so a short link ending on
          // another freeway stays. One end that meets something is enough.
          for (size_t o = 0; o < courses.size() && !meets; ++o)
            for (size_t m = 0; m < courses[o].lines.size() && !meets; ++m)
              if ((o != c || m != k) && courses[o].lines[m].size() >= 2)
                meets = NearestOn(end, courses[o].lines[m], settings.meet_m).distance <= settings.meet_m;
        }
        // Nor is a piece the stations stand on.
        for (const std::vector<PlacedStation>* run : {&course.ahead, &course.back})
          for (const PlacedStation& s : *run)
            meets = meets || NearestOn(s.at, piece, settings.meet_m).distance <= settings.meet_m;
        if (!meets) {
          stray[c][k] = true;
          say(course, piece, "joins nothing");
          continue;
        }
      }
      // A copy runs beside another line of its route most of the way.
      int samples = 0, alongside = 0;
      // One sample every 50 m from the start: a piece of 1000 m has 21, and at least 17 must have
      // another line of the route beside them to pass the four fifths. Different samples may be
      // beside different lines.
      for (double d = 0; d <= length; d += 50) {
        const Point p = PointAlong(piece, d).where;
        ++samples;
        for (size_t m = 0; m < course.lines.size(); ++m)
          if (m != k && course.lines[m].size() >= 2 &&
              NearestOn(p, course.lines[m], settings.side_m).distance <= settings.side_m) {
            ++alongside;
            break;
          }
      }
      if (alongside < 0.8 * samples) continue;
      int beside = 0, on = 0;
      for (const std::vector<PlacedStation>* run : {&course.ahead, &course.back})
        for (const PlacedStation& s : *run) {
          const double here = NearestOn(s.at, piece, settings.beside_m).distance;
          if (here > settings.beside_m) continue;
          ++beside;
          double other = INFINITY;
          // Searching only as far as `here` is enough, as a line farther away cannot change the
          // answer.
          for (size_t m = 0; m < course.lines.size(); ++m)
            if (m != k && course.lines[m].size() >= 2)
              other = std::min(other, NearestOn(s.at, course.lines[m], here).distance);
          // A tie, or no other line found, counts for this piece. A station 200 m from the piece
          // and 40 m from another line does not.
          if (!(other < here)) ++on;
        }
      // A single station on the piece keeps it, and with fewer than two stations near it there is
      // too little to judge by.
      if (beside >= 2 && on == 0) {
        stray[c][k] = true;
        say(course, piece, "its stations lie on another line");
      }
    }
  }
  // The marks go by index, so the lines may be moved out only now that every test is done.
  for (size_t c = 0; c < courses.size(); ++c) {
    std::vector<Polyline> kept;
    for (size_t k = 0; k < courses[c].lines.size(); ++k)
      if (!stray[c][k]) kept.push_back(std::move(courses[c].lines[k]));
    courses[c].lines = std::move(kept);
  }
}

Fit RoadsAgainstLines(const std::vector<RoadLine>& roads, const std::vector<Course>& courses, const Extent& extent,
                      double step_m) {
  std::map<int, const Course*> of_route;
  // If two courses share a route, the later one is the one measured against.
  for (const Course& course : courses) of_route[course.route] = &course;
  std::vector<double> distances;
  for (const RoadLine& road : roads) {
    auto course = of_route.find(road.route);
    const double length = Length(road.line);
    // `step_m` must be above zero, or this loop does not end.
    for (double d = 0; d <= length; d += step_m) {
      const Point p = PointAlong(road.line, d).where;
      if (!Inside(extent, p)) continue;
      // Stays infinite for a route without a course or lines, so roads that were not drawn count
      // beyond 150 m and push the median and percentile up.
      double nearest = INFINITY;
      if (course != of_route.end())
        for (const Polyline& line : course->second->lines) nearest = std::min(nearest, DistanceToLine(p, line));
      distances.push_back(nearest);
    }
  }
  Fit fit;
  fit.points = distances.size();
  if (distances.empty()) return fit;
  std::sort(distances.begin(), distances.end());
  // With an even count this is the upper of the two middle values: the third of four.
  fit.median_m = distances[distances.size() / 2];
  // For 200 points this is index 198, the second largest.
  fit.p99_m = distances[std::min(distances.size() - 1, distances.size() * 99 / 100)];
  // A point at exactly 150 m is not counted.
  fit.beyond_150 = static_cast<size_t>(distances.end() - std::upper_bound(distances.begin(), distances.end(), 150.0));
  return fit;
}

}  // namespace mapdata
