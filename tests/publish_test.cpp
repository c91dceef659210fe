// The published map: positions in degrees, detectors' places, the slow
// stretches, the open data with hostile text, and the files of a
// publication, which are replaced together or not at all.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fwymap/region/map_state.h"
#include "fwymap/publish/open_data.h"
#include "fwymap/publish/publish.h"
#include "fwymap/publish/slow_stretches.h"
#include "platform/host/png.h"
#include "platform/pc/screen.h"
#include "tests/station_dir.h"
#include "tools/mapdata/geometry.h"

namespace {

using freeway::DetectorPlace;
using publish::FetchNote;
using freeway::MapState;
using publish::SlowList;

// The PC's zone for one test: Pacific time by its rule, without tz files.
class PacificTime {
 public:
  // Saves the caller's TZ and then sets a POSIX rule: eight hours behind UTC, daylight time from
  // the second Sunday of March to the first Sunday of November. tzset makes the C library take up
  // the new value.
  PacificTime() {
    const char* old = getenv("TZ");
    had_ = old != nullptr;
    // The text is copied before setenv runs, because the pointer from getenv may no longer hold
    // the old value once the environment changes.
    if (had_) old_ = old;
    setenv("TZ", "PST8PDT,M3.2.0,M11.1.0", 1);
    tzset();
  }
  // Puts back what the constructor found, so the tests that run later in this process see their
  // own zone. A TZ that was unset is removed again, not left as an empty string, which is a
  // different setting.
  ~PacificTime() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Tells an unset TZ from one set to an empty text; old_ is empty in both cases.
  bool had_ = false;
  std::string old_;
};

// A round trip over a grid of 0.05 degrees: each point goes out through ToUtm and comes back
// through UtmToLatLon, and the largest error in either coordinate is kept. It bounds the
// disagreement between the two conversions, so a change to the constants of one alone shows up
// here.
TEST(UtmToLatLon, AgreesWithProjOverTheRegion) {
  mapdata::Projection projection;
  double worst = 0;
  for (double lat = 33.5; lat <= 34.5; lat += 0.05) {
    for (double lon = -119.0; lon <= -117.4; lon += 0.05) {
      mapdata::Point utm = projection.ToUtm({lat, lon});
      publish::LatLon back = publish::UtmToLatLon(utm.x, utm.y);
      worst = std::max({worst, std::abs(back.Latitude - lat), std::abs(back.Longitude - lon)});
    }
  }
  EXPECT_LT(worst, 1e-7) << "degrees; 1e-7 is about a centimetre";
}

TEST(DetectorPlaces, NamesRoutesAndStations) {
  struct Case {
    const char* name;
    int route;
    // 0 stands for no direction, as route 0 stands for no road.
    char direction;
    const char* station;
    const char* road;
  };
  const Case cases[] = {
      {"405N771826", 405, 'N', "771826", "I-405 North"}, {"005SC04198", 5, 'S', "1204198", "I-5 South"},
      {"002E8012AB", 2, 'E', "", "SR-2 East"},            {"101W", 101, 'W', "", "US-101 West"},
      {"405nC04198", 0, 0, "", "other"},                  {"I405N77182", 0, 0, "", "other"},
      {"405X771826", 0, 0, "", "other"},                  {"", 0, 0, "", "other"},
      {"000N771826", 0, 0, "771826", "other"},
  };
  for (const Case& c : cases) {
    DetectorPlace place = freeway::PlaceOfName(c.name);
    // The name is kept as it was given even when nothing in it could be read.
    EXPECT_EQ(place.Name, c.name);
    EXPECT_EQ(place.Route, c.route) << c.name;
    EXPECT_EQ(place.Direction, c.direction) << c.name;
    EXPECT_EQ(place.Station, c.station) << c.name;
    EXPECT_EQ(freeway::RoadName(place.Route, place.Direction), c.road) << c.name;
  }
  EXPECT_EQ(freeway::PlaceText("VERMONT AVE"), "Vermont Ave");
  EXPECT_EQ(freeway::PlaceText("I-110 / 7TH ST"), "I-110 / 7th St");
  EXPECT_EQ(freeway::PlaceText("La Canada"), "La Canada");
}

// Sensor.utm with LF line ends reads every name, as the map reads it; each
// line of Sensor.loc is taken only when it is good for its detector.
TEST(DetectorPlaces, SensorLinesAndTheRegionsPlaces) {
  // Eight detectors with three kinds of line end: LF, CRLF on the third line and a lone CR on the
  // fourth. A reader that knew only LF would run the fourth and fifth names together and find
  // seven.
  const std::string sensors =
      "010W717763     380000           3770000\n"
      "010W717764     380500           3770000\n"
      "010W717765     381000           3770000\r\n"
      "010W717766     381500           3770000\r"
      "010W717767     382000           3770000\n"
      "010W717768     382500           3770000\n"
      "010W717769     383000           3770000\n"
      "010W717770     383500           3770000\n"
      "END\n";
  // One fault per bad line. A bad line costs only its own detector: after four refused in a row,
  // the line of 717769 is still taken, with its LA BREA and 16.100.
  const std::string places =
      "010W717763\t717763\t10\tW\t17.350\t4\tVERMONT\r\n"
      "010W717764\t717764\t10\tW\t17.100\t4\t\n"                   // no name: still good
      "010W717765\t717765\t10\tW\t16.9\t4\tALAMEDA\r\n"             // postmile of one decimal
      "010W717799\t717799\t10\tW\t16.700\t4\tNORMANDIE\r\n"         // another detector's line
      "010W717767\t717767\t10\tW\t16.500\t4\tWESTERN\tEXTRA\r"      // a field too many
      "010W717768\t717768\t10\tX\t16.300\t4\tCRENSHAW\r\n"          // no direction
      "010W717769\t717769\t10\tW\t16.100\t4\tLA BREA\r\n";          // and the last line is missing
  std::vector<DetectorPlace> read = freeway::DetectorPlacesOf(sensors, places);
  ASSERT_EQ(read.size(), 8u);
  // A refused line gives neither a place nor a postmile, so ALAMEDA is dropped along with its
  // 16.9. The second detector differs: its place is empty but its postmile of 17.1 counts. A
  // postmile of -1 means there is none.
  const char* locations[] = {"VERMONT", "", "", "", "", "", "LA BREA", ""};
  const double postmiles[] = {17.35, 17.1, -1, -1, -1, -1, 16.1, -1};
  for (size_t i = 0; i < read.size(); ++i) {
    // The names run from 010W717763 to 010W717770 in the order of Sensor.utm, so i = 7 gives 63 +
    // 7 = 70.
    EXPECT_EQ(read[i].Name, "010W7177" + std::to_string(63 + i)) << i;
    EXPECT_EQ(read[i].Route, 10) << i;
    EXPECT_EQ(read[i].Direction, 'W') << i;
    EXPECT_EQ(read[i].Location, locations[i]) << i;
    EXPECT_DOUBLE_EQ(read[i].Postmile, postmiles[i]) << i;
  }
  EXPECT_EQ(read[0].Station, "717763");
  // Without the file, and with nothing useful in it, the names' own.
  for (const char* other : {"", "END\r\n", "garbage\r\n"}) {
    std::vector<DetectorPlace> plain = freeway::DetectorPlacesOf(sensors, std::string_view(other));
    ASSERT_EQ(plain.size(), 8u) << other;
    EXPECT_EQ(plain[0].Location, "") << other;
    EXPECT_EQ(plain[0].Station, "717763") << other;
  }
}

TEST(StationText, CodePage437BecomesUtf8) {
  // Bytes above 0x7F are read as code page 437 and written as UTF-8: 0x82 is an e with an acute
  // accent, 0xDB the full block.
  EXPECT_EQ(freeway::Cp437ToUtf8("Caf\x82 \x9C 5\xF8 \xDB\xB0"), "Caf\u00E9 \u00A3 5\u00B0 \u2588\u2591");
  // Control characters, here a tab and 0x7F, become question marks and are not passed on to the
  // page.
  EXPECT_EQ(freeway::Cp437ToUtf8("a\tb\x7F"), "a?b?");
  // The literal is split after \xA4 because a hex escape takes every hex digit that follows, and
  // "ada" is made of such digits. The text may stand in quotes or without them, as Venice does.
  std::vector<freeway::MapLabel> labels =
      publish::PlaceLabelsOf("14,13.05,\"La Ca\xA4" "ada\"\r\n25,45.45,\"405\"\r\n16,16.3,Venice\r\n"
                             "0,0,\"END\"\r\n3,3,\"Hidden\"\r\n");
  ASSERT_EQ(labels.size(), 2u) << "freeway numbers name no place; row 0 ends the file";
  EXPECT_EQ(labels[0].Text, "La Ca\u00F1ada");
  EXPECT_EQ(labels[0].Row, 14);
  EXPECT_EQ(labels[1].Text, "Venice");
}

TEST(NoteOfFetch, TheDataTimeOnlyFromWhatReads) {
  struct Case {
    const char* line;
    // The PC's time at the fetch. The stamp has no AM or PM, so this decides which half of the day
    // is meant: 05:30:01 is 17:30:01 when fetched at 17:31 and stays 05:30:01 when fetched at
    // 05:31. 12:15:00 fetched at 00:20 becomes 00:15:00.
    platform::LocalTime when;
    const char* result;
    // Empty when the line gives no time. A line that begins with a date, like the BUSY one, still
    // yields its result text but no data time.
    const char* data_time;
  };
  // Padding as on a screen line; the result text must come back without it, or "OK" would not
  // compare equal.
  const std::string blanks(52, ' ');
  const Case cases[] = {
      {"05:30:01 12-22-2026 OK", {2026, 12, 22, 3, 17, 31, 12, 0}, "OK", "12-22-2026 17:30:01"},
      {"05:30:01 12-22-2026 OK", {2026, 12, 22, 3, 5, 31, 12, 0}, "OK", "12-22-2026 05:30:01"},
      {"11:55:00 12-21-2026 OK", {2026, 12, 22, 3, 0, 5, 0, 0}, "OK", "12-21-2026 23:55:00"},
      {"12:15:00 12-22-2026 OK", {2026, 12, 22, 3, 12, 20, 0, 0}, "OK", "12-22-2026 12:15:00"},
      {"12:15:00 12-22-2026 OK", {2026, 12, 22, 3, 0, 20, 0, 0}, "OK", "12-22-2026 00:15:00"},
      {"17:30:00 12-22-2026 OK", {2026, 12, 22, 3, 17, 31, 0, 0}, "OK", "12-22-2026 17:30:00"},
      // A stamp whose date is no date: the day of the fetch, across midnight too.
      {"11:58:00 =cmd|'/c'  OK", {2026, 12, 22, 3, 17, 59, 0, 0}, "OK", "12-22-2026 23:58:00"},
      {"11:58:00 +1+2       OK", {2027, 1, 1, 6, 0, 1, 0, 0}, "OK", "12-31-2026 23:58:00"},
      {"11:58:00 02-30-2026 OK", {2026, 12, 22, 3, 11, 59, 0, 0}, "OK", "12-22-2026 11:58:00"},
      // No time to read: none at all.
      {"5:30 PM  12-22-2026 OK", {2026, 12, 22, 3, 17, 31, 0, 0}, "OK", ""},
      {"@SUM(1)  12-22-2026 OK", {2026, 12, 22, 3, 17, 31, 0, 0}, "OK", ""},
      {"12-22-2026 17:31:05 BUSY", {2026, 12, 22, 3, 17, 31, 5, 0}, "BUSY", ""},
      {"12-22-2026 17:31:05 ERR = \x8E", {2026, 12, 22, 3, 17, 31, 5, 0}, "ERR = \u00C4", ""},
  };
  for (const Case& c : cases) {
    FetchNote note = publish::NoteOfFetch(c.line + blanks, c.when, 5);
    EXPECT_EQ(note.ResultText, c.result) << c.line;
    EXPECT_EQ(note.DataTime, c.data_time) << c.line << " at " << c.when.hour;
    // HaveData must agree with DataTime: true exactly when the time is not empty.
    EXPECT_EQ(note.HaveData, *c.data_time != 0) << c.line;
    EXPECT_EQ(note.SteadySeconds, 5);
  }
}

TEST(PageTime, ZoneFromThePc) {
  // LocalTime carries no zone, so the abbreviation and the offset come from the process's TZ. It
  // has to be set before the first PageTimeOf.
  PacificTime zone;
  publish::PageTime winter = publish::PageTimeOf({2026, 12, 22, 3, 17, 30, 0, 0});
  EXPECT_EQ(winter.Text, "12-22-2026 17:30:00 PST");
  EXPECT_EQ(winter.Machine, "2026-12-22T17:30:00-08:00");
  // The same zone in July gives PDT and -07:00, so the offset must be worked out for the date
  // asked about and not for today.
  publish::PageTime summer = publish::PageTimeOf({2026, 7, 4, 7, 9, 5, 7, 0});
  EXPECT_EQ(summer.Text, "07-04-2026 09:05:07 PDT");
  EXPECT_EQ(summer.Machine, "2026-07-04T09:05:07-07:00");
}

// Three detectors with hostile names and places, and a stamp to match.
// The page's age of the data, in the words its script uses when the page is looked at.
TEST(PageAge, MinutesHoursThenDays) {
  const double minute = 60, hour = 3600;
  struct Case {
    double seconds;
    const char* text;
  };
  // Ages are cut, not rounded: 59 minutes 59 seconds is still 59 minutes. The cases sit on both
  // sides of each change of unit, at one minute, one hour and 48 hours. A part of zero minutes is
  // left out, and a negative age, as from a clock set back, reads as less than a minute.
  for (const Case& c : {Case{-5, "less than a minute"}, Case{59, "less than a minute"}, Case{minute, "1 minute"},
                        Case{59 * minute + 59, "59 minutes"}, Case{hour, "1 hour"},
                        Case{hour + minute, "1 hour 1 minute"}, Case{2 * hour + 30 * minute, "2 hours 30 minutes"},
                        Case{47 * hour + 59 * minute, "47 hours 59 minutes"}, Case{48 * hour, "2 days"},
                        Case{71 * hour + 59 * minute, "2 days"}, Case{72 * hour, "3 days"}})
    EXPECT_EQ(publish::AgeText(c.seconds), c.text) << c.seconds;
}

TEST(OpenData, HostileTextIsNeverAFormula) {
  auto map = std::make_unique<MapState>();
  map->DetectorCount = 4;
  map->DetectorX[1] = 398895;
  map->DetectorY[1] = 3738778;
  map->DetectorX[2] = 390000;
  map->DetectorY[2] = 3750000;
  map->DetectorX[4] = 346000;
  map->DetectorY[4] = 3730000;
  map->StatusText = "3x2";  // detector 2 has no class, detector 4 no character
  std::vector<DetectorPlace> places(4);
  places[0] = freeway::PlaceOfName("405N771826");
  places[0].Location = "=HYPERLINK(\"http://x\")";
  places[0].Postmile = 21.5;
  places[1].Name = "+1,\"B\"";
  places[2].Name = "@SUM(A1)";
  places[2].Location = "-2";
  places[3].Name = "\tTAB";
  // The date part is a formula, so the stamp falls back to the day of the fetch and none of that
  // text reaches the data time.
  FetchNote fetch = publish::NoteOfFetch("05:30:00 =1+2       OK", {2026, 12, 22, 3, 17, 31, 0, 0}, 0);
  ASSERT_EQ(fetch.DataTime, "12-22-2026 17:30:00");
  PacificTime zone;
  // A text cell that begins with =, +, -, @ or a tab gets an apostrophe in front, so a spreadsheet
  // takes it as text. Cells with quotes or commas are then quoted, with inner quotes doubled. The
  // negative longitudes are numbers and stay bare. Missing values are empty cells, so each row
  // keeps its eleven columns.
  EXPECT_EQ(publish::StatesCsv(*map, places, fetch),
            "line,station,latitude,longitude,class,meaning,time,route,direction,location,postmile\r\n"
            "1,405N771826,33.784320,-118.092050,3,possible incident,2026-12-22T17:30:00-08:00,405,N,"
            "\"'=HYPERLINK(\"\"http://x\"\")\",21.500\r\n"
            "2,\"'+1,\"\"B\"\"\",33.884623,-118.189510,,no data,2026-12-22T17:30:00-08:00,,,,\r\n"
            "3,'@SUM(A1),,,2,below 20 MPH,2026-12-22T17:30:00-08:00,,,'-2,\r\n"
            "4,'\tTAB,33.698804,-118.661676,,no data,2026-12-22T17:30:00-08:00,,,,\r\n");
  // GeoJSON puts longitude before latitude, the reverse of the CSV's columns. Missing values are
  // null, and the apostrophe is added here too, since this text can also end up in a spreadsheet.
  // Quotes and the tab are escaped as JSON requires.
  const std::string json = publish::StatesGeoJson(*map, places, fetch);
  for (const char* part : {
           "{\"type\":\"FeatureCollection\",\"features\":[\n",
           "\"coordinates\":[-118.092050,33.784320]},\"properties\":{\"line\":1,\"station\":\"405N771826\","
           "\"route\":405,\"direction\":\"N\",\"location\":\"'=HYPERLINK(\\\"http://x\\\")\",\"postmile\":21.500,"
           "\"class\":3,\"meaning\":\"possible incident\",\"time\":\"2026-12-22T17:30:00-08:00\"}}",
           "\"line\":2,\"station\":\"'+1,\\\"B\\\"\",\"route\":null,\"direction\":null,\"location\":null,"
           "\"postmile\":null,\"class\":null,\"meaning\":\"no data\"",
           "\"line\":4,\"station\":\"'\\u0009TAB\"",
       })
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
  EXPECT_EQ(json.find("\"line\":3"), std::string::npos) << "a detector without a position is no feature";
}

// One road of twelve detectors along a line, 1 km apart, with postmiles
// from Sensor.loc, another road without them, and a detector of no road.
struct SlowFixture {
  SlowFixture() : map(std::make_unique<MapState>()) {
    map->AreaExtent = {0, 80000, 0, 30000};
    map->MapWindow = map->AreaExtent;
    const char* streets[] = {"A ST", "B ST", "C ST", "D ST", "E ST", "F ST",
                             "G ST", "H ST", "I ST", "J ST", "K ST", "L ST"};
    for (int i = 0; i < 12; ++i) {
      // Westbound: listed in the order of travel, postmiles falling.
      DetectorPlace place = freeway::PlaceOfName("010W7177" + std::to_string(10 + i));
      place.Location = streets[i];
      // Postmiles fall from 20 at A ST to 14.5 at L ST, half a mile for each step. The expected
      // lengths are worked out from them.
      place.Postmile = 20 - 0.5 * i;
      Add(place, 60000.0f - 1000 * i, 15000);
    }
    for (int i = 0; i < 4; ++i) Add(freeway::PlaceOfName("105E7200" + std::to_string(10 + i)), 10000.0f + 800 * i, 5000);
    Add(freeway::PlaceOfName("RAMP 7"), 30000, 16000);
    Add(freeway::PlaceOfName("010W717799"), 0, 0);  // no position
    // Must follow the last Add, so that the count covers every place.
    map->DetectorCount = static_cast<float>(places.size());
    // I-10 West: 2 2 x 3 | 0 | 2 x x 2 | 1 | 2 | 0 ; I-105 East: 2 2 2 0 ; RAMP 7: 3 ; no position: 2
    map->StatusText = "22x302xx21202220" "32";
  }
  // The place is pushed first, so that the new size is the detector's number counted from 1, the
  // index the map's arrays use.
  void Add(const DetectorPlace& place, float x, int32_t y) {
    places.push_back(place);
    int j = static_cast<int>(places.size());
    map->DetectorX[j] = x;
    map->DetectorY[j] = y;
  }
  std::unique_ptr<MapState> map;
  std::vector<DetectorPlace> places;
};

TEST(SlowStretches, MergedNamedMeasuredAndWorstFirst) {
  SlowFixture f;
  SlowList list = publish::FindSlowStretches(*f.map, f.places);
  struct Expected {
    const char* title;
    int first, last, slow, incident;
  };
  // One detector without data joins two runs, two do not.
  const Expected expected[] = {
      {"I-10 West, A St to D St, 1.8 mi", 1, 4, 2, 1},
      {"I-105 East, station 720010 to station 720012, 1.0 mi", 13, 15, 3, 0},
  };
  ASSERT_EQ(list.Stretches.size(), std::size(expected));
  for (size_t i = 0; i < list.Stretches.size(); ++i) {
    const Expected& e = expected[i];
    EXPECT_EQ(publish::StretchTitle(list.Stretches[i]), e.title) << i;
    EXPECT_EQ(list.Stretches[i].FirstDetector, e.first) << i;
    EXPECT_EQ(list.Stretches[i].LastDetector, e.last) << i;
    EXPECT_EQ(list.Stretches[i].Slow, e.slow) << i;
    EXPECT_EQ(list.Stretches[i].Incident, e.incident) << i;
  }
  // Postmile 20 at A ST to 18.25, the middle between D ST at 18.5 and E ST at 18: 1.75 miles,
  // shown as 1.8.
  EXPECT_NEAR(list.Stretches[0].Miles, 20 - 18.25, 1e-9) << "from the road's first detector to half-way past D St";
  // Here the length runs from the first to the last slow detector, two steps of 800 m, without the
  // half step to the next one.
  EXPECT_NEAR(list.Stretches[1].Miles, 1600 / 1609.344, 1e-6) << "from the positions without postmiles";
  // The single detectors: one line per road, "other" last.
  ASSERT_EQ(list.Singles.size(), 2u);
  EXPECT_EQ(list.Singles[0].Road, "I-10 West");
  ASSERT_EQ(list.Singles[0].Each.size(), 3u);
  EXPECT_EQ(list.Singles[0].Each[0].From, "F St");
  EXPECT_EQ(list.Singles[0].Each[1].From, "I St");
  EXPECT_EQ(list.Singles[0].Each[2].From, "K St");
  EXPECT_EQ(list.Singles[1].Road, "other");
  EXPECT_EQ(list.Singles[1].Each[0].From, "RAMP 7");
  EXPECT_EQ(list.Singles[1].Each[0].Incident, 1);
  // The total is summed before rounding: 1.75 + 0.994 = 2.744, shown as 2.7. Adding the printed
  // 1.8 and 1.0 would give 2.8.
  EXPECT_EQ(publish::SlowSummary(list),
            "2 slow stretches, 2.7 miles; the longest: I-10 West, A St to D St, 1.8 mi; 4 single slow detectors.");

  // A longer stretch of fewer incidents comes first; equal lengths go by incidents.
  f.map->StatusText = "2222000000000333" "00";
  list = publish::FindSlowStretches(*f.map, f.places);
  ASSERT_EQ(list.Stretches.size(), 2u);
  EXPECT_EQ(list.Stretches[0].Road, "I-10 West");
  f.map->StatusText = "022000000000" "3330" "00";
  list = publish::FindSlowStretches(*f.map, f.places);
  ASSERT_EQ(list.Stretches.size(), 2u);
  EXPECT_EQ(list.Stretches[0].Road, "I-105 East") << "1.0 mi each: the incidents first";

  // The status text is shorter than the list of detectors; those past its end have no data. Class
  // 1 does not count as slow.
  f.map->StatusText = "0101";
  list = publish::FindSlowStretches(*f.map, f.places);
  EXPECT_EQ(publish::SlowSummary(list), "No slow traffic: no detector below 20 MPH, no possible incident.");
}

// The region for the files' tests: Sensor.utm of the fixture, its labels and lines.
// With `places`, the region's Sensor.loc for the lines of I-10.
void WriteRegion(const test_support::StationDir& station, const SlowFixture& f, bool places = false) {
  std::string sensors, located;
  char postmile[16];
  for (const DetectorPlace& place : f.places) {
    // Pads the name to 20 columns. Names must not be longer than that: the subtraction is unsigned
    // and would wrap to a huge count.
    sensors += place.Name + std::string(20 - place.Name.size(), ' ') + "\n";  // LF, as edited on Linux
    std::snprintf(postmile, sizeof postmile, "%.3f", place.Postmile);
    // Only the twelve detectors of I-10 have a location, which is why route 10 and direction W can
    // be written as constants. They are also the first twelve of Sensor.utm, so both files run in
    // the same order.
    if (!place.Location.empty())
      located += place.Name + "\t" + place.Station + "\t10\tW\t" + postmile + "\t4\t" + place.Location + "\r\n";
  }
  station.Write("Sensor.utm", sensors + "END\n");
  if (places) station.Write("Sensor.loc", located + "END\r\n");
  // Two place names and a freeway number; the number is dropped on reading, which leaves the two
  // labels the tests expect.
  station.Write("Fwylabel.txt", "15,10,\"Alpha\"\r\n15,35,\"405\"\r\n15,60,\"Beta\"\r\n0,0,\"END\"\r\n");
  // A single line of two points, along the row of I-10 detectors.
  station.Write("Fwy.utm", "010\r\n60000 15000\r\n49000 15000\r\n\r\nEND\r\n");
}

TEST(PublishMap, FilesAfterAFetchAndTheLastGoodMapAfterAFailure) {
  PacificTime zone;
  test_support::StationDir station;
  SlowFixture f;
  WriteRegion(station, f, true);
  publish::PublishState state;
  // No data time, and a steady count of 1810 seconds, against 1000 for the good fetch below; the
  // difference is the age the page shows at the end.
  FetchNote busy{"BUSY", "", {2026, 12, 22, 3, 17, 45, 2, 0}, 1810, false, {}};
  // Before StartPublishing there is no directory, and that is no error: the call returns an empty
  // problem and writes nothing.
  ASSERT_EQ(publish::PublishFailure(state, busy), "");
  EXPECT_FALSE(std::filesystem::exists(publish::kPublishedPage)) << "no directory, nothing published";

  std::filesystem::create_directory("pub");
  ASSERT_EQ(publish::StartPublishing(state, "pub"), "");
  ASSERT_EQ(state.Places.size(), f.places.size()) << "every name of the LF file";
  EXPECT_EQ(state.Places[13].Name, "105E720011");
  // The state keeps the file's capitals; "A St" appears only when a title is made.
  EXPECT_EQ(state.Places[0].Location, "A ST");
  EXPECT_EQ(state.Places[12].Location, "") << "a detector past the file's lines has none";
  ASSERT_EQ(state.Labels.size(), 2u);
  ASSERT_EQ(state.Lines.size(), 1u);

  // Before any map, a failure says so and shows none.
  ASSERT_EQ(publish::PublishFailure(state, busy), "");
  std::string page = station.Read("pub/index.html");
  EXPECT_NE(page.find("Last fetch: BUSY at <time datetime=\"2026-12-22T17:45:02-08:00\">12-22-2026 17:45:02 PST</time>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("No map yet"), std::string::npos) << page;
  EXPECT_EQ(page.find("<svg"), std::string::npos) << page;

  platform::Screen screen;
  screen.SetMode(platform::VideoMode::kVga640x480);
  // One pixel in colour 13, light magenta in the default palette, placed off the diagonal so that
  // a swap of row and column in the PNG would be noticed.
  screen.SetPixel(10, 20, 13);
  FetchNote ok = publish::NoteOfFetch("05:30:00 12-22-2026 OK", {2026, 12, 22, 3, 17, 32, 10, 0}, 1000);
  ASSERT_EQ(publish::PublishMap(state, screen.state(), *f.map, ok), "");
  platform::RgbPicture picture;
  ASSERT_TRUE(platform::LoadPng("pub/map.png", picture));
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.pixels[20 * 640 + 10], 0xFF55FFu);
  // The file must hold the same bytes as a direct call with the state's places, not the fixture's:
  // those are what StartPublishing read from the region's files.
  EXPECT_EQ(station.Read("pub/states.csv"), publish::StatesCsv(*f.map, state.Places, ok));
  EXPECT_EQ(station.Read("pub/states.geojson"), publish::StatesGeoJson(*f.map, state.Places, ok));
  page = station.Read("pub/index.html");
  // The age of 2 minutes is the 130 seconds from the data time 17:30:00 to the fetch at 17:32:10.
  // The ?1 belongs to the picture's address, so a browser can tell one publication's picture from
  // another's that it has stored.
  for (const char* part :
       {"<noscript><meta http-equiv=\"refresh\" content=\"60\"></noscript>",
        "<p id=\"summary\">2 slow stretches, 2.7 miles; the longest: I-10 West, A St to D St, 1.8 mi; "
        "4 single slow detectors.</p>",
        "Data of <time id=\"data-time\" datetime=\"2026-12-22T17:30:00-08:00\">12-22-2026 17:30:00 PST</time>",
        "<noscript><p>Published at 12-22-2026 17:32:10 PST, when the data was 2 minutes old.",
        "<img id=\"vector-map\" src=\"map.svg?1\"", "alt=\"2 slow stretches; the longest, I-10 West from",
        "<img id=\"map\" src=\"map.png?1\" width=\"640\" height=\"480\"",
        "<section id=\"I-10-W\" class=\"route\"", "<a href=\"#I-10-W\" aria-label=\"I-10 West\">West</a>",
        "<a href=\"slow.html\">", "<a href=\"trips.json\">", "<a href=\"states.csvt\">",
        "<a href=\"states.geojson\">", "<script>"})
    EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page.substr(0, 4000);
  EXPECT_EQ(page.find("<svg"), std::string::npos) << "the map is a file of its own";
  EXPECT_EQ(page.find("class=\"mark"), std::string::npos);
  const std::string slow = station.Read("pub/slow.html");
  // The first stretch covers four detectors but names three: the one without data lies within it
  // and is not counted.
  for (const char* part : {"<li><b>I-10 West, A St to D St, 1.8 mi</b>: 2 detectors below 20 MPH, 1 possible incident</li>",
                           "<li><b>other</b>: RAMP 7 (possible incident)</li>",
                           "<li><b>I-105 East, station 720010 to station 720012, 1.0 mi</b>"})
    EXPECT_NE(slow.find(part), std::string::npos) << part << "\n" << slow;
  // A mark for every detector on the map, each with its title.
  const std::string svg = station.Read("pub/map.svg");
  EXPECT_NE(svg.find("<svg id=\"vector-map\""), std::string::npos);
  size_t marks = 0;
  // The pattern leaves out the closing quote so that it also matches marks with further class
  // names. Searching from at + 1 moves past the match just found.
  for (size_t at = svg.find("class=\"mark"); at != std::string::npos; at = svg.find("class=\"mark", at + 1)) ++marks;
  EXPECT_EQ(marks, f.places.size() - 1) << "all but the one without a position";
  EXPECT_NE(svg.find("<title>I-10 West at A St (station 717710): below 20 MPH</title>"), std::string::npos);
  EXPECT_EQ(station.Read("pub/states.csvt"), publish::kStatesCsvTypes);

  // A failure 13.5 minutes later keeps the picture and the list, with their age.
  const std::string picture_bytes = station.Read("pub/map.png");
  // The age comes from the steady counts, 1810 - 1000 = 810 seconds, cut to 13 minutes. The wall
  // clock times, 17:32:10 and 17:45:02, would give 12. The address stays at map.png?1 because the
  // picture has not changed.
  ASSERT_EQ(publish::PublishFailure(state, busy), "");
  page = station.Read("pub/index.html");
  for (const char* part : {"Last fetch: BUSY", "<p id=\"age\" class=\"old\">", "13 minutes old at the last fetch",
                           "src=\"map.png?1\"", "I-10 West, A St to D St"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  EXPECT_EQ(station.Read("pub/map.png"), picture_bytes);
}

// The files of one publication are written first and renamed after: a disk
// that fills on the way leaves the last whole set, and no copy beside it.
TEST(PublishMap, AFullDiskLeavesTheLastWholeSet) {
  PacificTime zone;
  test_support::StationDir station;
  SlowFixture f;
  WriteRegion(station, f);
  std::filesystem::create_directory("pub");
  publish::PublishState state;
  ASSERT_EQ(publish::StartPublishing(state, "pub"), "");
  platform::Screen screen;
  screen.SetMode(platform::VideoMode::kVga640x480);
  FetchNote ok = publish::NoteOfFetch("05:30:00 12-22-2026 OK", {2026, 12, 22, 3, 17, 32, 10, 0}, 1000);
  ASSERT_EQ(publish::PublishMap(state, screen.state(), *f.map, ok), "");
  // The order matters: before[0] and before[1], the picture and the CSV, set the room left for the
  // second publication.
  const char* names[] = {"map.png", "states.csv", "states.geojson", "index.html"};
  std::vector<std::string> before;
  for (const char* name : names) before.push_back(station.Read(std::string("pub/") + name));

  // All clear now, so a new CSV or page that slipped in beside old files would differ from the
  // saved bytes.
  f.map->StatusText = "0000000000000000" "00";
  FetchNote later = publish::NoteOfFetch("05:35:00 12-22-2026 OK", {2026, 12, 22, 3, 17, 36, 0, 0}, 1240);
  // Room for the picture and the CSV, not for the GeoJSON.
  const size_t room = before[0].size() + before[1].size() + 64;
  {
    // The limit lives only inside this block; it has to be gone before the last PublishMap, which
    // is expected to succeed.
    test_support::FileSizeLimit full(room);
    std::string problem = publish::PublishMap(state, screen.state(), *f.map, later);
    // rfind with position 0 tests for a prefix: the problem must begin with the path being
    // published.
    EXPECT_EQ(problem.rfind("Publishing pub/", 0), 0u) << problem;
  }
  for (size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(station.Read(std::string("pub/") + names[i]), before[i]) << names[i];
    // The .new copies are what the files are written to before renaming; a failed publication has
    // to remove those it had finished as well.
    EXPECT_FALSE(std::filesystem::exists(std::string("pub/") + names[i] + ".new")) << names[i];
  }
  // The state must stay with the files: had it moved on to 1240, the next failure page would count
  // the age from a map nobody was shown.
  EXPECT_EQ(state.Map.Fetch.SteadySeconds, 1000) << "the last map is the one published";
  ASSERT_EQ(publish::PublishMap(state, screen.state(), *f.map, later), "") << "and the next one is whole";
  EXPECT_NE(station.Read("pub/index.html").find("No slow traffic"), std::string::npos);
}

// The directory is the one opened at the start: a link put in its place
// afterwards is not followed.
TEST(PublishMap, ADirectorySwappedForALinkIsNotFollowed) {
  test_support::StationDir station;
  SlowFixture f;
  WriteRegion(station, f);
  std::filesystem::create_directory("pub");
  std::filesystem::create_directory("elsewhere");
  publish::PublishState state;
  ASSERT_EQ(publish::StartPublishing(state, "pub"), "");
  // The open directory keeps its identity through the rename, so later files land in pub.moved,
  // while the name pub now leads to elsewhere.
  std::filesystem::rename("pub", "pub.moved");
  std::filesystem::create_directory_symlink("elsewhere", "pub");
  platform::Screen screen;
  screen.SetMode(platform::VideoMode::kVga640x480);
  FetchNote ok = publish::NoteOfFetch("05:30:00 12-22-2026 OK", {2026, 12, 22, 3, 17, 32, 10, 0}, 1000);
  ASSERT_EQ(publish::PublishMap(state, screen.state(), *f.map, ok), "");
  // Nor when the area map starts again.
  ASSERT_EQ(publish::StartPublishing(state, "pub"), "");
  // The note of a good fetch serves here only to have the page written once more after the second
  // start.
  ASSERT_EQ(publish::PublishFailure(state, ok), "");
  // Checked after both publications, so one file written through the link by either of them would
  // fail the test. The two checks below show that the files did go somewhere, namely to the
  // directory first opened.
  EXPECT_TRUE(std::filesystem::is_empty("elsewhere"));
  EXPECT_TRUE(std::filesystem::exists("pub.moved/index.html"));
  EXPECT_TRUE(std::filesystem::exists("pub.moved/states.geojson"));
}

}  // namespace
