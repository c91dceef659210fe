// The published map: positions in degrees, the states as CSV, the slow
// spots by road, and the page that keeps the last good map after a failure.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fwymap/freeway/map_state.h"
#include "fwymap/freeway/publish.h"
#include "platform/png.h"
#include "platform/screen.h"
#include "tests/station_dir.h"
#include "tools/mapdata/geometry.h"

namespace {

using freeway::MapLabel;
using freeway::MapState;
using freeway::SlowSpot;

TEST(UtmToLatLon, AgreesWithProjOverTheRegion) {
  mapdata::Projection projection;
  double worst = 0;
  for (double lat = 33.5; lat <= 34.5; lat += 0.05) {
    for (double lon = -119.0; lon <= -117.4; lon += 0.05) {
      mapdata::Point utm = projection.ToUtm({lat, lon});
      freeway::LatLon back = freeway::UtmToLatLon(utm.x, utm.y);
      worst = std::max({worst, std::abs(back.Latitude - lat), std::abs(back.Longitude - lon)});
    }
  }
  EXPECT_LT(worst, 1e-7) << "degrees; 1e-7 is about a centimetre";
}

TEST(ReadStationName, RouteDirectionAndStation) {
  struct Case {
    const char* name;
    const char* road;
    long number;
  };
  const Case cases[] = {
      {"405N771826", "405 North", 771826}, {"005SC04198", "5 South", 1204198},
      {"002E8012AB", "2 East", 0},         {"101W", "101 West", 0},
      {"710N 12345", "710 North", 0},      {"405nC04198", "other", 0},
      {"I405N77182", "other", 0},          {"405", "other", 0},
      {"405X771826", "other", 0},          {"40N7718266", "other", 0},
      {"", "other", 0},                    {"405N04198", "405 North", 0},
  };
  for (const Case& c : cases) {
    freeway::StationName station = freeway::ReadStationName(c.name);
    EXPECT_EQ(station.Road, c.road) << c.name;
    EXPECT_EQ(station.Number, c.number) << c.name;
  }
}

TEST(PublishReaders, NamesLabelsAndTheResultLine) {
  EXPECT_EQ(freeway::StationNamesOf("405N771826     398895           3738778\r\n"
                                    "  ramp  7 ,,\r\n"
                                    "short\r\n"
                                    "END\r\n"
                                    "405N771840     1                1\r\n"),
            (std::vector<std::string>{"405N771826", "ramp  7", "short"}));
  std::vector<MapLabel> labels =
      freeway::PlaceLabelsOf("14,13.05,\"Santa Monica\"\r\n25,45.45,\"405\"\r\n16,16.3,Venice\r\n"
                             "0,0,\"END\"\r\n3,3,\"Hidden\"\r\n");
  ASSERT_EQ(labels.size(), 2u) << "freeway numbers name no place; row 0 ends the file";
  EXPECT_EQ(labels[0].Text, "Santa Monica");
  EXPECT_EQ(labels[0].Row, 14);
  EXPECT_FLOAT_EQ(labels[0].Column, 13.05f);
  EXPECT_EQ(labels[1].Text, "Venice");

  struct Case {
    const char* line;
    platform::LocalTime when;
    const char* result;
    const char* data_time;
  };
  const std::string blanks(52, ' ');
  const Case cases[] = {
      {"05:30:01 12-22-2026 OK", {2026, 12, 22, 3, 17, 31, 12, 0}, "OK", "12-22-2026 17:30:01"},
      {"05:30:01 12-22-2026 OK", {2026, 12, 22, 3, 5, 31, 12, 0}, "OK", "12-22-2026 05:30:01"},
      {"11:55:00 12-21-2026 OK", {2026, 12, 22, 3, 0, 5, 0, 0}, "OK", "12-21-2026 23:55:00"},
      {"12:15:00 12-22-2026 OK", {2026, 12, 22, 3, 12, 20, 0, 0}, "OK", "12-22-2026 12:15:00"},
      {"12:15:00 12-22-2026 OK", {2026, 12, 22, 3, 0, 20, 0, 0}, "OK", "12-22-2026 00:15:00"},
      {"17:30:00 12-22-2026 OK", {2026, 12, 22, 3, 17, 31, 0, 0}, "OK", "12-22-2026 17:30:00"},
      {"5:30 PM  12-22-2026 OK", {2026, 12, 22, 3, 17, 31, 0, 0}, "OK", "5:30 PM  12-22-2026"},
      {"12-22-2026 17:31:05 BUSY", {2026, 12, 22, 3, 17, 31, 5, 0}, "BUSY", ""},
  };
  for (const Case& c : cases) {
    freeway::FetchNote note = freeway::NoteOfFetch(c.line + blanks, c.when, 5);
    EXPECT_EQ(note.ResultText, c.result) << c.line;
    EXPECT_EQ(note.DataTime, c.data_time) << c.line << " at " << c.when.hour;
    EXPECT_EQ(note.SteadySeconds, 5);
  }
}

TEST(StatesCsv, EveryDetectorLine) {
  auto map = std::make_unique<MapState>();
  map->DetectorCount = 3;
  map->DetectorX[1] = 398895;
  map->DetectorY[1] = 3738778;
  map->DetectorX[3] = 346000;
  map->DetectorY[3] = 3730000;
  map->StatusText = "3x";  // detector 2 has no class, detector 3 no character
  EXPECT_EQ(freeway::StatesCsv(*map, {"405N771826", "A,\"B\""}, "12-22-2026 17:30:00"),
            "line,station,latitude,longitude,class,meaning,time\r\n"
            "1,405N771826,33.784320,-118.092050,3,possible incident,12-22-2026 17:30:00\r\n"
            "2,\"A,\"\"B\"\"\",,,,no data,12-22-2026 17:30:00\r\n"
            "3,,33.698804,-118.661676,,no data,12-22-2026 17:30:00\r\n");
}

// Two places on a region of 1 km a text column and a text row; nine
// detectors on two roads and one of no road.
struct SlowFixture {
  SlowFixture() : map(std::make_unique<MapState>()) {
    map->AreaExtent = {0, 80000, 0, 30000};
    map->MapWindow = map->AreaExtent;
    struct Detector {
      const char* name;
      float x;
      int32_t y;
    };
    const Detector detectors[] = {
        {"405N771826", 10000, 15000}, {"405N771840", 20000, 15000}, {"405N771851", 30000, 15000},
        {"405N771866", 60000, 15000}, {"405SC04198", 60000, 14000}, {"405N771880", 0, 0},
        {"405N771893", 62000, 15000}, {"RAMP 7", 30000, 16000},     {"405S771520", 30000, 14000},
    };
    for (const Detector& d : detectors) {
      names.push_back(d.name);
      int j = static_cast<int>(names.size());
      map->DetectorX[j] = d.x;
      map->DetectorY[j] = d.y;
    }
    map->DetectorCount = static_cast<float>(names.size());
    map->StatusText = "230222322";
  }
  std::unique_ptr<MapState> map;
  std::vector<std::string> names;
  std::vector<MapLabel> labels = {{15, 10, "Alpha"}, {15, 60, "Beta"}};
};

TEST(FindSlowSpots, RunsByRoadNamedByTheNearestPlaces) {
  SlowFixture f;
  std::vector<SlowSpot> spots = freeway::FindSlowSpots(*f.map, f.names, f.labels);
  struct Expected {
    const char* road;
    int first, last, slow, incident;
    const char *from, *to;
  };
  // A detector of other traffic, or one without a position, ends a run.
  const Expected expected[] = {
      {"405 North", 1, 2, 1, 1, "Alpha", "Alpha"}, {"405 North", 4, 4, 1, 0, "Beta", "Beta"},
      {"405 North", 7, 7, 0, 1, "Beta", "Beta"},   {"405 South", 5, 9, 2, 0, "Beta", "Alpha"},
      {"other", 8, 8, 1, 0, "Alpha", "Alpha"},
  };
  ASSERT_EQ(spots.size(), std::size(expected));
  for (size_t i = 0; i < spots.size(); ++i) {
    const Expected& e = expected[i];
    EXPECT_EQ(spots[i].Road, e.road) << i;
    EXPECT_EQ(spots[i].FirstDetector, e.first) << i;
    EXPECT_EQ(spots[i].LastDetector, e.last) << i;
    EXPECT_EQ(spots[i].Slow, e.slow) << i;
    EXPECT_EQ(spots[i].Incident, e.incident) << i;
    EXPECT_EQ(spots[i].From, e.from) << i;
    EXPECT_EQ(spots[i].To, e.to) << i;
  }
  f.map->StatusText = "0101";
  EXPECT_TRUE(freeway::FindSlowSpots(*f.map, f.names, f.labels).empty());
}

TEST(PublishMap, FilesAfterAFetchAndTheLastGoodMapAfterAFailure) {
  test_support::StationDir station;
  SlowFixture f;
  std::string sensors;
  for (const std::string& name : f.names) sensors += name + std::string(20 - name.size(), ' ') + "\r\n";
  station.Write("Sensor.utm", sensors + "END\r\n");
  station.Write("Fwylabel.txt", "15,10,\"Alpha\"\r\n15,35,\"405\"\r\n15,60,\"Beta\"\r\n0,0,\"END\"\r\n");
  freeway::PublishState state;
  freeway::FetchNote busy{"BUSY", "", {2026, 12, 22, 3, 17, 45, 2, 0}, 1810};
  ASSERT_EQ(freeway::PublishFailure(state, busy), "");
  EXPECT_FALSE(std::filesystem::exists(freeway::kPublishedPage)) << "no directory, nothing published";

  std::filesystem::create_directory("pub");
  ASSERT_EQ(freeway::StartPublishing(state, "pub"), "");
  EXPECT_EQ(state.StationNames, f.names);
  ASSERT_EQ(state.Labels.size(), 2u);

  // Before any map, a failure says so and shows none.
  ASSERT_EQ(freeway::PublishFailure(state, busy), "");
  std::string page = station.Read("pub/index.html");
  EXPECT_NE(page.find("Last fetch: BUSY at 12-22-2026 17:45:02"), std::string::npos) << page;
  EXPECT_NE(page.find("No map yet"), std::string::npos) << page;
  EXPECT_EQ(page.find("<img"), std::string::npos) << page;

  platform::Screen screen;
  screen.SetMode(platform::VideoMode::kVga640x480);
  screen.SetPixel(10, 20, 13);
  freeway::FetchNote ok{"OK", "12-22-2026 17:30:00", {2026, 12, 22, 3, 17, 32, 10, 0}, 1000};
  ASSERT_EQ(freeway::PublishMap(state, screen.state(), *f.map, ok), "");
  platform::RgbPicture picture;
  ASSERT_TRUE(platform::LoadPng("pub/map.png", picture));
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 480);
  EXPECT_EQ(picture.pixels[20 * 640 + 10], 0xFF55FFu);
  EXPECT_EQ(station.Read("pub/states.csv"), freeway::StatesCsv(*f.map, f.names, ok.DataTime));
  page = station.Read("pub/index.html");
  for (const char* part :
       {"<meta http-equiv=\"refresh\" content=\"60\">", "Last fetch: OK at 12-22-2026 17:32:10",
        "<p id=\"time\">Data of 12-22-2026 17:30:00, fetched at 12-22-2026 17:32:10</p>",
        "<img id=\"map\" src=\"map.png?1\" width=\"640\" height=\"480\"", "<h3>405 South</h3>",
        "<li><b>Beta to Alpha</b>: 2 detectors below 20 MPH (stations 1204198 to 771520)</li>",
        "<li><b>near Alpha</b>: 1 detector below 20 MPH, 1 possible incident (stations 771826 to 771840)</li>",
        "<li><b>near Beta</b>: 1 possible incident (station 771893)</li>",
        "<li><b>near Alpha</b>: 1 detector below 20 MPH (RAMP 7)</li>",
        "<a href=\"states.csv\">"})
    EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;
  EXPECT_LT(page.find("<h3>405 North</h3>"), page.find("<h3>other</h3>"));

  // A failure 13.5 minutes later keeps the picture and the list, with their age.
  const std::string picture_bytes = station.Read("pub/map.png");
  const std::string states_bytes = station.Read("pub/states.csv");
  ASSERT_EQ(freeway::PublishFailure(state, busy), "");
  page = station.Read("pub/index.html");
  for (const char* part :
       {"Last fetch: BUSY at 12-22-2026 17:45:02",
        "<p id=\"time\" class=\"old\">Data of 12-22-2026 17:30:00, fetched at 12-22-2026 17:32:10: "
        "13 minutes old</p>",
        "src=\"map.png?1\"", "<li><b>Beta to Alpha</b>"})
    EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;
  EXPECT_EQ(station.Read("pub/map.png"), picture_bytes);
  EXPECT_EQ(station.Read("pub/states.csv"), states_bytes);

  // A directory gone: the message names the file, and the last map stays the last good one.
  std::filesystem::remove_all("pub");
  ok.SteadySeconds = 2000;
  EXPECT_EQ(freeway::PublishMap(state, screen.state(), *f.map, ok),
            "Publishing pub/map.png: No such file or directory");
  EXPECT_EQ(state.MapFetch.SteadySeconds, 1000);
}

}  // namespace
