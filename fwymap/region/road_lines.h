// The region's freeway centre lines ("Fwy.utm") and labels ("Fwylabel.txt")
// as read, for the zoom view and the published map alike.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "shared/list_input.h"

namespace freeway {

constexpr int kSegmentCapacity = 2200;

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

// A label of "Fwylabel.txt": a cell of the region map's 80 x 30 grid.
struct MapLabel {
  int16_t Row = 0;
  float Column = 0;
  std::string Text;
};

// The next label of "Fwylabel.txt"; false at row 0, which ends the labels, and
// where the end of the file cut a record short.
bool ReadLabelRecord(shared::ListReader& list, MapLabel& label);

}  // namespace freeway
