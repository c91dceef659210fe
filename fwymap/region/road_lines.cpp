// Reading the freeway centre lines and labels.
#include "fwymap/region/road_lines.h"

#include <optional>

#include "fwymap/region/group_reader.h"
#include "fwymap/region/station_file.h"
#include "shared/decimal.h"

namespace freeway {

namespace {
// Four lines of 256 bytes for each of the 2200 segments, 2,252,800 bytes in all.
constexpr uint64_t kSegmentFileBytes = kSegmentCapacity * 4 * kGeometryLineBytes;
}  // namespace

// Zeroes the count before reading, so that a file that cannot be read leaves an empty table and
// not the segments of an earlier reading.
std::string ReadFreewaySegments(SegmentTable& table) {
  table.SegmentCount = 0;
  std::string message;
  std::optional<std::string> bytes = ReadStationFile("Fwy.utm", kSegmentFileBytes, message);
  if (!bytes) return message;
  int count = 0;
  GroupReport report = ReadPointGroups(*bytes, [&](const GroupPiece& piece) {
    // Record 0 stays unused: the count is raised before it is used as an index, so 2200 segments
    // fill records 1 to 2200 of the 2201 made.
    if (count >= kSegmentCapacity) return false;
    FreewaySegment& segment = table.FreewaySegments[++count];
    segment.X1 = static_cast<float>(piece.first.easting);
    segment.Y1 = static_cast<float>(piece.first.northing);
    segment.X2 = shared::RoundToInt32(piece.second.easting);
    segment.Y2 = shared::RoundToInt32(piece.second.northing);
    return true;
  });
  table.SegmentCount = static_cast<int16_t>(count);
  return GroupProblem("Fwy.utm", report, std::to_string(kSegmentCapacity) + " segments");
}

// Takes all three fields before judging them, so `label` is overwritten even when the answer is
// false.
bool ReadLabelRecord(shared::ListReader& list, MapLabel& label) {
  label.Row = shared::RoundToInt16(list.NextNumber());
  label.Column = static_cast<float>(list.NextNumber());
  label.Text = list.NextText();
  return label.Row != 0 && !list.ReadPastEnd();
}

}  // namespace freeway
