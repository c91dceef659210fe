// Labels of the zoom view: freeway numbers along the lines and place names,
// each at a text cell of the whole-region map's 80 x 30 grid.
#pragma once
#include <string>
#include <vector>

#include "tools/mapdata/geometry.h"
#include "tools/mapdata/network.h"
#include "tools/mapdata/routes.h"

namespace mapdata {

struct Label {
  int row = 1;          // 1..30
  double column = 1;    // 0..80, two decimals
  std::string text;
};

struct LabelSettings {
  double number_every_m = 9000;   // a freeway number this often along a route
  double least_numbered_m = 3000; // a shorter line gets no number unless it is its route's longest
  double search_m = 2500;         // how far from its anchor a label may move
  double clearance_m = 260;       // from any freeway line: clear of the detector marks (240 m)
  // A cell of the zoom view as usually opened (a box of 100 x 100 pixels of
  // the area map): the size a label covers there.
  double zoom_cell_width_m = 172;
  double zoom_cell_height_m = 458;
};

// Freeway numbers first, then places; each put where its text covers no
// freeway and no label before it, as near its anchor as the grid allows.
std::vector<Label> PlaceLabels(const std::vector<Course>& courses, const std::vector<Place>& places,
                               const Projection& projection, const Extent& extent,
                               const LabelSettings& settings);

// The label's easting and northing on the region as the zoom view computes them.
Point LabelAnchor(const Label& label, const Extent& extent);

}  // namespace mapdata
