// The PC character set (code page 437) as bitmap glyphs, one byte a row,
// the most significant bit leftmost.
#pragma once

namespace platform {

extern const unsigned char kFont8x16[256 * 16];
extern const unsigned char kFont8x14[256 * 14];
extern const unsigned char kFont8x8[256 * 8];

}  // namespace platform
