// The detector states the fetch program left in Sensor.sta.
#include <optional>
#include <string>

#include "fwymap/freeway/freeway.h"
#include "fwymap/freeway/station_file.h"
#include "shared/lines.h"

namespace freeway {

std::string ReadSensorStatus(std::string& text) {
  // States that cannot be read are not shown as if they were current.
  text.clear();
  std::string message;
  std::optional<std::string> bytes = ReadStationFile("Sensor.sta", message);
  if (!bytes) return message;
  text = shared::FirstLine(*bytes);
  if (text.empty()) return "Sensor.sta holds no detector states";
  return "";
}

}  // namespace freeway
