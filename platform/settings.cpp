/*
 * Builds the emulated PC's settings from environment variables; an unset or empty variable leaves
 * the default of PcSettings standing. ReadPcSettings starts from a fresh struct, so AskWallDisplay
 * has to come after it, on the struct it returned.
 */
#include "platform/settings.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <strings.h>

namespace platform {

namespace {
const char* Get(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}
bool IsNo(const char* value) {
  return strcasecmp(value, "0") == 0 || strcasecmp(value, "no") == 0 ||
         strcasecmp(value, "off") == 0 || strcasecmp(value, "none") == 0;
}
}  // namespace

PcSettings ReadPcSettings() {
  PcSettings settings;
  if (const char* v = Get("PELORIX_BACKEND"); v != nullptr && strcasecmp(v, "memory") == 0)
    settings.backend = BackendKind::kMemory;
  if (const char* v = Get("PELORIX_SCALE")) {
    settings.scale_fit = strcasecmp(v, "fit") == 0;
    // Text without leading digits and negative numbers both end as 0; "2x" gives 2.
    settings.scale = settings.scale_fit ? 0 : std::max(0, std::atoi(v));
  }
  if (const char* v = Get("PELORIX_FULLSCREEN")) settings.fullscreen = !IsNo(v);
  // "vga" matches no branch and keeps 0xF, all four modes; so does an unknown word.
  if (const char* v = Get("PELORIX_ADAPTER")) {
    // Bits: 1 text, 2 the 320 x 200 mode, 4 640 x 350, 8 640 x 480.
    if (strcasecmp(v, "ega") == 0) settings.accepted_modes = 0x7;
    else if (strcasecmp(v, "cga") == 0) settings.accepted_modes = 0x3;
    else if (strcasecmp(v, "text") == 0) settings.accepted_modes = 0x1;
  }
  if (const char* v = Get("PELORIX_MOUSE")) settings.mouse_driver = !IsNo(v);
  if (const char* v = Get("PELORIX_SCREENSHOT_DIR")) settings.screenshot_dir = v;
  return settings;
}

void AskWallDisplay(PcSettings& settings) {
  // Asks the environment, because in the struct a value the user chose and a default look the
  // same.
  if (Get("PELORIX_FULLSCREEN") == nullptr) settings.fullscreen = true;
  if (Get("PELORIX_SCALE") == nullptr) settings.scale_fit = true;
  settings.hide_still_pointer = true;
  settings.close_is_stray = true;
}

}  // namespace platform
