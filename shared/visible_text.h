// Text from outside (a modem's words, a caller's bytes) as a terminal or a
// log may show it.
#pragma once

#include <string>
#include <string_view>

namespace shared {

// Control characters as ^X and bytes beyond ASCII as <hex>: never sent on raw,
// so they can neither move a terminal's cursor nor start a line of their own.
std::string VisibleText(std::string_view text);

}  // namespace shared
