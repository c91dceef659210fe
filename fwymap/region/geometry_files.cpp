// The region's geometry: coast pieces, extent and detector positions, read
// into the tables of the map state each time the area map opens.
#include <cerrno>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "fwymap/region/group_reader.h"
#include "fwymap/region/tables.h"
#include "platform/host/files.h"
#include "shared/decimal.h"
#include "shared/lines.h"
#include "shared/list_input.h"

namespace freeway {

std::string ReadCoastTable(MapState& map) {
  map.CoastCount = 1;
  std::string message;
  std::optional<std::string> bytes = ReadStationFile("Coast.utm", kCoastFileBytes, message);
  if (!bytes) return message;
  int stored = 0;
  // Pieces past the table's capacity are left out, and the file is named.
  GroupReport report = ReadPointGroups(*bytes, [&](const GroupPiece& piece) {
    if (stored + 2 > kCoastCapacity) return false;
    map.CoastX[stored + 1] = static_cast<float>(piece.first.easting);
    map.CoastY[stored + 1] = shared::RoundToInt32(piece.first.northing);
    map.CoastX[stored + 2] = static_cast<float>(piece.second.easting);
    map.CoastY[stored + 2] = shared::RoundToInt32(piece.second.northing);
    stored += 2;
    return true;
  });
  map.CoastCount = static_cast<float>(stored + 1);
  return GroupProblem("Coast.utm", report, std::to_string(kCoastCapacity / 2) + " coast pieces");
}

std::string ReadAreaExtent(MapState& map) {
  std::string message;
  std::optional<std::string> bytes = ReadStationFile("Xyminmax.txt", kExtentFileBytes, message);
  if (!bytes) return message;
  shared::ListReader list(*bytes);
  WorldWindow extent;
  extent.XMin = static_cast<float>(list.NextNumber());
  extent.XMax = static_cast<float>(list.NextNumber());
  extent.YMin = static_cast<float>(list.NextNumber());
  extent.YMax = static_cast<float>(list.NextNumber());
  if (list.ReadPastEnd()) return "Xyminmax.txt holds fewer than four numbers";
  // A window that is empty or turned round would put every detector outside it.
  bool finite = std::isfinite(extent.XMin) && std::isfinite(extent.XMax) &&
                std::isfinite(extent.YMin) && std::isfinite(extent.YMax);
  if (!finite || !(extent.XMin < extent.XMax) || !(extent.YMin < extent.YMax))
    return "Xyminmax.txt gives no area: XMin must be below XMax and YMin below YMax";
  map.AreaExtent = extent;
  map.MapWindow = extent;
  return "";
}

std::string ReadDetectorTable(MapState& map) {
  map.DetectorCount = 0;
  std::string message;
  std::optional<std::string> bytes = ReadStationFile("Sensor.utm", kDetectorFileBytes, message);
  if (!bytes) return message;
  shared::LineReader lines(*bytes, shared::LineRule::kEdited);
  int count = 0;
  // Lines past the table's capacity are left out, and the file is named:
  // their states would find no detector.
  while (!lines.AtEnd() && count < kDetectorCapacity) {
    std::string_view line = *lines.Next();
    if (line.compare(0, 3, "END") == 0) break;
    ++count;
    if (shared::Columns(line, 11, 12) == ",,") {
      map.DetectorX[count] = 0;
      map.DetectorY[count] = 0;
    } else {
      map.DetectorX[count] = static_cast<float>(shared::ReadDecimal(shared::Columns(line, 16, 21)));
      map.DetectorY[count] = shared::RoundToInt32(shared::ReadDecimal(shared::Columns(line, 33, 39)));
    }
  }
  map.DetectorCount = static_cast<float>(count);
  if (count == kDetectorCapacity && !lines.AtEnd() && lines.Next()->compare(0, 3, "END") != 0)
    return "Sensor.utm holds more than " + std::to_string(kDetectorCapacity) + " detectors";
  return "";
}

}  // namespace freeway
