// The zoom view's freeway lines ("Fwy.utm") and labels ("Fwylabel.txt").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fwymap/freeway/map_state.h"
#include "platform/pc/pc.h"
#include "shared/list_input.h"

namespace freeway {

constexpr int kSegmentCapacity = 2200;
constexpr int kSegmentColour = 4;

// One straight piece of freeway: the start keeps its fraction, the end is
// rounded to whole metres when read.
struct FreewaySegment {
  float X1 = 0;
  float Y1 = 0;
  int32_t X2 = 0;
  int32_t Y2 = 0;
};

// Made when a zoom view opens, released when it closes. Records from index 1.
struct SegmentTable {
  std::vector<FreewaySegment> FreewaySegments =
      std::vector<FreewaySegment>(kSegmentCapacity + 1);
  int16_t SegmentCount = 0;
};

// Reads "Fwy.utm"; "" or what is wrong. Segments past the capacity are left out.
std::string ReadFreewaySegments(SegmentTable& table);
// Every segment in colour 4, in the world window in force.
void DrawFreewaySegments(platform::Pc& pc, const SegmentTable& table);

// The next label of "Fwylabel.txt"; false at row 0, which ends the labels, and
// where the end of the file cut a record short.
bool ReadLabelRecord(shared::ListReader& list, MapLabel& label);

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
