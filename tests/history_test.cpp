// The history of fetches: the detector system's files in and out again as
// the data centre classes them, times kept in their own zone, the usual
// day, and a history that cannot be written never stopping the station.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>

#include "fwymap/history/query.h"
#include "platform/host/files.h"
#include "station_dir.h"
#include "tools/modemsim/pems.h"
#include "tools/modemsim/traffic.h"

namespace {

using history::Fetch;
using history::HistoryState;
using history::KeptFetch;
using history::Place;

const std::string kSource = PELORIX_SOURCE_DIR;
const std::string kDay = kSource + "/tools/pemsconvert/d07-2025-10/d07_text_station_5min_2025_10_07.txt.gz";

std::vector<modemsim::Detector> RegionDetectors() {
  std::vector<modemsim::Detector> detectors;
  auto text = platform::ReadWholeFile(kSource + "/data/Sensor.utm", 1 << 20);
  EXPECT_TRUE(text);
  EXPECT_FALSE(modemsim::ParseSensorFile(text.value_or(""), detectors));
  return detectors;
}

std::vector<Place> PlacesOf(const std::vector<modemsim::Detector>& detectors) {
  std::vector<Place> places;
  for (size_t i = 0; i < detectors.size(); ++i) {
    Place place;
    place.Line = static_cast<int>(i + 1);
    place.Station = detectors[i].station ? std::to_string(detectors[i].station) : "";
    place.Route = 5;
    place.Direction = 'N';
    place.Postmile = static_cast<double>(i);
    places.push_back(place);
  }
  return places;
}

// Zones set for one case: the history's times must not move with them.
class Zone {
 public:
  explicit Zone(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~Zone() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

Fetch StationFetch(int day, int hour, int minute, const std::string& status) {
  Fetch fetch;
  fetch.Local = platform::LocalTime{2026, 12, day, platform::WeekdayOf(2026, 12, day), hour, minute, 0, 0};
  fetch.OffsetSeconds = -8 * 3600;
  fetch.Result = "OK";
  fetch.Status = status;
  return fetch;
}

// Imported and written out again, each value observed in part comes back
// as the class the data centre sends for that file and time, whatever the
// machine's zone, and what nothing observed is kept as filled in.
TEST(History, ImportedDayExportsTheDataCentresClasses) {
  const std::vector<modemsim::Detector> detectors = RegionDetectors();
  modemsim::PemsFeed feed;
  ASSERT_FALSE(modemsim::ReadPemsFile(kDay, detectors, feed));
  const std::vector<Place> places = PlacesOf(detectors);
  std::vector<const Place*> all;
  for (const Place& place : places) all.push_back(&place);
  for (const char* zone : {"UTC", "America/Los_Angeles", "Asia/Tokyo"}) {
    SCOPED_TRACE(zone);
    Zone in(zone);
    test_support::StationDir station;
    HistoryState state;
    std::vector<Fetch> fetches;
    history::ImportCount count;
    ASSERT_FALSE(history::ReadPemsFetches(kDay, places, fetches, count));
    EXPECT_EQ(fetches.size(), 288u);
    EXPECT_EQ(count.Malformed, 0u);
    std::string note;
    ASSERT_EQ(history::OpenHistory(state, 0, note), "");
    ASSERT_EQ(history::AddFetches(state, fetches), "");
    size_t observed = 0, filled_in = 0, rows = 0;
    std::string first_row;
    ASSERT_EQ(history::ForEachFetch(state, "2025-10-07",
                                    [&](const KeptFetch& kept) {
                                      const std::string csv = history::CsvRows(kept, all);
                                      if (first_row.empty()) first_row = csv.substr(0, csv.find('\n'));
                                      ++rows;
                                      const std::string* sent = modemsim::PemsStatesAt(feed, kept.SecondOfDay);
                                      ASSERT_NE(sent, nullptr);
                                      for (size_t i = 0; i < detectors.size(); ++i) {
                                        const uint8_t share = kept.Observed[i];
                                        if (share != history::kShareUnknown && share > 0) {
                                          ++observed;
                                          ASSERT_EQ(kept.Status[i], (*sent)[i]) << "line " << i + 1 << " at "
                                                                                << kept.SecondOfDay;
                                        } else {
                                          ASSERT_EQ((*sent)[i], '-') << "line " << i + 1;
                                          if (share == 0 && kept.Status[i] != '-') ++filled_in;
                                        }
                                      }
                                    }),
              "");
    EXPECT_EQ(rows, 288u);
    EXPECT_GT(observed, 3000u);
    EXPECT_GT(filled_in, 1000u);  // the state's estimate where the loops were down, kept
    // Los Angeles local time as written, with its summer offset.
    EXPECT_EQ(first_row.substr(0, 26), "2025-10-07T00:00:00-07:00,");
    history::CloseHistory(state);
  }
}

TEST(History, LosAngelesOffsets) {
  struct Case {
    int year, month, day, second;
    int hours;
  };
  const Case cases[] = {
      {2025, 3, 9, 1 * 3600 + 59 * 60, -8}, {2025, 3, 9, 3 * 3600, -7},  {2025, 10, 7, 0, -7},
      {2025, 11, 2, 1 * 3600 + 30 * 60, -7}, {2025, 11, 2, 2 * 3600, -8}, {2025, 12, 22, 17 * 3600, -8},
      {2006, 4, 2, 3 * 3600, -7},           {2006, 10, 29, 3 * 3600, -8}, {2006, 3, 20, 0, -8},
      {2024, 2, 29, 12 * 3600, -8},         {2024, 3, 10, 12 * 3600, -7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(history::LosAngelesOffset(c.year, c.month, c.day, c.second), c.hours * 3600)
        << c.year << "-" << c.month << "-" << c.day << " " << c.second;
  EXPECT_EQ(history::IsoTime("2012-03-01", 17 * 3600 + 30 * 60, -8 * 3600), "2012-03-01T17:30:00-08:00");
  EXPECT_EQ(history::IsoTime("2026-06-01", 59, 5 * 3600 + 1800), "2026-06-01T00:00:59+05:30");
}

// Two districts' files of one day fill the same intervals: both are kept.
TEST(History, FilesOfTheSameIntervalsAddUp) {
  test_support::StationDir station;
  station.Write("a.txt", "10/07/2025 07:30:00,715898,7,5,N,ML,0.8,10,100,200,0.05,61.0\n");
  station.Write("b.txt", "10/07/2025 07:30:00,1204982,12,5,N,ML,0.8,10,0,200,0.05,12.0\n");
  std::vector<Place> places(2);
  places[0].Line = 1, places[0].Station = "715898";
  places[1].Line = 2, places[1].Station = "1204982";
  HistoryState state;
  std::string note;
  ASSERT_EQ(history::OpenHistory(state, 0, note), "");
  for (const char* name : {"a.txt", "b.txt"}) {
    std::vector<Fetch> fetches;
    history::ImportCount count;
    ASSERT_FALSE(history::ReadPemsFetches(name, places, fetches, count));
    ASSERT_EQ(history::AddFetches(state, fetches), "");
  }
  std::vector<KeptFetch> kept;
  ASSERT_EQ(history::ReadDay(state, "2025-10-07", kept), "");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].Status, "02");
  EXPECT_EQ(kept[0].Observed, (std::vector<uint8_t>{100, 0}));
  EXPECT_EQ(history::CsvRows(kept[0], {&places[0], &places[1]}),
            "2025-10-07T07:30:00-07:00,1,715898,,,,0,100\n2025-10-07T07:30:00-07:00,2,1204982,,,,2,0\n");
  history::CloseHistory(state);
}

// history_days counts back from the newest fetch kept, so an imported
// month of long ago stays, and drops older days once a day.
TEST(History, KeepsTheDaysCountedBackFromTheNewest) {
  test_support::StationDir station;
  HistoryState state;
  for (int day = 1; day <= 6; ++day) history::KeepFetch(state, 3, StationFetch(day, 12, 0, "0123-"));
  history::KeepFetch(state, 3, StationFetch(6, 12, 5, "2222"));
  std::vector<std::string> days;
  ASSERT_EQ(history::ReadDays(state, days), "");
  EXPECT_EQ(days, (std::vector<std::string>{"2026-12-03", "2026-12-04", "2026-12-05", "2026-12-06"}));
  std::vector<KeptFetch> kept;
  ASSERT_EQ(history::ReadDay(state, "2026-12-06", kept), "");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].Status, "0123-");
  EXPECT_EQ(kept[1].Status, "2222");
  EXPECT_EQ(kept[1].Utc - kept[0].Utc, 300);
  history::CloseHistory(state);
}

// The median class of the same kind of day in the eight weeks before, and
// how many days it rests on.
TEST(History, UsualClassOfTheSameKindOfDay) {
  test_support::StationDir station;
  HistoryState state;
  std::string note;
  ASSERT_EQ(history::OpenHistory(state, 0, note), "");
  std::vector<Fetch> fetches;
  // 2025-10-28 is a Tuesday; the weekdays before it: mostly slow on line 1,
  // free on line 2 but for one day, line 3 without data.
  int weekday_count = 0;
  for (int back = 1; back <= 60; ++back) {
    const std::string day = history::DayAfter("2025-10-28", -back);
    int y = 0, m = 0, d = 0;
    history::ReadDayText(day, y, m, d);
    const int weekday = platform::WeekdayOf(y, m, d);
    const bool weekend = weekday == 1 || weekday == 7;
    Fetch fetch;
    fetch.Local = platform::LocalTime{y, m, d, weekday, 8, 3, 0, 0};
    fetch.OffsetSeconds = history::LosAngelesOffset(y, m, d, 8 * 3600);
    fetch.Result = "OK";
    if (weekend) fetch.Status = "00-";
    else fetch.Status = std::string(weekday_count % 4 == 3 ? "1" : "2") + (back == 1 ? "2" : "0") + "-";
    if (!weekend && back <= 56) ++weekday_count;
    fetches.push_back(fetch);
  }
  Fetch today = fetches[0];
  today.Local = platform::LocalTime{2025, 10, 28, 3, 7, 58, 0, 0};
  today.Status = "012";
  fetches.push_back(today);
  ASSERT_EQ(history::AddFetches(state, fetches), "");
  std::vector<Place> places(3);
  for (int i = 0; i < 3; ++i) places[i].Line = i + 1;
  std::vector<history::Usual> usual;
  int days_found = 0;
  ASSERT_EQ(history::UsualAt(state, {&places[0], &places[1], &places[2]}, "2025-10-28", 8 * 3600, usual, days_found),
            "");
  EXPECT_EQ(days_found, 40);  // the weekdays of eight weeks
  EXPECT_EQ(usual[0].Class, '2');
  EXPECT_EQ(usual[1].Class, '0');
  EXPECT_EQ(usual[2].Class, '-');
  EXPECT_EQ(usual[0].Days, 40);
  EXPECT_EQ(usual[2].Days, 0);
  EXPECT_EQ(std::string({usual[0].Today, usual[1].Today, usual[2].Today}), "012");
  // A Sunday rests on the weekends only; a time far from every fetch on none.
  ASSERT_EQ(history::UsualAt(state, {&places[0]}, "2025-10-26", 8 * 3600, usual, days_found), "");
  EXPECT_EQ(days_found, 16);
  EXPECT_EQ(usual[0].Class, '0');
  ASSERT_EQ(history::UsualAt(state, {&places[0]}, "2025-10-28", 14 * 3600, usual, days_found), "");
  EXPECT_EQ(days_found, 0);
  history::CloseHistory(state);
}

// The station goes on whatever stands in the history's way, says each new
// reason once, and keeps fetches again when it is gone.
TEST(History, NothingStopsTheStation) {
  struct Case {
    const char* what;
    std::function<void(test_support::StationDir&)> harm;
    std::function<void(test_support::StationDir&)> mend;
    const char* reason;
    bool kept_after_harm;
    size_t kept_at_end;  // the harm of the FIFO took the file with it
  };
  sqlite3* holder = nullptr;
  const Case cases[] = {
      {"a reader holding it",
       [&](test_support::StationDir&) {
         ASSERT_EQ(sqlite3_open("fwyhist.db", &holder), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
       },
       [&](test_support::StationDir&) {
         sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
         sqlite3_close(holder);
       },
       "fwyhist.db is held by another program past a second", false, 2},
      {"a FIFO at its name",
       [](test_support::StationDir&) {
         std::filesystem::remove("fwyhist.db");
         ASSERT_EQ(mkfifo("fwyhist.db", 0600), 0);
       },
       [](test_support::StationDir&) { std::filesystem::remove("fwyhist.db"); }, "fwyhist.db is not a plain file",
       false, 1},
      {"a link at its journal's name",
       [](test_support::StationDir& station) {
         station.Write("precious", "keep");
         std::filesystem::remove("fwyhist.db-wal");
         std::filesystem::create_symlink("precious", "fwyhist.db-wal");
       },
       [](test_support::StationDir&) { std::filesystem::remove("fwyhist.db-wal"); },
       "fwyhist.db-wal is not a plain file", false, 2},
      {"a file that is no database",
       [](test_support::StationDir& station) {
         std::filesystem::remove("fwyhist.db-wal");
         std::filesystem::remove("fwyhist.db-shm");
         station.Write("fwyhist.db", std::string(8192, 'x'));
       },
       [](test_support::StationDir&) {}, "fwyhist.db was damaged: moved aside as fwyhist.db.damaged-", true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::StationDir station;
    station.Write("fwyhist.db", "");  // the name as found, in its own letter case
    HistoryState state;
    state.BusyMs = 100;
    history::KeepFetch(state, 30, StationFetch(1, 8, 0, "0"));
    ASSERT_EQ(state.Problem, "");
    history::CloseHistory(state);  // as the station started again
    c.harm(station);
    testing::internal::CaptureStderr();
    history::KeepFetch(state, 30, StationFetch(1, 8, 5, "1"));
    const std::string first = state.Problem;
    history::KeepFetch(state, 30, StationFetch(1, 8, 10, "2"));
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first.rfind(c.reason, 0), 0u) << first;
    EXPECT_EQ(told.rfind("fwymap: history: " + first + "\n", 0), 0u) << told;
    // Said once, not at every fetch.
    if (!c.kept_after_harm) {
      EXPECT_EQ(told, "fwymap: history: " + first + "\n");
    }
    c.mend(station);
    history::KeepFetch(state, 30, StationFetch(1, 8, 15, "3"));
    EXPECT_EQ(state.Problem, "");
    std::vector<KeptFetch> kept;
    ASSERT_EQ(history::ReadDay(state, "2026-12-01", kept), "");
    EXPECT_EQ(kept.size(), c.kept_at_end);
    EXPECT_EQ(kept.back().Status, "3");
    history::CloseHistory(state);
    if (std::string(c.what) == "a link at its journal's name") {
      EXPECT_EQ(station.Read("precious"), "keep");
    }
    if (c.kept_after_harm) {
      int aside = 0;
      for (const auto& entry : std::filesystem::directory_iterator(station.path()))
        if (entry.path().filename().string().rfind("fwyhist.db.damaged-", 0) == 0 &&
            std::filesystem::file_size(entry.path()) == 8192)
          ++aside;
      EXPECT_EQ(aside, 1);  // never deleted
    }
  }
}

// A disk that fills: the fetch is not kept, the reason said, and the
// history goes on where it was when there is room again.
TEST(History, FullDisk) {
  test_support::StationDir station;
  HistoryState state;
  history::KeepFetch(state, 30, StationFetch(1, 8, 0, std::string(2000, '0')));
  ASSERT_EQ(state.Problem, "");
  const auto wal = std::filesystem::file_size(station.path() / "FWYHIST.DB-wal");
  {
    test_support::FileSizeLimit limit(wal);
    history::KeepFetch(state, 30, StationFetch(1, 8, 5, std::string(2000, '1')));
  }
  // A real full disk is SQLite's own "full"; past the size limit, the
  // system's word where SQLite keeps it.
  const std::string problem = state.Problem;
  EXPECT_TRUE(problem == "FWYHIST.DB cannot be written: File too large" || problem == "FWYHIST.DB: disk I/O error")
      << problem;
  history::KeepFetch(state, 30, StationFetch(1, 8, 10, std::string(2000, '2')));
  EXPECT_EQ(state.Problem, "");
  std::vector<KeptFetch> kept;
  ASSERT_EQ(history::ReadDay(state, "2026-12-01", kept), "");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].Status, std::string(2000, '2'));
  history::CloseHistory(state);
}

TEST(History, ClassesPackTwoToAByte) {
  const std::string status = "0123-x\x7f" "3";
  const std::string packed = history::PackClasses(status);
  EXPECT_EQ(packed.size(), 4u);
  EXPECT_EQ(history::UnpackClasses(packed.data(), static_cast<int>(packed.size()), 8), "0123---3");
  EXPECT_EQ(history::UnpackClasses(packed.data(), 2, 8), "0123----");  // a short blob: no data
}

}  // namespace

namespace {

// Another file put in the history's place while the station runs is the
// history from then on: a damaged one is moved aside, one moved away keeps
// what it held.
TEST(History, AFileInItsPlaceIsTheHistoryFromThenOn) {
  test_support::StationDir station;
  HistoryState state;
  history::KeepFetch(state, 30, StationFetch(1, 8, 0, "0"));
  ASSERT_EQ(state.Problem, "");
  std::filesystem::rename("FWYHIST.DB", "archive.db");
  history::KeepFetch(state, 30, StationFetch(1, 8, 5, "1"));
  EXPECT_EQ(state.Problem, "");
  std::vector<KeptFetch> kept;
  ASSERT_EQ(history::ReadDay(state, "2026-12-01", kept), "");
  EXPECT_EQ(kept.size(), 1u);
  station.Write("garbage", std::string(16384, '\x5a'));
  std::filesystem::rename("garbage", "FWYHIST.DB");
  testing::internal::CaptureStderr();
  history::KeepFetch(state, 30, StationFetch(1, 8, 10, "2"));
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(state.Problem.rfind("FWYHIST.DB was damaged: moved aside as FWYHIST.DB.damaged-", 0), 0u) << state.Problem;
  EXPECT_EQ(told, "fwymap: history: " + state.Problem + "\n");
  ASSERT_EQ(history::ReadDay(state, "2026-12-01", kept), "");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].Status, "2");
  history::CloseHistory(state);
  // The file moved away holds what was written to it, its journal with it.
  sqlite3* archive = nullptr;
  ASSERT_EQ(sqlite3_open_v2("archive.db", &archive, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(archive, "SELECT count(*) FROM fetches", -1, &count, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 1);
  sqlite3_finalize(count);
  sqlite3_close(archive);
}

}  // namespace
