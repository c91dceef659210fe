/*
 * Lays environment variables over the default settings and passes a screen descriptor on as
 * decimal text. Get treats an empty variable as unset, so ReadHostSettings changes a field only
 * when its variable has text. AskWallDisplay runs on settings already read, yet looks at the
 * environment again, because a stored value cannot tell a default from a choice.
 */
#include "platform/host/environment.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

constexpr const char* kScreenVariable = "PELORIX_SCREEN_FD";

const char* Get(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// Any other text counts as yes, "2" as much as "yes".
bool IsNo(const char* value) {
  return strcasecmp(value, "0") == 0 || strcasecmp(value, "no") == 0 ||
         strcasecmp(value, "off") == 0 || strcasecmp(value, "none") == 0;
}

}  // namespace

HostSettings ReadHostSettings() {
  HostSettings settings;
  if (const char* v = Get("PELORIX_BACKEND")) settings.backend = v;
  if (const char* v = Get("PELORIX_SCALE")) {
    settings.window.scale_fit = strcasecmp(v, "fit") == 0;
    // atoi gives 0 for text that is no number and max lifts negatives: "3" stays 3, while "-2" and
    // "big" both become 0.
    settings.window.scale = settings.window.scale_fit ? 0 : std::max(0, std::atoi(v));
  }
  if (const char* v = Get("PELORIX_FULLSCREEN")) settings.window.fullscreen = !IsNo(v);
  if (const char* v = Get("PELORIX_SCREENSHOT_DIR")) settings.window.screenshot_dir = v;
  // "ega" gives 1 + 2 + 4 = 0x7, which leaves out 640 x 480; "vga" or an unknown name keeps the
  // default mask.
  if (const char* v = Get("PELORIX_ADAPTER")) {
    // Bits: 1 text, 2 the 320 x 200 mode, 4 640 x 350, 8 640 x 480.
    if (strcasecmp(v, "ega") == 0) settings.pc.accepted_modes = 0x7;
    else if (strcasecmp(v, "cga") == 0) settings.pc.accepted_modes = 0x3;
    else if (strcasecmp(v, "text") == 0) settings.pc.accepted_modes = 0x1;
  }
  if (const char* v = Get("PELORIX_MOUSE")) settings.pc.mouse_driver = !IsNo(v);
  return settings;
}

void AskWallDisplay(HostSettings& settings) {
  if (Get("PELORIX_FULLSCREEN") == nullptr) settings.window.fullscreen = true;
  if (Get("PELORIX_SCALE") == nullptr) settings.window.scale_fit = true;
  settings.window.hide_still_pointer = true;
  settings.window.close_is_stray = true;
}

std::string LockDirectory() {
  const char* chosen = Get(kLockDirectoryVariable);
  return chosen != nullptr ? chosen : kLockDirectory;
}

int InheritedScreenHandle() {
  const char* value = std::getenv(kScreenVariable);
  return value != nullptr ? std::atoi(value) : -1;
}

// The final 1 overwrites a handle inherited from a parent, so later children receive this one.
void HandScreenToChildren(int handle) { setenv(kScreenVariable, std::to_string(handle).c_str(), 1); }

}  // namespace platform
