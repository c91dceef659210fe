// Where the window shows the frame: whole scales by default, the largest
// 4:3 size with PELORIX_SCALE=fit; modes of fewer rows centred in height.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/host/sdl_backend.h"
#include "platform/host/environment.h"

namespace {

using platform::WindowArea;

// Compares whole rectangles, so the offsets are checked as well as the sizes. Without fit the
// picture is 640x480 times a whole number; with fit the tighter side of the window sets the size
// and the other side is split into equal bars.
TEST(WindowArea, WholeScalesOrTheLargestThatKeepsTheShape) {
  struct Case {
    int out_w, out_h;
    bool fit;
    WindowArea area;
  };
  // In 1920x1080 the whole scale is 2, as 3 would need 1440 rows; that leaves (1920-1280)/2 = 320
  // and (1080-960)/2 = 60. A 300x200 window still gets scale 1, so its offsets go negative:
  // (300-640)/2 = -170.
  const Case cases[] = {
      {640, 480, false, {0, 0, 640, 480}},       {640, 480, true, {0, 0, 640, 480}},
      {1920, 1080, false, {320, 60, 1280, 960}}, {1920, 1080, true, {240, 0, 1440, 1080}},
      {1280, 1024, false, {0, 32, 1280, 960}},   {1280, 1024, true, {0, 32, 1280, 960}},
      {1366, 768, true, {171, 0, 1024, 768}},    {1000, 1000, true, {0, 125, 1000, 750}},
      {300, 200, false, {-170, -140, 640, 480}}, {800, 600, true, {0, 0, 800, 600}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::PictureArea(c.out_w, c.out_h, c.fit), c.area) << c.out_w << "x" << c.out_h << " " << c.fit;
}

TEST(WindowArea, ModesOfFewerRowsAreCentredAtTheAreasScale) {
  struct Case {
    WindowArea area;
    int shown_w, shown_h;
    WindowArea place;
  };
  // The scale comes from the area, as in 1440/640 = 2.25: 350 rows give 787.5, cut to 787, and the
  // top is (1080-787)/2 = 146.5, cut to 146.
  const Case cases[] = {
      {{0, 0, 640, 480}, 640, 350, {0, 65, 640, 350}},
      {{320, 60, 1280, 960}, 640, 350, {320, 190, 1280, 700}},
      {{240, 0, 1440, 1080}, 640, 480, {240, 0, 1440, 1080}},
      {{240, 0, 1440, 1080}, 640, 350, {240, 146, 1440, 787}},
      {{240, 0, 1440, 1080}, 640, 400, {240, 90, 1440, 900}},  // mode 1, doubled
  };
  for (const Case& c : cases) {
    WindowArea got = platform::PicturePlace(c.area, c.shown_w, c.shown_h);
    EXPECT_EQ(got, c.place) << c.area.w << " " << c.shown_h << ": " << got.x << "," << got.y << " " << got.w << "x"
                            << got.h;
  }
}

// A wall display asks for the whole display at the fitting size; what the
// PC's settings name themselves still holds.
TEST(WindowArea, WallDisplayTakesTheDisplayUnlessTheSettingsSayOtherwise) {
  struct Case {
    const char* fullscreen;  // nullptr: not set
    const char* scale;
    bool wall;
    bool want_fullscreen, want_fit;
    int want_scale;
  };
  // An empty value leaves the wall's choices standing, as an unset one does. The two variables act
  // separately: "0" for fullscreen does not stop the fitting.
  const Case cases[] = {
      {nullptr, nullptr, false, false, false, 0}, {nullptr, "fit", false, false, true, 0},
      {nullptr, "FIT", false, false, true, 0},    {"1", "3", false, true, false, 3},
      {nullptr, nullptr, true, true, true, 0},    {"0", nullptr, true, false, true, 0},
      {nullptr, "2", true, true, false, 2},       {"", "", true, true, true, 0},
  };
  for (const Case& c : cases) {
    auto put = [](const char* name, const char* value) {
      // The environment outlives a row, so a value left from the row before would be read here.
      if (value == nullptr) unsetenv(name);
      else setenv(name, value, 1);
    };
    put("PELORIX_FULLSCREEN", c.fullscreen);
    put("PELORIX_SCALE", c.scale);
    platform::HostSettings host = platform::ReadHostSettings();
    if (c.wall) platform::AskWallDisplay(host);
    const platform::WindowSettings& settings = host.window;
    const std::string name = std::string(c.fullscreen ? c.fullscreen : "-") + " " + (c.scale ? c.scale : "-") +
                             (c.wall ? " wall" : "");
    EXPECT_EQ(settings.fullscreen, c.want_fullscreen) << name;
    EXPECT_EQ(settings.scale_fit, c.want_fit) << name;
    EXPECT_EQ(settings.scale, c.want_scale) << name;
    EXPECT_EQ(settings.hide_still_pointer, c.wall) << name;
  }
  // Later tests in the same process must not see the last row's values.
  unsetenv("PELORIX_FULLSCREEN");
  unsetenv("PELORIX_SCALE");
}

}  // namespace
