#include "shared/decimal.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace shared {

double ReadDecimal(std::string_view field) {
  std::string number;
  enum class Stage { kSign, kWhole, kFraction, kExponentSign, kExponent };
  Stage stage = Stage::kSign;
  bool digits = false;
  bool exponent_digits = false;
  for (char c : field) {
    if (c == ' ' || c == '\t' || c == '\n') continue;
    bool digit = c >= '0' && c <= '9';
    if (stage == Stage::kSign && (c == '+' || c == '-')) {
      number += c;
      stage = Stage::kWhole;
    } else if ((stage == Stage::kSign || stage == Stage::kWhole) && digit) {
      number += c;
      digits = true;
      stage = Stage::kWhole;
    } else if ((stage == Stage::kSign || stage == Stage::kWhole) && c == '.') {
      number += c;
      stage = Stage::kFraction;
    } else if (stage == Stage::kFraction && digit) {
      number += c;
      digits = true;
    } else if ((stage == Stage::kWhole || stage == Stage::kFraction) && digits &&
               (c == 'e' || c == 'E' || c == 'd' || c == 'D')) {
      number += 'e';
      stage = Stage::kExponentSign;
    } else if (stage == Stage::kExponentSign && (c == '+' || c == '-')) {
      number += c;
      stage = Stage::kExponent;
    } else if ((stage == Stage::kExponentSign || stage == Stage::kExponent) && digit) {
      number += c;
      exponent_digits = true;
      stage = Stage::kExponent;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  if ((stage == Stage::kExponentSign || stage == Stage::kExponent) && !exponent_digits) {
    number.erase(number.find('e'));  // an exponent mark without digits adds nothing
  }
  double value = std::strtod(number.c_str(), nullptr);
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
