// Location names said as drivers know them.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fwymap/region/place_names.h"

namespace {

using freeway::NamingDetector;

// PlainName gets one location text and the route the detector stands on, with no help from other
// detectors. The route matters for connectors, which are named after the road at the other end:
// "EB 118 TO WB 210 CON" is "SR-118 connector" on 210 but "I-210 connector" on 118. An empty
// expected name means the text holds nothing a driver would know, as with "CALL BOX 481" or a bare
// "7".
TEST(PlaceNames, EachNameByItself) {
  struct Case {
    const char* location;
    int route;
    const char* plain;
  };
  for (const Case& c : std::vector<Case>{
           {"FLORENCE 2", 405, "Florence"},
           {"MAGNOLIA2", 5, "Magnolia"},
           {"1GRAND 1", 5, "Grand"},
           {"17TH 1", 5, "17th"},
           {"N/O RTE 60 1", 605, "North of SR-60"},
           {"N OF 91 (3)", 605, "North of SR-91"},
           {"N OF 2", 5, "North of SR-2"},
           {"S OF 5", 605, "South of I-5"},
           {"AVE 26", 110, "Avenue 26"},
           {"SEVENTH AVE 1", 710, "Seventh Ave"},
           {"RTE 71 / GAREY AVE 2", 10, "SR-71 / Garey Ave"},
           {"S/B 605 TO E/B 10", 10, "I-605 connector"},
           {"EB 118 TO WB 210 CON", 210, "SR-118 connector"},
           {"EB 118 TO WB 210 CON", 118, "I-210 connector"},
           {"NB405-W22 Conn", 405, "SR-22 connector"},
           {"SB405 - SB605", 405, "I-605 connector"},
           {"W/B ANAHEIM - S/B710", 710, "Anaheim - I-710"},
           {"N/B 710-FM 60", 710, "SR-60 connector"},
           {"241N TO 91E ADVANCE", 241, "SR-91 connector"},
           {"FM 105 EB", 405, "I-105 connector"},
           {"E/B 60 W/O 71", 60, "West of SR-71"},
           {"S/B 405 - NO OF 10", 405, "North of I-10"},
           {"57 SB LAMBERT MVDS", 57, "Lambert"},
           {"DYER1 OR MVDS", 55, "Dyer"},
           {"ALAMEDA 2 NB", 710, "Alameda"},
           {"IRVINE BLVD 2 FSTRK", 261, "Irvine Blvd"},
           {"98TH / WB CENTURY", 405, "98th / Century"},
           {"GREENLEAF/SEPULVEDA", 605, "Greenleaf / Sepulveda"},
           {"CRBN CYN @ BOX 484", 57, "Carbon Canyon"},
           {"Springdale & GGrove", 22, "Springdale & Garden Grove"},
           {"E. Of Route 43 Exit", 22, "East of Route 43"},
           {"AT CHAPMAN OFF", 5, "Chapman"},
           {"RTE 10 EB", 5, "I-10"},
           {"MCFADDEN", 405, "McFadden"},
           {"PCH", 110, "PCH"},
           {"Harry S. Bridges", 110, "Harry S Bridges"},
           {"LOCATION 51", 142, ""},
           {"CALL BOX 481", 142, ""},
           {"TMS 5020 NB", 405, ""},
           {"133-2", 133, ""},
           {"", 5, ""},
           {" - / ", 5, ""},
           {"N/O", 5, ""},
           {"7", 5, ""},
           {"TO 5", 5, "I-5 connector"},
           {"\t\x01ORANGE\x7f 2", 5, "Orange"},
       }) {
    EXPECT_EQ(freeway::PlainName(c.location, c.route), c.plain) << c.location << " on " << c.route;
  }
}

// Builds a detector that always has a position, since the fifth field is HasPosition; x and y are
// its easting and northing.
NamingDetector At(int route, char direction, double postmile, const char* location, double x, double y) {
  return {route, direction, postmile, location, true, x, y};
}

// Names mended from the others: cut words completed from the other names
// and the towns, or cut cleanly; placeholders take the nearest real name of
// the road; a name used far apart gets its town.
TEST(PlaceNames, NamesFromEachOther) {
  // The towns lie 20 km apart on one line, so the nearest one is plain for each x below. BURBANK
  // at x = 500 is by Sherman Oaks and takes that town's name, while the one at 19500 is by Burbank
  // itself and stays as it is.
  const std::vector<freeway::Town> towns = {{"Sherman Oaks", 0, 0}, {"Burbank", 20000, 0}, {"Yorba Linda", 40000, 0}};
  // The order here is the order of `want`. LOCATION 51 at postmile 1.0 E is only 0.1 from KRAEMER
  // on the W side and 1.2 from VALENCIA, yet must become Valencia: a name in the same direction
  // wins over a nearer one across the road. WARD must stay whole although WARDLOW begins with it.
  const std::vector<NamingDetector> detectors = {
      At(405, 'N', 60.0, "BURBANK 1", 500, 0),
      At(405, 'N', 60.2, "BURBANK 2", 700, 0),
      At(5, 'N', 140.0, "BURBANK", 19500, 0),
      At(142, 'E', 1.0, "LOCATION 51", 39000, 0),
      At(142, 'E', 1.5, "LOCATION 52", 39100, 0),
      At(142, 'E', 2.2, "VALENCIA", 39200, 0),
      At(142, 'W', 1.1, "KRAEMER", 39000, 0),
      At(57, 'N', 10.0, "IMPERIAL HWY & VALEN", 38000, 100),
      At(57, 'N', 5.0, "ORANGETHOR", 37000, 100),
      At(57, 'S', 5.0, "ORANGETHORPE", 37000, 100),
      At(91, 'E', 3.0, "BROOKHUR1", 36000, 100),
      At(91, 'E', 3.2, "BROOKHURST", 36200, 100),
      At(91, 'E', 30.0, "YORBA LI1", 40000, 100),
      At(210, 'E', 30.0, "SIERRA MADRE V1", 21000, 100),
      At(22, 'E', 7.8, "WARD", 35000, 100),
      At(405, 'S', 30.0, "WARDLOW", 30000, 100),
  };
  const std::vector<std::string> names = freeway::DriverNames(detectors, towns);
  const std::vector<std::string> want = {
      "Burbank, Sherman Oaks", "Burbank, Sherman Oaks", "Burbank",
      "Valencia", "Valencia", "Valencia", "Kraemer",
      "Imperial Hwy & Valencia",
      "Orangethorpe", "Orangethorpe",
      "Brookhurst", "Brookhurst",
      "Yorba Linda",
      "Sierra Madre",
      "Ward", "Wardlow",
  };
  // Stops here on a wrong length, because the loop below indexes both lists by the same i.
  ASSERT_EQ(names.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(names[i], want[i]) << detectors[i].Location;

  // A road of placeholders alone takes the other direction's name, and none is left empty.
  const std::vector<std::string> lone = freeway::DriverNames(
      {At(142, 'E', 1.0, "LOCATION 44", 0, 0), At(142, 'W', 1.2, "LAMBERT", 0, 0)}, {});
  EXPECT_EQ(lone[0], "Lambert");
}

// Reads a data file up to its end marker. A missing file is recorded as a failure but still gives
// an empty list, so callers must check the size before they index.
std::vector<std::string> Lines(const std::string& name) {
  std::ifstream in(std::string(PELORIX_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Binary mode can leave the CR of a CRLF line end, which would keep the comparison with END
    // from matching.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "END" || line.rfind("0,0,\"END\"", 0) == 0) break;
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) fields.push_back(field);
  // getline gives no field after a final tab, so the empty last one is added by hand: "a\tb\t"
  // yields three fields, not two.
  if (!line.empty() && line.back() == '\t') fields.push_back("");
  return fields;
}

// Every name of the region's place file, with the legend's place names
// where the page finds them (each label's place from its cell).
TEST(PlaceNames, NoRegionNameIsADetectorLabel) {
  const std::vector<std::string> places = Lines("Sensor.loc"), sensors = Lines("Sensor.utm");
  // The two files are paired line by line, so unequal lengths would give detectors the wrong
  // positions.
  ASSERT_EQ(places.size(), sensors.size());
  ASSERT_GT(places.size(), 1900u);
  std::vector<NamingDetector> detectors;
  for (size_t i = 0; i < places.size(); ++i) {
    const std::vector<std::string> f = Fields(places[i]);
    ASSERT_EQ(f.size(), 7u) << places[i];
    std::stringstream utm(sensors[i]);
    std::string name;
    NamingDetector d{std::stoi(f[2]), f[3][0], std::stod(f[4]), f[6], false, 0, 0};
    // True only when a name and both coordinates can be read; otherwise the detector stays in the
    // list without a position, which keeps the indexes aligned.
    d.HasPosition = static_cast<bool>(utm >> name >> d.Easting >> d.Northing);
    detectors.push_back(d);
  }
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  ASSERT_EQ(std::sscanf(Lines("Xyminmax.txt").at(0).c_str(), "%lf,%lf,%lf,%lf", &x_min, &x_max, &y_min, &y_max), 4);
  std::vector<freeway::Town> towns;
  // Rows count downward while northing grows upward, hence 30 - row below. An eight-letter label
  // is moved (8 / 2 - 1) * 172 = 516 m east, and 229 m is half a cell's height.
  for (const std::string& line : Lines("Fwylabel.txt")) {
    int row = 0;
    double column = 0;
    char text[64] = {};
    // Lines of another form are skipped, as are empty labels, because %[ needs at least one
    // character. The limit of 63 leaves room for the terminating zero.
    if (std::sscanf(line.c_str(), "%d,%lf,\"%63[^\"]\"", &row, &column, text) != 3) continue;
    const std::string label = text;
    if (label.find_first_not_of("0123456789") == std::string::npos) continue;  // a freeway number
    // The label's text is centred within 2.5 km of its place, in cells of
    // the zoom view (172 by 458 m) from its anchor.
    towns.push_back({label, x_min + column * (x_max - x_min) / 80 + (label.size() / 2.0 - 1) * 172,
                     y_min + (30 - row) * (y_max - y_min) / 30 + 229});
  }
  // Catches a label format that the scan above would otherwise skip without a word.
  ASSERT_GT(towns.size(), 40u);

  const std::vector<std::string> names = freeway::DriverNames(detectors, towns);
  ASSERT_EQ(names.size(), detectors.size());
  // A number at the end is a route's ("North of I-10", "East of Route 43")
  // or an avenue's ("Avenue 26").
  const std::regex detector_number(R"((^|[^-0-9])[0-9]+$)");
  // Excuses names the previous pattern catches. "SR-60" needs no excuse, since the dash before its
  // digits already keeps it from matching.
  const std::regex numbered_road(R"((^Avenue|\bRoute) [0-9]+$)");
  // Three letters are needed after a digit so that ordinals pass: "17th" has only two, while
  // "1Grand" is caught.
  const std::regex glued(R"([A-Za-z][0-9]|[0-9][A-Za-z]{3})");
  const std::regex placeholder(R"(^(Location|Call Box|Tms|Midpoint)\b|^[0-9 -]*$)", std::regex::icase);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    SCOPED_TRACE(detectors[i].Location + " -> " + n);
    EXPECT_FALSE(n.empty());
    EXPECT_FALSE(std::regex_search(n, detector_number) && !std::regex_search(n, numbered_road));
    EXPECT_FALSE(std::regex_search(n, glued));
    EXPECT_FALSE(std::regex_search(n, placeholder));
    EXPECT_EQ(n.find("  "), std::string::npos);
    // Setting PLACE_NAMES_LIST to any value prints each road, raw location and resulting name for
    // reading by eye.
    if (getenv("PLACE_NAMES_LIST")) std::printf("%d%c\t%s\t%s\n", detectors[i].Route, detectors[i].Direction, detectors[i].Location.c_str(), n.c_str());
  }
}

}  // namespace
