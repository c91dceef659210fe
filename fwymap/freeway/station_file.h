// The files of the station directory as the map side reads them.
#pragma once
#include <optional>
#include <string>

namespace freeway {

// The whole file, or nothing with `message` saying why ("Coast.utm is missing").
std::optional<std::string> ReadStationFile(const std::string& name, std::string& message);

}  // namespace freeway
