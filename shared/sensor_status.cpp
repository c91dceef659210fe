#include "shared/sensor_status.h"

#include "platform/host/files.h"
#include "shared/lines.h"
#include "shared/result_message.h"

namespace shared {

int WriteSensorStatus(std::string_view status_characters) {
  // Made at its full size at once: a copy that grows would hold the line twice over.
  std::string line;
  line.reserve(status_characters.size() + kLineEnd.size());
  line += status_characters;
  line += kLineEnd;
  int error_number = platform::ReplaceFile(kSensorStatusName, kSensorStatusTempName, line);
  return error_number == 0 ? 0 : FileErrorCode(error_number);
}

std::optional<std::string> ReadSensorStatusLine() {
  std::optional<std::string> bytes = platform::ReadWholeFile(kSensorStatusName, kSensorStatusFileBytes);
  if (!bytes) return std::nullopt;
  return FirstLine(*bytes);
}

}  // namespace shared
