// Text of the published files.
#pragma once
#include <string>
#include <string_view>

namespace publish {

// Text for HTML and SVG: the five characters that markup uses escaped.
std::string HtmlText(std::string_view text);

// `text` as a JSON string, quoted: quotes, backslashes and control
// characters escaped.
std::string JsonQuoted(std::string_view text);

// A mark of colour `rgb` (0xRRGGBB) on black stands out at 3 : 1 or more;
// below that, it is edged in its own colour half-way to white, and this is
// that edge's 0xRRGGBB; otherwise 0.
uint32_t EdgeOnBlack(uint32_t rgb);
// "#AA0000"
std::string HexColour(uint32_t rgb);

}  // namespace publish
