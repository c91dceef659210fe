/*
 * Rewrites each byte outside printable ASCII as a longer, printable form.
 */
#include "shared/visible_text.h"

#include <cstdio>

namespace shared {

std::string VisibleText(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      out += '^';
      // Flipping bit 0x40 turns 0x0D into 'M' and 0x7F into '?'.
      out += static_cast<char>(c ^ 0x40);
    } else if (c >= 0x80) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace shared
