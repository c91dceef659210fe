/*
 * Turns shoreline text, station metadata and road lines into the installed region files, first in
 * memory and then on disk. MakeStationFiles builds the courses of the routes and derives
 * detectors, segments, labels, named points and the background picture from them, so the courses
 * must have their final shape before any of those is made. The small text functions set out the
 * lines of one file apiece, and Bytes turns their strings into contents. Checks of the limits and
 * of the painted map come last; they add to the problems but leave the files in place for
 * WriteStationFiles.
 */
#include "tools/mapdata/station_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/mapdata/interchanges.h"
#include "tools/mapdata/pcx.h"
#include "tools/mapdata/station_list.h"

namespace mapdata {

namespace {

// A plain character pointer, so the operand before it in a sum must be a std::string.
constexpr const char* kEol = "\r\n";

// The widths are minimums: 346000 and 3730000 give 15 characters, and a smaller number is filled
// with blanks on the left so that the columns stay in line.
std::string PointLine(long easting, long northing) {
  char text[32];
  std::snprintf(text, sizeof text, "%6ld  %7ld", easting, northing);
  return text;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

std::string CoastText(const CoastLine& coast) {
  std::string out;
  int piece = 0;
  for (const Polyline& line : coast.lines) {
    // A line of n points gives n - 1 pieces, its inner points written twice. Starting at 1 makes
    // an empty or one-point line give none. The numbers run on from line to line: lines of 3 and 2
    // points give pieces 1, 2 and 3.
    for (size_t i = 1; i < line.size(); ++i) {
      out += std::to_string(++piece) + kEol;
      out += PointLine(RoundMetres(line[i - 1].x), RoundMetres(line[i - 1].y)) + kEol;
      out += PointLine(RoundMetres(line[i].x), RoundMetres(line[i].y)) + kEol;
      out += kEol;
    }
  }
  return out + "END" + kEol;
}

std::string ExtentText(const Extent& e) {
  char text[64];
  // Both x limits come before the y limits: the region gives 346000,434000,3730000,3796000.
  std::snprintf(text, sizeof text, "%.0f,%.0f,%.0f,%.0f", e.x_min, e.x_max, e.y_min, e.y_max);
  return std::string(text) + kEol;
}

std::string SensorText(const std::vector<Detector>& detectors) {
  std::string out;
  for (const Detector& d : detectors) {
    char text[64];
    if (d.has_position) {
      // Both forms come to 39 characters for an identifier of up to ten: 10 + 5 + 6 + 11 + 7 here,
      // 10 + 2 + 27 without a position. A detector without a position keeps its line, so the lines
      // still match those of SensorPlaceText one for one.
      std::snprintf(text, sizeof text, "%-10s     %06ld           %07ld", d.identifier.c_str(),
                    d.easting, d.northing);
    } else {
      std::snprintf(text, sizeof text, "%-10s,,%27s", d.identifier.c_str(), "");
    }
    out += std::string(text) + kEol;
  }
  return out + "END" + kEol;
}

std::string SensorPlaceText(const std::vector<Detector>& detectors) {
  std::string out;
  for (const Detector& d : detectors) {
    char pm[32];
    std::snprintf(pm, sizeof pm, "%.3f", d.abs_pm);
    std::string name;
    // A tab or line end inside a name would split the record, so whatever is not printable ASCII
    // becomes a blank. Bytes above 127 fail one of the two tests whether char is signed or not.
    for (char c : d.name) name += (c >= ' ' && c < 127) ? c : ' ';
    out += d.identifier + '\t' + std::to_string(d.station) + '\t' + std::to_string(d.route) + '\t' + d.direction +
           '\t' + pm + '\t' + std::to_string(d.lanes) + '\t' + name + kEol;
  }
  return out + "END" + kEol;
}

std::string FreewayText(const std::vector<Segment>& segments) {
  std::string out;
  for (const Segment& s : segments) {
    out += s.number + kEol;
    out += PointLine(s.x1, s.y1) + kEol;
    out += PointLine(s.x2, s.y2) + kEol;
    out += kEol;
  }
  return out + "END" + kEol;
}

std::string LabelText(const std::vector<Label>& labels) {
  std::string out;
  for (const Label& label : labels) {
    char text[96];
    std::snprintf(text, sizeof text, "%d,%.2f,\"%s\"", label.row, label.column, label.text.c_str());
    out += std::string(text) + kEol;
  }
  return out + "0,0,\"END\"" + kEol;
}

// The fields have no separators and are told apart by position alone. Counted from 0, the number
// fills bytes 12 to 24 and the request code bytes 29 to 34, so a changed value must keep its
// width.
std::string SettingsRecord() {
  // Port, speed, four unread bytes, the number padded to 13, four unread
  // bytes, the request code, mouse on: 36 bytes, no line end.
  return std::string("COM1") + "2400" + "    " + "555 0147     " + "    " + "FWY001" + "Y";
}

// Metadata that cannot be parsed ends the work early, with no files and only the coast figures
// set. Later problems do not stop it: the files are filled all the same, so a caller has to look
// at the problems before using them.
StationFiles MakeStationFiles(const std::string& shoreline_text, const std::vector<std::string>& metadata_texts,
                              const std::vector<RoadLine>& roads, const std::vector<RoadLine>& check) {
  StationFiles out;
  Projection projection;
  const Extent& region = kRegion;

  CoastLine coast = MakeCoastLine(JoinPieces(ParseShorelineText(shoreline_text)), projection, region,
                                  kMaxCoastPieces);
  out.coast_pieces = coast.PieceCount();
  out.coast_tolerance_m = coast.tolerance_m;

  std::vector<ListedStation> list;
  for (size_t k = 0; k < metadata_texts.size(); ++k) {
    std::string error;
    // The districts are appended to one list, so a route that crosses a district border can be
    // built from the stations of both.
    if (!ParseStationMetadata(metadata_texts[k], list, error)) {
      out.problems.push_back("station metadata " + std::to_string(k + 1) + ": " + error);
      return out;
    }
  }
  std::vector<Course> courses = MakeCourses(list, projection, region, NetworkSettings{}, out.problems);
  // This must come before detectors, segments, labels and the picture are derived, or they would
  // follow different lines.
  if (!roads.empty()) {
    ApplyRoads(courses, roads, region, RoadSettings{});
    LeaveOutStrayPieces(courses, region, RoadSettings{}, &out.left_out);
  }
  // The check roads take precedence over the drawn ones; with neither given, road_fit keeps its
  // default.
  if (!check.empty() || !roads.empty()) out.road_fit = RoadsAgainstLines(check.empty() ? roads : check, courses, region, 50);
  for (const ListedStation& s : list)
    out.stations_inside += s.type == "ML" && s.has_position && Inside(region, projection.ToUtm(s.where));
  std::vector<Detector> detectors = MakeDetectors(courses, region, kMaxDetectors, out.detector_spacing_mi);
  std::vector<Segment> segments = MakeSegments(courses);
  std::vector<Label> labels = PlaceLabels(courses, Places(), projection, region, LabelSettings{});
  std::vector<NamedPoint> points = FindNamedPoints(courses, detectors, region, PointSettings{});
  out.points = points.size();
  out.detectors = detectors.size();
  out.routes = courses.size();
  out.segments = segments.size();
  out.labels = labels.size();

  Picture background = DrawBackground(Lines(courses), region);
  std::vector<MapNumber> numbers;
  for (const Course& course : courses) {
    // The leading zeros go: "005" is written as "5", "010" as "10". The number needs a digit other
    // than 0, since substr throws when none is found.
    std::string text = course.number.substr(course.number.find_first_not_of('0'));
    // The longest line has to be known before the second loop, so that a route whose only line is
    // under 3 km still gets its number.
    double longest = 0;
    for (const Polyline& line : course.lines) longest = std::max(longest, Length(line));
    for (const Polyline& line : course.lines) {
      // One number on a short line, one every 30 km on a long one; none on
      // a short piece beside the route's long line.
      double length = Length(line);
      if (length < 3000 && length < longest) continue;
      if (length < 30000) {
        numbers.push_back({PointAlong(line, length / 2).where, text});
      } else {
        // A line of 45 km gets one number, at 12 km; one of 80 km gets three, at 12, 42 and 72 km.
        // The last 6 km stay free.
        for (double d = 12000; d < length - 6000; d += 30000) numbers.push_back({PointAlong(line, d).where, text});
      }
    }
  }
  // The area map painted here comes from strips without numbers. Writing the numbers changes the
  // background, so the strips that go into the files are cut again afterwards.
  WriteMapNumbers(background, PaintAreaMap(CutStrips(background), coast.lines, region), numbers, region);
  std::vector<platform::Image> strips = CutStrips(background);

  out.files["Coast.utm"] = Bytes(CoastText(coast));
  out.files["Xyminmax.txt"] = Bytes(ExtentText(region));
  out.files["Sensor.utm"] = Bytes(SensorText(detectors));
  out.files["Sensor.loc"] = Bytes(SensorPlaceText(detectors));
  out.files["Points.loc"] = Bytes(PointsText(points));
  out.files["Fwy.utm"] = Bytes(FreewayText(segments));
  out.files["Fwylabel.txt"] = Bytes(LabelText(labels));
  for (int k = 0; k < kStripCount; ++k)
    out.files["Map" + std::to_string(k) + ".grh"] = StripFile(strips[k]);
  out.files["brevanor.pcx"] = EncodePcx16(DrawTitlePicture());
  out.files["BREVANOR.INI"] = Bytes(SettingsRecord());

  // What the area map will make of it.
  if (out.coast_pieces > kMaxCoastPieces) out.problems.push_back("too many coast pieces");
  if (out.detectors > kMaxDetectors) out.problems.push_back("too many detectors");
  if (out.detectors < kMinDetectors)
    out.problems.push_back("only " + std::to_string(out.detectors) + " detectors: the data message would be shorter "
                           "than the 2,000 characters the fetch takes (at least " + std::to_string(kMinDetectors) +
                           " are needed)");
  if (out.segments > kMaxSegments) out.problems.push_back("too many segments");
  if (StackStrips(strips).pixels != background.pixels)
    out.problems.push_back("the stacked strips do not give the background");
  // Painted anew from the final strips, so the checks below see the map with its numbers.
  Picture map = PaintAreaMap(strips, coast.lines, region);
  int wet_freeway_pixels = 0;
  // The two pictures are compared index by index, which needs them to have the same size. Colour 1
  // on the painted map counts as ocean.
  for (size_t i = 0; i < background.pixels.size(); ++i)
    if (background.pixels[i] == kFreewayColour && map.pixels[i] == 1) ++wet_freeway_pixels;
  if (wet_freeway_pixels > 0)
    out.problems.push_back(std::to_string(wet_freeway_pixels) + " freeway pixels lie in the ocean");
  // The legend block (rows 20-24, columns 5-18) and "Pacific Ocean" stand on the sea.
  for (int row = 16 * 19; row < 16 * 24; ++row)
    for (int column = 8 * 4; column < 8 * 18; ++column)
      if (map.At(column, row) != 1) {
        out.problems.push_back("the legend is not on the ocean at pixel " + std::to_string(column) +
                               "," + std::to_string(row));
        // Ends the outer loop as well, so only the first pixel off the ocean is reported.
        row = 16 * 24;
        break;
      }
  return out;
}

// Replaces files of the same name and stops at the first failure; those written before it stay in
// the folder.
bool WriteStationFiles(const StationFiles& files, const std::string& folder, std::string& error) {
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  // The error code is tested, not the return value, which is also false when the folder already
  // exists.
  if (made) {
    error = "cannot make the folder " + folder + ": " + made.message();
    return false;
  }
  for (const auto& [name, bytes] : files.files) {
    std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Tested after the close, because buffered bytes may fail only when they are flushed. A failed
    // open shows here too, as the stream stays in its failed state.
    if (!out) {
      error = "cannot write " + path;
      return false;
    }
  }
  return true;
}

}  // namespace mapdata
