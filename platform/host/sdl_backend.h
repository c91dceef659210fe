// The station's window: the frame at an integer scale (or, asked for, the
// largest size) in a fixed 4:3 area, keys and the pointer from the window,
// Print Screen saves the frame.
#pragma once
#include <memory>
#include <string>

#include "platform/pc/backend.h"
#include "platform/host/environment.h"

namespace platform {

// A rectangle of window pixels.
struct WindowArea {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const WindowArea&) const = default;
};

// The 4:3 area of a window or display `out_w` x `out_h` that shows the
// frame, centred: 640 x 480 times the largest whole scale that fits, or
// with `fit` the largest 4:3 size at all (1440 x 1080 on 1920 x 1080).
WindowArea PictureArea(int out_w, int out_h, bool fit);
// Where a picture of `shown_w` x `shown_h` (at most 640 x 480) goes in that
// area: at the area's scale, centred in height as the modes of fewer rows are.
WindowArea PicturePlace(const WindowArea& area, int shown_w, int shown_h);

class SdlBackend final : public Backend {
 public:
  // nullptr when no window can be opened (the reason in `error`).
  static std::unique_ptr<SdlBackend> Open(const WindowSettings& settings, std::string* error);
  ~SdlBackend() override;
  void Pump(Keyboard& keyboard, const ScreenState& screen) override;
  void Wait(Keyboard& keyboard, const ScreenState& screen, int wait_ms) override;
  PointerState Pointer() override { return pointer_.Look(); }
  void ForgetPresses() override { pointer_.Forget(); }
  void ShowPointer(bool visible) override;
  bool CloseRequested() override { return close_requested_; }
  bool EscapeDown() override { return escape_down_; }

  struct Window;  // the SDL objects, known only to the implementation

 private:
  explicit SdlBackend(const WindowSettings& settings);
  void Present(const ScreenState& screen);
  void SaveScreenshot(const ScreenState& screen);
  bool PointerShows() const;
  WindowSettings settings_;
  std::unique_ptr<Window> window_;
  PointerTracker pointer_;
  bool pointer_visible_ = false;
  bool close_requested_ = false;
  bool escape_down_ = false;
  uint64_t pointer_moved_ms_ = 0;  // SDL ticks of the last move or press
  bool pointer_drawn_ = false;
  bool must_present_ = true;
  uint32_t shown_serial_ = 0;
  VideoMode shown_mode_ = VideoMode::kText80;
};

}  // namespace platform
