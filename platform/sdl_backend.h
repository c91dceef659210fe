// The station's window: the frame at an integer scale in a fixed 4:3 area,
// keys and the pointer from the window, Print Screen saves the frame.
#pragma once
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/settings.h"

namespace platform {

class SdlBackend final : public Backend {
 public:
  // nullptr when no window can be opened (the reason in `error`).
  static std::unique_ptr<SdlBackend> Open(const PcSettings& settings, std::string* error);
  ~SdlBackend() override;
  void Pump(Keyboard& keyboard, const ScreenState& screen) override;
  void Wait(Keyboard& keyboard, const ScreenState& screen, int wait_ms) override;
  PointerState Pointer() override { return pointer_.Look(); }
  void ForgetPresses() override { pointer_.Forget(); }
  void ShowPointer(bool visible) override;
  bool CloseRequested() override { return close_requested_; }

  struct Window;  // the SDL objects, known only to the implementation

 private:
  explicit SdlBackend(const PcSettings& settings);
  void Present(const ScreenState& screen);
  void SaveScreenshot(const ScreenState& screen);
  PcSettings settings_;
  std::unique_ptr<Window> window_;
  PointerTracker pointer_;
  bool pointer_visible_ = false;
  bool close_requested_ = false;
  bool must_present_ = true;
  uint32_t shown_serial_ = 0;
  VideoMode shown_mode_ = VideoMode::kText80;
};

}  // namespace platform
