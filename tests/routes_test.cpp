// The page route by route: the trips of a road between its named points,
// their minutes now at the speeds trips.json states and on a usual day from
// the history, and the slow stretches inside each trip.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "fwymap/history/history.h"
#include "fwymap/publish/page.h"
#include "fwymap/publish/routes.h"
#include "fwymap/region/map_state.h"
#include "fwymap/region/places.h"
#include "platform/pc/clock.h"
#include "tests/station_dir.h"

namespace {

using freeway::DetectorPlace;

// I-10 West, 13 detectors half a mile apart from postmile 20 down to 14;
// its ends and the I-5 at postmile 17 (detector 7) are its named points.
struct Road {
  Road() : map(std::make_unique<freeway::MapState>()) {
    map->AreaExtent = {0, 80000, 0, 30000};
    map->MapWindow = map->AreaExtent;
    const char* streets[] = {"FLORENCE 2", "B ST", "C ST", "D ST", "E ST", "F ST", "G ST",
                             "H ST", "I ST", "J ST", "K ST", "L ST", "M ST"};
    for (int i = 0; i < 13; ++i) {
      DetectorPlace place = freeway::PlaceOfName("010W7177" + std::to_string(10 + i));
      place.Location = streets[i];
      place.Postmile = 20 - 0.5 * i;
      places.push_back(place);
      map->DetectorX[i + 1] = 60000.0f - 800 * i;
      map->DetectorY[i + 1] = 15000;
    }
    map->DetectorCount = 13;
    points = freeway::RoutePointsOf(
        "10\tW\t20.000\tE\t\t60000\t15000\t010W717710\r\n"
        "10\tW\t17.000\tJ\t5\t55200\t15000\t010W717716\r\n"
        "10\tW\t14.000\tE\t\t50400\t15000\t010W717722\r\n");
    names = publish::DriverNamesOf(places, *map, {});
  }
  std::vector<publish::RouteSection> Sections(const std::string& status) {
    map->StatusText = status;
    return publish::RoutesOf(*map, places, names, points);
  }
  std::unique_ptr<freeway::MapState> map;
  std::vector<DetectorPlace> places;
  std::vector<freeway::RoutePoint> points;
  std::vector<std::string> names;
};

// The figures of one key of trips.json, in order; NAN for null.
std::vector<double> Figures(const std::string& json, const std::string& key) {
  std::vector<double> out;
  const std::regex figure("\"" + key + "\": (null|[0-9.]+)");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), figure); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1] == "null" ? NAN : std::stod((*it)[1]));
  return out;
}

TEST(Routes, TripMinutesAgreeWithTheClassesAtTheStatedSpeeds) {
  Road road;
  // Each trip's road as parts of a class: miles and class; none where the
  // trip has too little data.
  struct Part {
    double miles;
    int klass;
  };
  struct Case {
    const char* status;
    std::vector<Part> first, second;
  };
  const Case cases[] = {
      {"0000000000000", {{3, 0}}, {{3, 0}}},
      {"2222222222222", {{3, 2}}, {{3, 2}}},
      // Detector 7 at the I-5 stands for a quarter mile either side of it.
      {"1111111333333", {{3, 1}}, {{0.25, 1}, {2.75, 3}}},
      // A quarter of the first trip without data: its pace taken for the whole.
      {"xx00000000000", {{2.25, 0}, {0.75, 0}}, {{3, 0}}},
      // More than a quarter: not enough data.
      {"xxxx000000000", {}, {{3, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const std::vector<publish::RouteSection> sections = road.Sections(c.status);
    ASSERT_EQ(sections.size(), 1u);
    const std::string json = publish::TripsJson(sections);
    const std::vector<double> mph = {Figures(json, "0")[0], Figures(json, "1")[0], Figures(json, "2")[0],
                                     Figures(json, "3")[0]};
    EXPECT_EQ(mph, (std::vector<double>{60, 27, 12, 8}));
    const std::vector<double> now = Figures(json, "minutes_now");
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(Figures(json, "miles"), (std::vector<double>{3, 3}));
    const std::vector<Part>* parts[] = {&c.first, &c.second};
    for (size_t t = 0; t < 2; ++t) {
      double expected = 0;
      for (const Part& p : *parts[t]) expected += p.miles / mph[static_cast<size_t>(p.klass)] * 60;
      if (parts[t]->empty()) EXPECT_TRUE(std::isnan(now[t])) << "trip " << t;
      else EXPECT_NEAR(now[t], expected, 0.006) << "trip " << t;  // written to the hundredth
    }
  }
  const std::string json = publish::TripsJson(road.Sections("0000000000000"));
  EXPECT_NE(json.find("{\"route\": 10, \"direction\": \"W\", \"from\": \"Florence\", \"to\": \"I-5\", "
                      "\"from_postmile\": 20.000, \"to_postmile\": 17.000, \"miles\": 3.000, \"minutes_now\": 3.00, "
                      "\"minutes_usual\": null, \"usual_days\": null}"),
            std::string::npos)
      << json;
}

TEST(Routes, SlowStretchesInsideTheirTripsAndClearSaid) {
  Road road;
  publish::PublishedMap map;
  map.Have = true;
  map.Fetch = publish::NoteOfFetch("05:30:00 12-22-2026 OK", {2026, 12, 22, 3, 17, 31, 0, 0}, 0);
  // Detectors 4 to 6 slow: between the midpoints to C St and G St, 1.5 mi.
  map.Sections = road.Sections("0002320000000");
  const std::string page = publish::PageHtml(map, map.Fetch, false);
  for (const char* part :
       {"<section id=\"I-10-W\"", "<b>Florence to I-5</b>, 3.0 mi: <em id=n0>",
        "<span id=s0>Slow: D St to F St, 1.5 mi (possible incident).</span>", "<b>I-5 to M St</b>, 3.0 mi: <em id=n1>3 min</em>. <span id=s1>Clear.</span>",
        "<a href=\"#I-10-W\">I-10 West, Florence to I-5</a>"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  const std::string now = publish::NowJson(map, map.Fetch, false);
  EXPECT_NE(now.find("\"stretches\":[\"D St|F St|15|!\"],\n\"slow\":{\"0\":[0]}"), std::string::npos) << now;
  EXPECT_NE(now.find("\"classes\":\"a3cdca7\""), std::string::npos) << now;
}

history::Fetch At(int day, const std::string& status) {
  history::Fetch fetch;
  fetch.Local = platform::LocalTime{2026, 12, day, platform::WeekdayOf(2026, 12, day), 17, 30, 0, 0};
  fetch.OffsetSeconds = -8 * 3600;
  fetch.Result = "OK";
  fetch.Status = status;
  return fetch;
}

TEST(Routes, UsualMinutesAreTheMedianOfTheSameKindOfDay) {
  const std::string slow(13, '2'), free(13, '0'), crawl(13, '3');
  struct Case {
    std::vector<history::Fetch> kept;
    double usual;  // NAN: none
    int days;
  } cases[] = {
      // Monday, Friday and Thursday before Tuesday the 22nd; the Saturday between is no weekday.
      {{At(21, slow), At(18, free), At(17, slow), At(19, crawl)}, 15, 3},
      {{At(21, slow), At(18, free), At(19, crawl), At(20, crawl)}, NAN, 2},
      // Four days: the middle two's mean.
      {{At(21, slow), At(18, free), At(17, slow), At(16, free)}, 9, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    test_support::StationDir station;
    history::HistoryState state;
    std::string note;
    ASSERT_EQ(history::OpenHistory(state, 0, note), "");
    ASSERT_EQ(history::AddFetches(state, c.kept), "");
    Road road;
    std::vector<publish::RouteSection> sections = road.Sections(free);
    ASSERT_EQ(publish::AddUsualMinutes(sections, state, "2026-12-22", 17 * 3600 + 31 * 60), "");
    for (const publish::RouteTrip& t : sections.at(0).Trips) {
      EXPECT_EQ(t.UsualDays, c.days);
      if (std::isnan(c.usual)) EXPECT_FALSE(t.MinutesUsual);
      else EXPECT_NEAR(t.MinutesUsual.value_or(-1), c.usual, 1e-9);
    }
    history::CloseHistory(state);
  }
}

}  // namespace
