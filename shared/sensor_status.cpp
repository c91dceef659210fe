#include "shared/sensor_status.h"

#include <cerrno>
#include <cstdio>

#include "platform/files.h"
#include "shared/lines.h"
#include "shared/result_message.h"

namespace shared {

int WriteSensorStatus(std::string_view status_characters) {
  std::FILE* file = platform::CreateForWriting(kSensorStatusTempName);
  if (file == nullptr) return FileErrorCode(errno);
  bool written = std::fwrite(status_characters.data(), 1, status_characters.size(), file) ==
                     status_characters.size() &&
                 std::fwrite(kLineEnd.data(), 1, kLineEnd.size(), file) == kLineEnd.size() &&
                 std::fflush(file) == 0;
  int error_number = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    error_number = errno;
  }
  if (!written) {
    std::remove(kSensorStatusTempName);
    return FileErrorCode(error_number);
  }
  // Onto the entry the map finds, whatever its letter case.
  std::string target = platform::ResolveName(kSensorStatusName);
  if (std::rename(kSensorStatusTempName, target.c_str()) != 0) {
    error_number = errno;
    std::remove(kSensorStatusTempName);
    return FileErrorCode(error_number);
  }
  return 0;
}

std::optional<std::string> ReadSensorStatusLine() {
  std::optional<std::string> bytes = platform::ReadWholeFile(kSensorStatusName);
  if (!bytes) return std::nullopt;
  return FirstLine(*bytes);
}

}  // namespace shared
