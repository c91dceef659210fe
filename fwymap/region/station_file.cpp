/*
 * Reads a station file through the platform layer and words a failure from its errno.
 */
#include "fwymap/region/station_file.h"

#include <cerrno>

#include "platform/host/files.h"

namespace freeway {

std::string FileProblem(const std::string& name, int error_number) {
  return error_number == ENOENT ? name + " is missing"
                                : name + " cannot be read: " + platform::ErrorText(error_number);
}

std::optional<std::string> ReadStationFile(const std::string& name, uint64_t max_bytes,
                                           std::string& message) {
  // Cleared first, so that an error left by an earlier call is not named as the cause of this one.
  errno = 0;
  std::optional<std::string> bytes = platform::ReadWholeFile(name, max_bytes);
  if (!bytes) message = FileProblem(name, errno);
  return bytes;
}

}  // namespace freeway
