// Text of the published files.
#pragma once
#include <string>
#include <string_view>

namespace freeway {

struct SlowList;

// Text for HTML and SVG: the five characters that markup uses escaped.
std::string HtmlText(std::string_view text);

// What the map shows, for those who cannot see it: its alternative text.
std::string VectorMapLabel(const SlowList& list);

}  // namespace freeway
