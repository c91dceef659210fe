// The region's tables in the map's record, read from the station's files.
#pragma once
#include <cstdint>
#include <string>

#include "fwymap/region/map_state.h"
#include "fwymap/region/station_file.h"

namespace freeway {

constexpr uint64_t kCoastFileBytes = kCoastCapacity / 2 * 4 * kGeometryLineBytes;
constexpr uint64_t kDetectorFileBytes = (kDetectorCapacity + 1) * kGeometryLineBytes;

// Each returns "" or a message saying what is wrong.
std::string ReadCoastTable(MapState& map);       // "Coast.utm"
std::string ReadAreaExtent(MapState& map);       // "Xyminmax.txt" into AreaExtent and MapWindow
std::string ReadDetectorTable(MapState& map);    // "Sensor.utm"
// Detector states: "Sensor.sta"'s first line into `text`; "" or a message.
std::string ReadSensorStatus(std::string& text);

}  // namespace freeway
