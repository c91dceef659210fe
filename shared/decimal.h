// Numbers as the station's files write them, and the rounding of the PC.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace shared {

// Reads a decimal number from a text field: blanks, tabs and line feeds
// anywhere are ignored; an optional sign, digits, a point with fraction and an
// exponent are taken; reading stops at the first character that cannot
// continue the number; a field without digits gives 0. ReadDecimalText
// converts any field from its characters; ReadDecimal, inline for the
// geometry files' readers call it for every field, reads blanks and a whole
// number (most of their fields) without a conversion and hands it the rest.
double ReadDecimalText(std::string_view field);
inline double ReadDecimal(std::string_view field) {
  constexpr size_t kExactDigits = 15;  // whole numbers this long are exact in a double
  size_t at = 0;
  while (at < field.size() && (field[at] == ' ' || field[at] == '\t' || field[at] == '\n')) ++at;
  const size_t first_digit = at;
  uint64_t whole = 0;
  const size_t digits_end = field.size() - first_digit < kExactDigits ? field.size() : first_digit + kExactDigits;
  for (; at < digits_end; ++at) {
    const unsigned digit = static_cast<unsigned char>(field[at]) - unsigned{'0'};
    if (digit > 9) break;
    whole = whole * 10 + digit;
  }
  if (at == field.size() && at > first_digit) return static_cast<double>(whole);
  return ReadDecimalText(field);
}

// Nearest whole number, halves to the even neighbour, kept within the type.
int16_t RoundToInt16(double value);
int32_t RoundToInt32(double value);

}  // namespace shared
