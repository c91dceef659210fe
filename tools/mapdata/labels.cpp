/*
 * Chooses a grid position for each freeway number and place name so that the text keeps clear of
 * the freeways and of other labels. PlaceLabels works out the anchors and hands them one by one to
 * Placer::Place, which tries the positions within reach and keeps the one with the lowest score.
 * Each label placed goes into a shared list of taken boxes that later calls must avoid, so the
 * order of calls is the order of priority. Trial positions and LabelAnchor use the same row and
 * column formulas.
 */
#include "tools/mapdata/labels.h"

#include <algorithm>
#include <cmath>

namespace mapdata {

namespace {

struct Box {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Rows count down from the top and this is a row's lower edge: on an extent 30000 m high from 0,
// row 1 is at 29000 and row 30 at 0.
double RowNorthing(int row, const Extent& e) {
  return e.y_min + (30 - row) * (e.y_max - e.y_min) / 30;
}

double ColumnEasting(double column, const Extent& e) {
  return e.x_min + (e.x_max - e.x_min) * column / 80;
}

// What the text covers on the zoom view: its first character starts one cell
// left of the anchor, and the cell stands on the anchor's northing.
Box TextBox(Point anchor, size_t length, const LabelSettings& s) {
  return {anchor.x - s.zoom_cell_width_m, anchor.y,
          anchor.x - s.zoom_cell_width_m + length * s.zoom_cell_width_m,
          anchor.y + s.zoom_cell_height_m};
}

bool Overlap(const Box& a, const Box& b) {
  return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

bool Crosses(const Box& box, const std::vector<Polyline>& lines) {
  Extent e{box.x1, box.x2, box.y1, box.y2};
  for (const Polyline& line : lines) {
    for (size_t i = 1; i < line.size(); ++i) {
      const Point a = line[i - 1], b = line[i];
      // A cheap test of bounds first, since ClipToExtent builds vectors and this runs for many
      // trial positions.
      if (std::max(a.x, b.x) < e.x_min || std::min(a.x, b.x) > e.x_max ||
          std::max(a.y, b.y) < e.y_min || std::min(a.y, b.y) > e.y_max)
        continue;
      if (!ClipToExtent({a, b}, e).empty()) return true;
    }
  }
  return false;
}

double DistanceToBox(Point p, const Box& b) {
  // At most one of the outer terms is positive: for a box from 100 to 200 and p.x = 230 it is 30;
  // between the sides dx is 0.
  double dx = std::max({b.x1 - p.x, 0.0, p.x - b.x2});
  double dy = std::max({b.y1 - p.y, 0.0, p.y - b.y2});
  return std::hypot(dx, dy);
}

// "005" becomes "5"; a text of zeros alone, or an empty one, comes back unchanged.
std::string NumberText(const std::string& number) {
  size_t first = number.find_first_not_of('0');
  return first == std::string::npos ? number : number.substr(first);
}

struct Placer {
  const Extent& extent;
  const LabelSettings& settings;
  std::vector<Polyline> lines;
  std::vector<Box> taken;
  std::vector<Label> labels;

  // `hug` puts the text beside its anchor (a freeway), else centred on it.
  void Place(Point anchor, const std::string& text, bool hug) {
    const double w = settings.zoom_cell_width_m, h = settings.zoom_cell_height_m;
    const double reach = settings.search_m;
    bool found = false;
    double best_score = 0;
    Label best;
    Box best_box;
    for (int row = 1; row <= 30; ++row) {
      double y = RowNorthing(row, extent);
      if (std::abs(y + h / 2 - anchor.y) > reach) continue;
      // Columns in steps of a twentieth (55 m on this region's grid).
      double centre_offset = -w + text.size() * w / 2;
      double first = std::ceil((anchor.x - centre_offset - reach - extent.x_min) * 80 /
                               (extent.x_max - extent.x_min) * 20);
      double last = std::floor((anchor.x - centre_offset + reach - extent.x_min) * 80 /
                               (extent.x_max - extent.x_min) * 20);
      for (double k = first; k <= last; ++k) {
        double column = k / 20;
        Point at{ColumnEasting(column, extent), y};
        Box box = TextBox(at, text.size(), settings);
        if (box.x1 < extent.x_min || box.x2 > extent.x_max || box.y1 < extent.y_min ||
            box.y2 > extent.y_max)
          continue;
        Point centre{(box.x1 + box.x2) / 2, (box.y1 + box.y2) / 2};
        // Beside a freeway the gap to the text weighs four times: 50 m off with the centre 300 m
        // away scores 500.
        double score = hug ? DistanceToBox(anchor, box) * 4 + Distance(anchor, centre)
                           : Distance(anchor, centre);
        // Scores are compared before the costlier tests; on a tie the earlier trial stays, so the
        // higher row, then the column farther west.
        if (found && score >= best_score) continue;
        Box clear{box.x1 - settings.clearance_m, box.y1 - settings.clearance_m,
                  box.x2 + settings.clearance_m, box.y2 + settings.clearance_m};
        if (Crosses(clear, lines)) continue;
        // A cell's room to the next label, for zoom views a little wider than usual.
        Box spaced{box.x1 - w, box.y1 - h / 4, box.x2 + w, box.y2 + h / 4};
        if (std::any_of(taken.begin(), taken.end(), [&](const Box& t) { return Overlap(t, spaced); }))
          continue;
        found = true;
        best_score = score;
        best = {row, column, text};
        best_box = box;
      }
    }
    // No free spot within reach: the label is left out and nothing is reserved.
    if (!found) return;
    taken.push_back(best_box);
    labels.push_back(best);
  }
};

}  // namespace

Point LabelAnchor(const Label& label, const Extent& extent) {
  return {ColumnEasting(label.column, extent), RowNorthing(label.row, extent)};
}

std::vector<Label> PlaceLabels(const std::vector<Course>& courses, const std::vector<Place>& places,
                               const Projection& projection, const Extent& extent,
                               const LabelSettings& settings) {
  Placer placer{extent, settings, Lines(courses), {}, {}};
  for (const Course& course : courses) {
    std::string text = NumberText(course.number);
    double longest = 0;
    for (const Polyline& line : course.lines) longest = std::max(longest, Length(line));
    for (const Polyline& line : course.lines) {
      double length = Length(line);
      double every = settings.number_every_m;
      // A short piece beside the route's long line needs no number of its own.
      if (length < settings.least_numbered_m && length < longest) continue;
      if (length < every) {
        placer.Place(PointAlong(line, length / 2).where, text, true);
        continue;
      }
      // Numbers start at 0.4 of the interval: with 9000 m, a line of 20000 m gets them at 3600 and
      // 12600 m.
      for (double d = every * 0.4; d < length; d += every) placer.Place(PointAlong(line, d).where, text, true);
    }
  }
  for (const Place& place : places) {
    Point where = projection.ToUtm(place.where);
    if (Inside(extent, where)) placer.Place(where, std::string(place.name), false);
  }
  return placer.labels;
}

}  // namespace mapdata
