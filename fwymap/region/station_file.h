// The files of the station directory, read whole within their bounds.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace freeway {

// Bounds of the installed files, far above what their tables hold (a line of
// a geometry file is given 256 bytes): a larger file is none of its kind, a
// device or a runaway copy, and is refused before it is read.
constexpr uint64_t kGeometryLineBytes = 256;
constexpr uint64_t kExtentFileBytes = 64 * 1024;
constexpr uint64_t kLabelFileBytes = 256 * 1024;

// The whole file, or nothing with `message` saying why ("Coast.utm is missing").
std::optional<std::string> ReadStationFile(const std::string& name, uint64_t max_bytes,
                                           std::string& message);

// What the map says of a station file that cannot be used (errno in).
std::string FileProblem(const std::string& name, int error_number);

}  // namespace freeway
