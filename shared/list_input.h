// Free-format list input: numbers and texts separated by commas, blanks
// (after numbers) and line ends, texts optionally in double quotes.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace shared {

class ListReader {
 public:
  explicit ListReader(std::string_view bytes) : bytes_(bytes) {}
  // True when no byte is left (the end-of-file test made before a record).
  bool AtEnd() const { return position_ >= bytes_.size(); }
  // True once an item was asked for past the end of the input.
  bool ReadPastEnd() const { return read_past_end_; }
  // A number ends at a comma, a blank or the end of a line; none gives 0.
  double NextNumber();
  // A quoted text runs to the next quote (commas allowed); an unquoted one to
  // the next comma or the end of the line.
  std::string NextText();

 private:
  void SkipLeading();
  void SkipSeparator();
  bool AtLineEnd() const;
  std::string_view bytes_;
  size_t position_ = 0;
  bool read_past_end_ = false;
};

}  // namespace shared
