// SENSOR.STA: one line of detector status characters, CR LF at its end.
// Status character J belongs to detector J of Sensor.utm.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shared {

inline constexpr const char* kSensorStatusName = "SENSOR.STA";
// Where a new status line is written before it replaces the old file.
inline constexpr const char* kSensorStatusTempName = "SENSOR.NEW";
// The longest line the fetch program writes is the longest reply line it
// keeps, less the stamp; a file far past that is no status file.
constexpr uint64_t kSensorStatusFileBytes = 64 * 1024;

// Replaces the file whole or not at all: the line goes to a temporary file in
// the same directory, made new, that is then renamed over the old one, so a
// failed write leaves the file of the last accepted reply as it was. Returns
// 0, or the error code of the failure.
int WriteSensorStatus(std::string_view status_characters);

// The first line of the file (up to its first CR), as the map reads it;
// nothing when the file cannot be read.
std::optional<std::string> ReadSensorStatusLine();

}  // namespace shared
