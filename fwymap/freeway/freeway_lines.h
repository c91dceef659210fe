// The zoom view's freeway lines and labels, as drawn.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fwymap/region/map_state.h"
#include "fwymap/region/road_lines.h"
#include "platform/pc/pc.h"

namespace freeway {

constexpr int kSegmentColour = 4;

// Every segment in colour 4, in the world window in force.
void DrawFreewaySegments(platform::Pc& pc, const SegmentTable& table);
// The same pixels, with `view` the world window in force: the segments that
// lie wholly outside it are passed over before any mapping.
void DrawFreewaySegments(platform::Pc& pc, const SegmentTable& table, const WorldWindow& view);

// Where a label of the region map's 80 x 30 grid falls on the zoom view's grid.
struct LabelCell {
  bool Shown = false;
  int16_t Row = 0;
  int16_t Column = 0;
};
LabelCell PlaceLabel(int16_t Row, float Column, const WorldWindow& area, const WorldWindow& zoom);

// Reads "Fwylabel.txt" and prints each label that falls inside the zoom
// window `zoom` of the region `area`; "" or what is wrong.
std::string PlaceLabels(platform::Pc& pc, const WorldWindow& area, const WorldWindow& zoom);

}  // namespace freeway
