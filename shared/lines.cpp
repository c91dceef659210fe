#include "shared/lines.h"

#include <algorithm>

namespace shared {

namespace {

// The text up to the end of its last line that holds more than blanks and
// tabs, that line's end included.
std::string_view WithoutTrailingBlankLines(std::string_view bytes) {
  size_t last = bytes.find_last_not_of(" \t\r\n");
  if (last == std::string_view::npos) return {};
  size_t end = bytes.find_first_of("\r\n", last + 1);
  if (end == std::string_view::npos) return bytes;
  if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
  return bytes.substr(0, end + 1);
}

}  // namespace

LineReader::LineReader(std::string_view bytes, LineRule rule)
    : bytes_(rule == LineRule::kEdited ? WithoutTrailingBlankLines(bytes) : bytes), rule_(rule) {}

std::string FirstLine(std::string_view bytes) {
  LineReader reader(bytes);
  return std::string(reader.Next().value_or(std::string_view()));
}

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t";
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace shared
