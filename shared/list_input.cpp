/*
 * Takes a text apart one item at a time. NextNumber and NextText each skip leading white space,
 * cut out the item and then take its separator, all by moving one shared position forward, so the
 * caller must ask for items in the order and kind the input holds them.
 */
#include "shared/list_input.h"

#include "shared/decimal.h"

namespace shared {

bool ListReader::AtLineEnd() const {
  return position_ >= bytes_.size() || bytes_[position_] == '\r' || bytes_[position_] == '\n';
}

void ListReader::SkipLeading() {
  while (position_ < bytes_.size()) {
    char c = bytes_[position_];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
    ++position_;
  }
  // Nothing but white space was left. The caller still gets 0 or an empty text, and only
  // ReadPastEnd tells that from a real item.
  if (position_ >= bytes_.size()) read_past_end_ = true;
}

// After an item: blanks, then one comma or one line end, belong to it.
void ListReader::SkipSeparator() {
  while (position_ < bytes_.size() && (bytes_[position_] == ' ' || bytes_[position_] == '\t'))
    ++position_;
  if (position_ >= bytes_.size()) return;
  if (bytes_[position_] == ',') {
    // One comma goes, no more, so an empty item keeps its place: "5,,7" reads as 5, 0, 7.
    ++position_;
  } else if (bytes_[position_] == '\r') {
    ++position_;
    if (position_ < bytes_.size() && bytes_[position_] == '\n') ++position_;
  } else if (bytes_[position_] == '\n') {
    ++position_;
  }
}

double ListReader::NextNumber() {
  SkipLeading();
  size_t start = position_;
  while (position_ < bytes_.size() && bytes_[position_] != ',' && bytes_[position_] != ' ' &&
         bytes_[position_] != '\t' && !AtLineEnd())
    ++position_;
  double value = ReadDecimal(bytes_.substr(start, position_ - start));
  SkipSeparator();
  return value;
}

std::string ListReader::NextText() {
  // Blanks before a text are skipped, line ends too, as before a number.
  SkipLeading();
  std::string text;
  if (position_ < bytes_.size() && bytes_[position_] == '"') {
    size_t close = bytes_.find('"', position_ + 1);
    // Without a closing quote the text runs to the end of the input, line ends included.
    if (close == std::string_view::npos) close = bytes_.size();
    text = std::string(bytes_.substr(position_ + 1, close - position_ - 1));
    position_ = close < bytes_.size() ? close + 1 : close;
    // Whatever stands between the closing quote and the separator is dropped.
    while (position_ < bytes_.size() && bytes_[position_] != ',' && !AtLineEnd()) ++position_;
  } else {
    size_t start = position_;
    while (position_ < bytes_.size() && bytes_[position_] != ',' && !AtLineEnd()) ++position_;
    text = std::string(bytes_.substr(start, position_ - start));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  }
  SkipSeparator();
  return text;
}

}  // namespace shared
