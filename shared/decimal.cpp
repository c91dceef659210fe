#include "shared/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace shared {

namespace {

// The characters of a number as the conversion takes them. The fields of the
// station's files fit in the array; a longer one goes on to the heap.
class NumberText {
 public:
  void Add(char c) {
    if (size_ < sizeof short_) {
      short_[size_] = c;
    } else {
      if (size_ == sizeof short_) long_.assign(short_, size_);
      long_ += c;
    }
    ++size_;
  }
  // Drops everything from position `at` on.
  void Cut(size_t at) {
    size_ = at;
    if (size_ > sizeof short_) long_.resize(size_);
  }
  size_t size() const { return size_; }
  const char* data() const { return size_ <= sizeof short_ ? short_ : long_.data(); }
  std::string Copy() const { return std::string(data(), size_); }

 private:
  char short_[64];
  size_t size_ = 0;
  std::string long_;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

double ReadDecimalText(std::string_view field) {
  NumberText number;
  enum class Stage { kSign, kWhole, kFraction, kExponentSign, kExponent };
  Stage stage = Stage::kSign;
  bool digits = false;
  bool exponent_digits = false;
  size_t exponent_at = 0;
  for (char c : field) {
    if (IsBlank(c)) continue;
    bool digit = c >= '0' && c <= '9';
    if (stage == Stage::kSign && (c == '+' || c == '-')) {
      if (c == '-') number.Add(c);  // the conversion below takes no '+'
      stage = Stage::kWhole;
    } else if ((stage == Stage::kSign || stage == Stage::kWhole) && digit) {
      number.Add(c);
      digits = true;
      stage = Stage::kWhole;
    } else if ((stage == Stage::kSign || stage == Stage::kWhole) && c == '.') {
      number.Add(c);
      stage = Stage::kFraction;
    } else if (stage == Stage::kFraction && digit) {
      number.Add(c);
      digits = true;
    } else if ((stage == Stage::kWhole || stage == Stage::kFraction) && digits &&
               (c == 'e' || c == 'E' || c == 'd' || c == 'D')) {
      exponent_at = number.size();
      number.Add('e');
      stage = Stage::kExponentSign;
    } else if (stage == Stage::kExponentSign && (c == '+' || c == '-')) {
      number.Add(c);
      stage = Stage::kExponent;
    } else if ((stage == Stage::kExponentSign || stage == Stage::kExponent) && digit) {
      number.Add(c);
      exponent_digits = true;
      stage = Stage::kExponent;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  if ((stage == Stage::kExponentSign || stage == Stage::kExponent) && !exponent_digits)
    number.Cut(exponent_at);  // an exponent mark without digits adds nothing
  double value = 0;
  std::from_chars_result read = std::from_chars(number.data(), number.data() + number.size(), value);
  if (read.ec == std::errc::result_out_of_range) {
    // Past the range of a double: the C conversion's answer (infinity, or the
    // nearest tiny value), as these files were always read.
    value = std::strtod(number.Copy().c_str(), nullptr);
  }
  return std::isfinite(value) ? value : 0;
}

namespace {
template <typename T>
T RoundTo(double value) {
  if (std::isnan(value)) return 0;
  double rounded = std::nearbyint(value);  // the default rounding mode: halves to even
  if (rounded <= std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
  if (rounded >= std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
  return static_cast<T>(rounded);
}
}  // namespace

int16_t RoundToInt16(double value) { return RoundTo<int16_t>(value); }
int32_t RoundToInt32(double value) { return RoundTo<int32_t>(value); }

}  // namespace shared
