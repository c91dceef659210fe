// Text of the published files.
#pragma once
#include <string>
#include <string_view>

namespace freeway {

// Text for HTML and SVG: the five characters that markup uses escaped.
std::string HtmlText(std::string_view text);

}  // namespace freeway

namespace freeway {
struct SlowList;
// What the map shows, as its alternative text.
std::string VectorMapLabel(const SlowList& list);
}  // namespace freeway
