// Sensor.utm: the detector table with its capacity, and the detectors drawn
// from it on the area map in every status class.
#include <string>

#include "fwymap/freeway/freeway.h"
#include "fwymap/region/station_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
fuzz::MemoryPc* pc = nullptr;
freeway::MapState* map = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::MakeScratchDir();
  pc = new fuzz::MemoryPc;
  map = new freeway::MapState;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InScratchDir here;
  uint64_t file_size = fuzz::PutSizedFile("Sensor.utm", fuzz::Bytes(data, size));
  std::string problem = freeway::ReadDetectorTable(*map);
  fuzz::Require(fuzz::NamesFile(problem, "Sensor.utm"), "a detector problem without its file");
  fuzz::Require((file_size > freeway::kDetectorFileBytes) == fuzz::RefusedAsTooLarge(problem, "Sensor.utm"),
                "Sensor.utm read past its bound, or refused within it");
  int count = static_cast<int>(map->DetectorCount);
  fuzz::Require(map->DetectorCount == count && count >= 0 && count <= freeway::kDetectorCapacity,
                "DetectorCount out of its range");

  // Every class in turn, and a status text one longer than the table.
  map->StatusText.clear();
  for (int j = 0; j <= count; ++j) map->StatusText += "0123-"[j % 5];
  map->MapWindow = {static_cast<float>(fuzz::kRegionXMin), static_cast<float>(fuzz::kRegionXMax),
                    static_cast<float>(fuzz::kRegionYMin), static_cast<float>(fuzz::kRegionYMax)};
  pc->pc.screen().SetMode(platform::VideoMode::kVga640x480);
  freeway::PlotDetectors(pc->pc, *map);
  return 0;
}
