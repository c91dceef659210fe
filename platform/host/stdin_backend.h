// Keys from standard input, for programs without a window of their own:
// raw and non-blocking on a terminal (restored at exit), or the bytes a
// parent program feeds in the keyboard's own form.
#pragma once
#include "platform/pc/backend.h"

namespace platform {

class StdinBackend final : public Backend {
 public:
  StdinBackend();
  ~StdinBackend() override;
  void Pump(Keyboard& keyboard, const ScreenState& screen) override;
  void Wait(Keyboard& keyboard, const ScreenState& screen, int wait_ms) override;
  PointerState Pointer() override { return {}; }
  void ForgetPresses() override {}
  void ShowPointer(bool) override {}
  bool CloseRequested() override { return false; }
  int InputHandle() const override;

 private:
  bool terminal_ = false;
  bool closed_ = false;  // end of input: waits then only sleep
  int saved_flags_ = 0;
};

}  // namespace platform
