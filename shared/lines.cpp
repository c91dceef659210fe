#include "shared/lines.h"

#include <algorithm>
#include <cstring>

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

size_t LineReader::Find(char c) const {
  const void* at = std::memchr(bytes_.data() + position_, c, bytes_.size() - position_);
  return at == nullptr ? bytes_.size() : static_cast<size_t>(static_cast<const char*>(at) - bytes_.data());
}

LineReader::LineReader(std::string_view bytes, LineRule rule)
    : bytes_(rule == LineRule::kEdited ? WithoutTrailingBlankLines(bytes) : bytes), rule_(rule) {
  if (rule_ == LineRule::kEdited) {
    next_cr_ = Find('\r');
    next_lf_ = Find('\n');
  }
}

std::optional<std::string_view> LineReader::Next() {
  if (AtEnd()) return std::nullopt;
  size_t end = position_;
  if (rule_ == LineRule::kEdited) {
    // The next CR and the next LF are each searched for again only once the
    // reading has passed them, so no byte is looked at twice for either.
    if (next_cr_ < position_) next_cr_ = Find('\r');
    if (next_lf_ < position_) next_lf_ = Find('\n');
    end = std::min(next_cr_, next_lf_);
  } else {
    end = std::min(bytes_.find('\r', position_), bytes_.size());
  }
  std::string_view line = bytes_.substr(position_, end - position_);
  position_ = end + 1;
  if (end < bytes_.size() && bytes_[end] == '\r' && position_ < bytes_.size() && bytes_[position_] == '\n')
    ++position_;
  return line;
}

std::string FirstLine(std::string_view bytes) {
  LineReader reader(bytes);
  return std::string(reader.Next().value_or(std::string_view()));
}

std::string_view Columns(std::string_view line, size_t first, size_t last) {
  if (first < 1 || first > line.size() || last < first) return {};
  return line.substr(first - 1, last - first + 1);
}

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t";
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace shared
