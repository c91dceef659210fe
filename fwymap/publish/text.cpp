/*
 * Escapes text for markup and for JSON, and works out hex codes and edge colours for marks on a
 * black ground. The functions share no state; EdgeOnBlack alone leans on a helper, Luminance.
 */
#include "fwymap/publish/text.h"

#include <cmath>
#include <cstdio>

namespace publish {

// Escape a text exactly once: a second pass turns "&amp;" into "&amp;amp;".
std::string HtmlText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string JsonQuoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, bytes of 0x80 and above would be negative and pass for control
    // characters.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

namespace {

// Relative luminance of a colour of the sRGB space.
double Luminance(uint32_t rgb) {
  double sum = 0;
  const double weights[3] = {0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; ++i) {
    const double c = ((rgb >> (16 - 8 * i)) & 0xFF) / 255.0;
    sum += weights[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}

}  // namespace

uint32_t EdgeOnBlack(uint32_t rgb) {
  // Black has luminance 0, so its side of the contrast ratio is just 0.05.
  if ((Luminance(rgb) + 0.05) / 0.05 >= 3) return 0;
  uint32_t edge = 0;
  // Averages each channel with 255, rounding up: 0xAA0000 becomes 0xD58080. No channel falls below
  // 0x80, so an edge is never 0.
  for (int shift = 0; shift <= 16; shift += 8) edge |= ((((rgb >> shift) & 0xFF) + 0xFF + 1) / 2) << shift;
  return edge;
}

std::string HexColour(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFF);
  return text;
}

}  // namespace publish
