// Free-format list input: the list reader on its own, Xyminmax.txt into the
// area extent, and Fwylabel.txt placed and printed on a zoom view.
#include <string>

#include "fwymap/freeway/freeway.h"
#include "fwymap/freeway/freeway_lines.h"
#include "fwymap/region/station_file.h"
#include "shared/list_input.h"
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
  std::string_view bytes = fuzz::Bytes(data, size);

  // Label records until the end: every record takes at least one byte, so
  // the reading ends.
  shared::ListReader list(bytes);
  size_t records = 0;
  while (!list.AtEnd() && !list.ReadPastEnd()) {
    list.NextNumber();
    list.NextNumber();
    std::string text = list.NextText();
    fuzz::Require(text.size() <= size, "a text longer than its input");
    fuzz::Require(++records <= size, "a record that took no byte");
  }

  uint64_t file_size = fuzz::PutSizedFile("Xyminmax.txt", bytes);
  fuzz::PutSizedFile("Fwylabel.txt", bytes);
  freeway::WorldWindow region = {static_cast<float>(fuzz::kRegionXMin), static_cast<float>(fuzz::kRegionXMax),
                                 static_cast<float>(fuzz::kRegionYMin),
                                 static_cast<float>(fuzz::kRegionYMax)};
  std::string problem = freeway::ReadAreaExtent(*map);
  fuzz::Require((file_size > freeway::kExtentFileBytes) == fuzz::RefusedAsTooLarge(problem, "Xyminmax.txt"),
                "Xyminmax.txt read past its bound, or refused within it");
  if (problem.empty()) {
    const freeway::WorldWindow& e = map->AreaExtent;
    fuzz::Require(e.XMin < e.XMax && e.YMin < e.YMax, "an extent without area was taken");
    region = e;
  }
  // A zoom window of a tenth of the region, and the region itself.
  float dx = region.XMax - region.XMin, dy = region.YMax - region.YMin;
  freeway::WorldWindow zoom = {region.XMin + 0.4f * dx, region.XMin + 0.5f * dx, region.YMin + 0.4f * dy,
                               region.YMin + 0.5f * dy};
  pc->pc.screen().SetMode(platform::VideoMode::kVga640x480);
  for (const freeway::WorldWindow& window : {zoom, region}) {
    if (!(window.XMin < window.XMax && window.YMin < window.YMax)) continue;
    problem = freeway::PlaceLabels(pc->pc, region, window);
    fuzz::Require(fuzz::NamesFile(problem, "Fwylabel.txt"), "a label problem without its file");
    fuzz::Require((file_size > freeway::kLabelFileBytes) == fuzz::RefusedAsTooLarge(problem, "Fwylabel.txt"),
                  "Fwylabel.txt read past its bound, or refused within it");
  }
  return 0;
}
