// Lines of a file: a line ends at CR, and an LF right after it is taken with it.
#pragma once
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace shared {

enum class LineRule {
  // The fetch program's files: only CR ends a line; an LF inside a line is
  // one of its characters (a status line may hold one).
  kCrOnly,
  // The installed files, which people edit: an LF alone ends a line too, and
  // blank lines after the last line are no lines, so a file edited on Linux
  // reads as the same file with CR LF.
  kEdited,
};

class LineReader {
 public:
  explicit LineReader(std::string_view bytes, LineRule rule = LineRule::kCrOnly);
  bool AtEnd() const { return position_ >= bytes_.size(); }
  // The next line without its end, a view of the bytes given (valid as long
  // as they are); nothing at the end of the file. A file whose last line has
  // no CR gives that line too.
  // Inline: the readers of the larger files call it for every line.
  std::optional<std::string_view> Next() {
    if (AtEnd()) return std::nullopt;
    const char* const text = bytes_.data();
    const size_t size = bytes_.size();
    // Each search ends where the next line begins, so no byte is looked at
    // twice, whichever of CR and LF a file lacks.
    size_t end = position_;
    if (rule_ == LineRule::kEdited) {
      while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
    } else {
      end = std::min(bytes_.find('\r', position_), size);
    }
    const std::string_view line(text + position_, end - position_);
    position_ = end + 1;
    if (end < size && text[end] == '\r' && position_ < size && text[position_] == '\n') ++position_;
    return line;
  }

 private:
  std::string_view bytes_;
  LineRule rule_;
  size_t position_ = 0;
};

// The first line of a text, as the readers of result and status files take it.
std::string FirstLine(std::string_view bytes);

// Characters a to b (from 1) of a line; positions beyond its end are absent.
inline std::string_view Columns(std::string_view line, size_t first, size_t last) {
  if (first < 1 || first > line.size() || last < first) return {};
  return line.substr(first - 1, last - first + 1);
}

// The text without the blanks and tabs around it.
std::string_view TrimBlanks(std::string_view text);

}  // namespace shared
