// The BIOS video mode behind a GraphicsMode of the map state, for the
// screens that re-enter the mode ChooseGraphicsMode picked.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/pc/screen.h"

namespace freeway {

// Nothing for a GraphicsMode other than 12, 9 or 1.
std::optional<platform::VideoMode> VideoModeOf(int16_t graphics_mode);

}  // namespace freeway
