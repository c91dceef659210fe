// The files of the station directory as the region is read from them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "fwymap/region/map_state.h"

namespace freeway {

// Bounds of the installed files, far above what their tables hold (a line of
// a geometry file is given 256 bytes): a larger file is none of its kind, a
// device or a runaway copy, and is refused before it is read.
constexpr uint64_t kGeometryLineBytes = 256;
constexpr uint64_t kCoastFileBytes = kCoastCapacity / 2 * 4 * kGeometryLineBytes;
constexpr uint64_t kDetectorFileBytes = (kDetectorCapacity + 1) * kGeometryLineBytes;
constexpr uint64_t kExtentFileBytes = 64 * 1024;
constexpr uint64_t kLabelFileBytes = 256 * 1024;

// The whole file, or nothing with `message` saying why ("Coast.utm is missing").
std::optional<std::string> ReadStationFile(const std::string& name, uint64_t max_bytes,
                                           std::string& message);

// What the map says of a station file that cannot be used (errno in).
std::string FileProblem(const std::string& name, int error_number);

// The region's tables. Each returns "" or a message saying what is wrong.
std::string ReadCoastTable(MapState& map);       // "Coast.utm"
std::string ReadAreaExtent(MapState& map);       // "Xyminmax.txt" into AreaExtent and MapWindow
std::string ReadDetectorTable(MapState& map);    // "Sensor.utm"
// Detector states: "Sensor.sta"'s first line into `text`; "" or a message.
std::string ReadSensorStatus(std::string& text);

}  // namespace freeway
