// Lines of a file: a line ends at CR, and an LF right after it is taken with it.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace shared {

class LineReader {
 public:
  explicit LineReader(std::string_view bytes) : bytes_(bytes) {}
  bool AtEnd() const { return position_ >= bytes_.size(); }
  // The next line without its end; nothing at the end of the file. A file
  // whose last line has no CR gives that line too.
  std::optional<std::string> Next();

 private:
  std::string_view bytes_;
  size_t position_ = 0;
};

// The first line of a text, as the readers of result and status files take it.
std::string FirstLine(std::string_view bytes);

// Characters a to b (from 1) of a line; positions beyond its end are absent.
std::string_view Columns(std::string_view line, size_t first, size_t last);

}  // namespace shared
