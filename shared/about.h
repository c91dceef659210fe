// What every program of the station answers to "--help" and "--version".
#pragma once

#include <string_view>

namespace shared {

// The version of the station (the package's), the same in every program.
std::string_view StationVersion();

// "--help" or "--version" as the only argument: the help text, or the name
// and the version, on standard output, and true (the program then ends with
// status 0, having touched nothing). Any other command line: false, and
// nothing is written.
bool AnswerAboutRequest(int argc, const char* const* argv, std::string_view name, std::string_view help);

}  // namespace shared
