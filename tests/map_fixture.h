// A station directory of the test's own files and a PC on the memory screen,
// for the tests of the area map's readers and drawing.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fwymap/region/map_state.h"
#include "platform/host/files.h"
#include "platform/pc/clock.h"
#include "platform/pc/memory_backend.h"
#include "platform/pc/pc.h"
#include "platform/pc/screen.h"
#include "tests/station_dir.h"

namespace map_fixture {

using test_support::StationDir;

// A PC with a memory screen and a clock the test sets.
struct MemoryPc {
  explicit MemoryPc(platform::LocalTime start = {2026, 12, 17, 5, 9, 5, 30, 0})
      : clock(start), backend(clock), pc(clock, backend) {}
  platform::FakeClock clock;
  platform::MemoryBackend backend;
  platform::Pc pc;
};

// An installed file of data/, as it is.
inline std::string Installed(const std::string& name) {
  std::string path = std::string(PELORIX_SOURCE_DIR) + "/data/" + name;
  return platform::ReadWholeFile(path, test_support::kAnyFileBytes).value_or("");
}

// A strip file: the mark 253, two words not used, the length, the data.
inline std::string StripFile(const std::vector<uint8_t>& data, uint8_t mark = 253) {
  std::string bytes;
  bytes += static_cast<char>(mark);
  bytes.append(4, '\0');
  bytes += static_cast<char>(data.size() & 0xFF);
  bytes += static_cast<char>(data.size() >> 8 & 0xFF);
  bytes.append(data.begin(), data.end());
  return bytes;
}

// A full-width strip of one colour, stored as the 16-colour modes store it.
inline std::string SolidStrip(int colour, int width = 640, int height = 49) {
  platform::Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * height, static_cast<uint8_t>(colour));
  return StripFile(platform::EncodePlanarImage(image));
}

inline void UseWindow(freeway::MapState& map, float x_min, float x_max, float y_min, float y_max) {
  map.AreaExtent = {x_min, x_max, y_min, y_max};
  map.MapWindow = map.AreaExtent;
}

// How many pixels of the frame have this colour.
inline int CountColour(const platform::Screen& screen, int colour) {
  int count = 0;
  for (int row = 0; row < screen.height(); ++row)
    for (int column = 0; column < screen.width(); ++column)
      count += screen.PixelAt(column, row) == colour;
  return count;
}

inline std::string TextAt(const platform::Screen& screen, int row, int column, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>(screen.CharacterAt(row, column + i));
  return text;
}

}  // namespace map_fixture
