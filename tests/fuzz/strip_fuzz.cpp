// The background strip files: the header, the length against the strip
// buffer, both stored-image layouts, and the strip put on the screen.
#include <string>

#include "fwymap/region/strip_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
fuzz::MemoryPc* pc = nullptr;
freeway::StripBuffer* strip = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::MakeScratchDir();
  pc = new fuzz::MemoryPc;
  strip = new freeway::StripBuffer;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InScratchDir here;
  platform::Image image;
  if (platform::DecodePlanarImage(data, size, image))
    fuzz::Require(image.pixels.size() == static_cast<size_t>(image.width) * image.height,
                  "planar image size");
  if (freeway::DecodeTwoBitImage(data, size, image))
    fuzz::Require(image.pixels.size() == static_cast<size_t>(image.width) * image.height,
                  "two-bit image size");

  uint64_t file_size = fuzz::PutSizedFile("Map0.grh", fuzz::Bytes(data, size));
  platform::Screen& screen = pc->pc.screen();
  struct Layout {
    platform::VideoMode mode;
    int colours;
  };
  for (Layout layout :
       {Layout{platform::VideoMode::kVga640x480, 16}, Layout{platform::VideoMode::kCga320, 4}}) {
    freeway::ReadStrip("Map0.grh", platform::ReadDirectoryNames(), *strip);
    fuzz::Require(strip->got <= freeway::kStripHeaderBytes + freeway::kStripBufferBytes,
                  "more read than the strip buffer holds");
    fuzz::Require(strip->file.size() == freeway::kStripHeaderBytes + freeway::kStripBufferBytes,
                  "the strip buffer changed its size");
    fuzz::Require(freeway::SameStrip(*strip, *strip), "a reading differs from itself");
    std::string problem = freeway::DecodeStrip("Map0.grh", *strip, layout.colours, image);
    // No strip file is past 64 KiB; a larger one is not opened.
    fuzz::Require((file_size > 64 * 1024) == fuzz::RefusedAsTooLarge(problem, "Map0.grh"),
                  "Map0.grh opened past its bound, or refused within it");
    if (!problem.empty()) continue;
    screen.SetMode(layout.mode);
    screen.SetPixelWindow();
    // The first band and the last, as the map puts them back.
    screen.PutXor(0, 0, image);
    screen.PutXor(0, 48.0 * 9 - 1, image);
  }
  return 0;
}
