// Text of the published files.
#pragma once
#include <string>
#include <string_view>

namespace publish {

// Text for HTML and SVG: the five characters that markup uses escaped.
std::string HtmlText(std::string_view text);

}  // namespace publish
