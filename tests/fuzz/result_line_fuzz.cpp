// The map's readers of the fetch program's files: the outcome field of the
// first line of Brevanor.msg, and on "OK" the status line of Sensor.sta
// plotted over the installed detector table.
#include <string>

#include "fwymap/freeway/freeway.h"
#include "platform/host/files.h"
#include "shared/lines.h"
#include "shared/result_message.h"
#include "shared/sensor_status.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
// The detector table is loaded once at start-up and kept in the map for all runs. Each run stores
// its input as the message file, checks that it reads back unchanged and takes the outcome from
// its first line. Only an outcome that begins with OK leads on: the same bytes then serve as the
// status file, and the line read from them is plotted over the table.
fuzz::MemoryPc* pc = nullptr;
freeway::MapState* map = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pc = new fuzz::MemoryPc;
  map = new freeway::MapState;
  // Read before the working directory changes, so that a relative source path still resolves.
  std::optional<std::string> sensors =
      platform::ReadWholeFile(PELORIX_SOURCE_DIR "/data/Sensor.utm", fuzz::kAnyFileBytes);
  fuzz::MakeScratchDir();
  fuzz::InScratchDir here;
  // Without the installed table the target still starts, on a file that holds just the end line.
  fuzz::PutFile("Sensor.utm", sensors.value_or("END\r\n"));
  freeway::ReadDetectorTable(*map);
  map->MapWindow = {static_cast<float>(fuzz::kRegionXMin), static_cast<float>(fuzz::kRegionXMax),
                    static_cast<float>(fuzz::kRegionYMin), static_cast<float>(fuzz::kRegionYMax)};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InScratchDir here;
  std::string_view bytes = fuzz::Bytes(data, size);
  uint64_t file_size = fuzz::PutSizedFile("BREVANOR.MSG", bytes);
  // Written in capitals and asked for in mixed case, so the reader has to find the file whatever
  // the case of its name.
  std::optional<std::string> message =
      platform::ReadWholeFile("Brevanor.msg", shared::kResultMessageFileBytes);
  if (file_size > shared::kResultMessageFileBytes) {
    fuzz::Require(!message, "a message file past its bound was read");
    // Nor is a status file as large.
    file_size = fuzz::PutSizedFile("SENSOR.STA", bytes);
    std::string states = "kept";
    std::string problem = freeway::ReadSensorStatus(states);
    fuzz::Require(file_size <= shared::kSensorStatusFileBytes ||
                      (states.empty() && fuzz::RefusedAsTooLarge(problem, "Sensor.sta")),
                  "Sensor.sta read past its bound");
    return 0;
  }
  // The mark never reached the file, so it has to go before the comparison.
  if (bytes.substr(0, 2) == fuzz::kLargeFileMark && size >= 3) bytes.remove_prefix(3);
  fuzz::Require(message && *message == bytes, "the message file not read back whole");
  std::string first = shared::FirstLine(*message);
  fuzz::Require(first.find('\r') == std::string::npos && first.size() <= size, "a first line past its CR");
  std::string_view fetch_result = shared::ReadResultLine(first).Result;
  fuzz::Require(fetch_result.size() <= 12, "an outcome field longer than 12 characters");
  if (fetch_result.substr(0, 2) != "OK") return 0;

  fuzz::PutFile("SENSOR.STA", bytes);
  std::string states = "kept";
  std::string problem = freeway::ReadSensorStatus(states);
  // Exactly one of the two strings may be empty; the starting text "kept" would show up if a
  // failed read left the old states in place.
  fuzz::Require(problem.empty() == !states.empty(), "states taken with a problem, or none without one");
  fuzz::Require(states.find('\r') == std::string::npos, "a status line past its CR");
  map->StatusText = states;
  pc->pc.screen().SetMode(platform::VideoMode::kVga640x480);
  freeway::PlotDetectors(pc->pc, *map);
  return 0;
}
