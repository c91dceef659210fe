// The command line of modemsim.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/modemsim/scenario.h"

namespace modemsim {

constexpr int kDefaultDetectorCount = 1978;

struct Options {
  std::string dir = ".";
  std::string link_name = "COM1";
  std::string sensors_path;  // empty: Sensor.utm of the directory, when there is one
  int detector_count = kDefaultDetectorCount;  // when there is no detector list
  bool detector_count_given = false;
  std::string speeds_path;
  std::string pems_path;
  std::uint64_t seed = 1;
  std::vector<Scenario> scenarios;  // empty: every call is normal
  int line_bps = 2400;
  std::string centre_number = "5550147";  // digits only
  std::string phonebook_path;
  int serve_port = -1;  // -1: no TCP data centre; 0: any free port
  bool centre_only = false;
  std::vector<std::string> request_codes;  // empty: FWY001
  bool quiet = false;
  bool help = false;
};

// Returns an error message for a bad command line.
std::optional<std::string> ParseOptions(int argc, const char* const* argv, Options& options);
std::string HelpText();

}  // namespace modemsim
