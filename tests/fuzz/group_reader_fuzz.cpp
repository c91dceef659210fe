// The four-line group reader of Coast.utm and Fwy.utm: the groups as read,
// the coast table and the freeway segment table with their capacities, and
// the lines drawn from them.
#include <string>

#include "fwymap/freeway/freeway.h"
#include "fwymap/freeway/freeway_lines.h"
#include "fwymap/region/group_reader.h"
#include "fwymap/region/station_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
fuzz::MemoryPc* pc = nullptr;
freeway::MapState* map = nullptr;
freeway::SegmentTable* segments = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::MakeScratchDir();
  pc = new fuzz::MemoryPc;
  map = new freeway::MapState;
  segments = new freeway::SegmentTable;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InScratchDir here;
  std::string_view bytes = fuzz::Bytes(data, size);

  // The reader itself, with a caller that takes a few pieces and then no more.
  int offered = 0;
  freeway::GroupReport report = freeway::ReadPointGroups(bytes, [&](const freeway::GroupPiece& piece) {
    fuzz::Require(piece.first.easting_field.size() <= 6 && piece.first.northing_field.size() <= 7,
                  "a point field is wider than its columns");
    return ++offered <= 40;
  });
  fuzz::Require(report.pieces <= offered, "more pieces counted than offered");
  fuzz::Require(report.end != freeway::GroupEnd::kStopped || offered == 41, "stopped without a full table");

  uint64_t file_size = fuzz::PutSizedFile("Coast.utm", bytes);
  fuzz::PutSizedFile("Fwy.utm", bytes);
  // A file that is there may be refused only with a message that names it;
  // one past its bound is not read.
  std::string problem = freeway::ReadCoastTable(*map);
  fuzz::Require(fuzz::NamesFile(problem, "Coast.utm"), "a coast problem without its file");
  fuzz::Require((file_size > freeway::kCoastFileBytes) == fuzz::RefusedAsTooLarge(problem, "Coast.utm"),
                "Coast.utm read past its bound, or refused within it");
  int coast_count = static_cast<int>(map->CoastCount);
  fuzz::Require(map->CoastCount == coast_count && coast_count % 2 == 1 && coast_count >= 1 &&
                    coast_count <= freeway::kCoastCapacity + 1,
                "CoastCount out of its range");
  problem = freeway::ReadFreewaySegments(*segments);
  fuzz::Require(fuzz::NamesFile(problem, "Fwy.utm"), "a segment problem without its file");
  fuzz::Require(!fuzz::RefusedAsTooLarge(problem, "Fwy.utm") || segments->SegmentCount == 0,
                "segments kept from a file past its bound");
  fuzz::Require(segments->SegmentCount >= 0 && segments->SegmentCount <= freeway::kSegmentCapacity,
                "SegmentCount out of its range");

  platform::Screen& screen = pc->pc.screen();
  map->MapWindow = {static_cast<float>(fuzz::kRegionXMin), static_cast<float>(fuzz::kRegionXMax),
                    static_cast<float>(fuzz::kRegionYMin), static_cast<float>(fuzz::kRegionYMax)};
  screen.SetMode(platform::VideoMode::kVga640x480);
  freeway::DrawAreaOverlay(pc->pc, *map);
  screen.SetWindow(fuzz::kRegionXMin, fuzz::kRegionYMin, fuzz::kRegionXMax, fuzz::kRegionYMax);
  freeway::DrawFreewaySegments(pc->pc, *segments);
  return 0;
}
