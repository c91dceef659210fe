// Numbers as the station's files write them, and the rounding of the PC.
#pragma once
#include <cstdint>
#include <string_view>

namespace shared {

// Reads a decimal number from a text field: blanks, tabs and line feeds
// anywhere are ignored; an optional sign, digits, a point with fraction and an
// exponent are taken; reading stops at the first character that cannot
// continue the number; a field without digits gives 0.
double ReadDecimal(std::string_view field);

// Nearest whole number, halves to the even neighbour, kept within the type.
int16_t RoundToInt16(double value);
int32_t RoundToInt32(double value);

}  // namespace shared
