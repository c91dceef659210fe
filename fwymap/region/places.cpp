// Where each detector is, and the station's text in UTF-8.
#include "fwymap/region/places.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fwymap/region/map_state.h"
#include "shared/lines.h"

namespace freeway {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

// Code page 437 above 127.
constexpr uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Writes at most three bytes, which covers codes up to 0xFFFF and so every entry of the 16-bit
// table. 0x00E9 takes the middle branch: 0xC0 | 3 is 0xC3 and 0x80 | 0x29 is 0xA9.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// One field of a Sensor.loc line: a TAB ends it.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    // Empty fields are kept, and a line with n TABs gives n + 1 fields, so six TABs make the seven
    // that TakePlaceLine asks for.
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

bool AllDigits(std::string_view text) {
  // Nine digits at most, so the value fits an int and the atoi and atol calls on such text cannot
  // overflow.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

// A postmile as the metadata writes it: digits, a point, three digits.
bool ReadPostmile(std::string_view text, double& miles) {
  // For "12.345" the point is at 2 and 6 - 2 - 1 = 3 digits follow. ".345" fails, because
  // AllDigits refuses an empty text, and so does a sign or a second point. On failure miles is not
  // touched.
  size_t point = text.find('.');
  if (point == std::string_view::npos || !AllDigits(text.substr(0, point)) ||
      !AllDigits(text.substr(point + 1)) || text.size() - point - 1 != 3)
    return false;
  miles = std::strtod(std::string(text).c_str(), nullptr);
  return true;
}

// A line of Sensor.loc for the detector `place`: false when it is not
// a good line for it, and `place` then stays as it was.
bool TakePlaceLine(std::string_view line, DetectorPlace& place) {
  std::vector<std::string_view> f = Fields(line);
  if (f.size() != 7 || shared::TrimBlanks(f[0]) != place.Name) return false;
  if (!AllDigits(f[1]) || !AllDigits(f[2]) || f[3].size() != 1 ||
      std::string_view("NSEW").find(f[3][0]) == std::string_view::npos || !AllDigits(f[5]))
    return false;
  // Read into a local first: the last check has to pass before any field of place is written.
  double postmile = 0;
  if (!ReadPostmile(f[4], postmile)) return false;
  place.Station = std::string(f[1]);
  place.Route = std::atoi(std::string(f[2]).c_str());
  place.Direction = f[3][0];
  place.Postmile = postmile;
  place.Location = Cp437ToUtf8(shared::TrimBlanks(f[6]));
  return true;
}

}  // namespace

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Control characters, TAB and line ends among them, become '?'. Bytes from 0x80 up grow to two
    // or three bytes, so the result can be longer than the text.
    if (byte >= 0x80)
      AppendUtf8(out, kCp437High[byte - 0x80]);
    else if (byte < 0x20 || byte == 0x7F)
      out += '?';
    else
      out += c;
  }
  return out;
}

DetectorPlace PlaceOfName(std::string_view name) {
  static constexpr std::string_view kDistricts = "123456789ABCDEF";
  DetectorPlace place;
  place.Name = Cp437ToUtf8(name);
  // A name of another shape comes back with just its Name filled in.
  if (name.size() < 4 || !IsDigit(name[0]) || !IsDigit(name[1]) || !IsDigit(name[2])) return place;
  if (std::string_view("NSEW").find(name[3]) == std::string_view::npos) return place;
  place.Route = (name[0] - '0') * 100 + (name[1] - '0') * 10 + (name[2] - '0');
  place.Direction = name[3];
  std::string_view code = name.substr(4);
  size_t district = code.empty() ? std::string_view::npos : kDistricts.find(code[0]);
  // The district's position in the list plus one goes before five digits: "405N712345" gives 7 *
  // 100000 + 12345 = 712345, and with an A in place of the 7 it is 10 * 100000 + 12345 = 1012345.
  if (district != std::string_view::npos && code.size() == 6 && AllDigits(code.substr(1)))
    place.Station = std::to_string(static_cast<long>(district + 1) * 100000 + std::atol(std::string(code.substr(1)).c_str()));
  if (place.Route == 0) place.Direction = 0;
  return place;
}

std::vector<DetectorPlace> DetectorPlacesOf(std::string_view sensor_file,
                                            std::optional<std::string_view> places_file) {
  std::vector<DetectorPlace> places;
  shared::LineReader lines(sensor_file, shared::LineRule::kEdited);
  // Entry 0 is the first line of the file. Detectors beyond kDetectorCapacity are left out.
  while (!lines.AtEnd() && places.size() < static_cast<size_t>(kDetectorCapacity)) {
    std::optional<std::string_view> line = lines.Next();
    if (!line || line->compare(0, 3, "END") == 0) break;
    places.push_back(PlaceOfName(shared::TrimBlanks(shared::Columns(*line, 1, 10))));
  }
  if (!places_file) return places;
  shared::LineReader place_lines(*places_file, shared::LineRule::kEdited);
  // The two files are read in step, line n of the second belonging to detector n. A line that is
  // bad or names another detector is used up all the same, and that detector keeps what its name
  // told.
  for (DetectorPlace& place : places) {
    std::optional<std::string_view> line = place_lines.Next();
    if (!line || *line == "END") break;
    DetectorPlace read = place;
    if (TakePlaceLine(*line, read)) place = read;
  }
  return places;
}

std::string RoadName(int route, char direction) {
  if (route <= 0 || direction == 0) return "other";
  // Unlike RouteLabel this knows no list of map routes: 43 with 'N' gives "SR-43 North".
  static constexpr int kInterstates[] = {5, 10, 105, 110, 210, 405, 605, 710};
  std::string prefix = "SR-";
  for (int i : kInterstates)
    if (i == route) prefix = "I-";
  if (route == 101) prefix = "US-";
  // Whatever is not N, S or E reads as West, so the caller must pass one of the four letters, or 0
  // for none.
  const char* way = direction == 'N' ? "North" : direction == 'S' ? "South" : direction == 'E' ? "East" : "West";
  return prefix + std::to_string(route) + " " + way;
}

std::string PlaceText(std::string_view location) {
  bool lower = false;
  for (char c : location) lower = lower || IsLower(c);
  std::string text(location);
  // Any lower-case letter means the text already has its mixed case, and it is returned unchanged.
  if (lower) return text;
  bool word_start = true;
  for (char& c : text) {
    if (IsUpper(c) && !word_start) c = static_cast<char>(c - 'A' + 'a');
    // Digits and apostrophes count as inside a word, so "7TH" becomes "7th" and "KING'S" becomes
    // "King's".
    word_start = !(IsUpper(c) || IsLower(c) || IsDigit(c) || c == '\'');
  }
  return text;
}

}  // namespace freeway
