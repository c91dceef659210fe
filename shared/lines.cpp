#include "shared/lines.h"

namespace shared {

std::optional<std::string> LineReader::Next() {
  if (AtEnd()) return std::nullopt;
  size_t end = bytes_.find('\r', position_);
  if (end == std::string_view::npos) end = bytes_.size();
  std::string line(bytes_.substr(position_, end - position_));
  position_ = end + 1;
  if (position_ < bytes_.size() && bytes_[position_] == '\n') ++position_;
  return line;
}

std::string FirstLine(std::string_view bytes) {
  LineReader reader(bytes);
  return reader.Next().value_or(std::string());
}

std::string_view Columns(std::string_view line, size_t first, size_t last) {
  if (first < 1 || first > line.size() || last < first) return {};
  return line.substr(first - 1, last - first + 1);
}

}  // namespace shared
