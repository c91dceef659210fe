// The detector states the fetch program left in Sensor.sta.
#include <cerrno>
#include <optional>
#include <string>

#include "fwymap/region/tables.h"
#include "shared/sensor_status.h"

namespace freeway {

std::string ReadSensorStatus(std::string& text) {
  // States that cannot be read are not shown as if they were current.
  text.clear();
  errno = 0;
  std::optional<std::string> line = shared::ReadSensorStatusLine();
  if (!line) return FileProblem("Sensor.sta", errno);
  text = std::move(*line);
  if (text.empty()) return "Sensor.sta holds no detector states";
  return "";
}

}  // namespace freeway
