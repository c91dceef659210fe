// FWYMAP.CFG: every good form is taken, every bad line is named with what is wrong.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "fwymap/region/station_options.h"
#include "tests/station_dir.h"

namespace {

using freeway::MarkStyle;
using freeway::StationOptions;

// Feeds settings text to ParseStationOptions and checks its answer: an empty string and the fields
// set for a good text, or one exact message and fields at their defaults for a bad one. The tables
// run through loops that make a fresh StationOptions for each row, so no row sees what an earlier
// one set. The last test goes through ReadStationOptions instead, which looks for the file itself
// and puts the name it found into the message. Directories and files that a text names must exist
// before it is parsed, because publish_dir is checked during the parse.
TEST(StationOptions, GoodFiles) {
  test_support::StationDir station;
  std::filesystem::create_directory("pub");
  struct Case {
    const char* text;
    int refresh;
    const char* publish;
    MarkStyle marks;
  };
  // The rows cover CRLF and LF ends, a last line with no end, comments, blank lines, spaces and
  // tabs around key and value, and keys and words in any case. 1440 is the top of the range, and
  // off gives 0 or an empty directory.
  const Case cases[] = {
      {"", 0, "", MarkStyle::kClassic},
      {"refresh_minutes = 5\r\npublish_dir = pub\r\nmark_style = shapes\r\n", 5, "pub", MarkStyle::kShapes},
      {"refresh_minutes=5\npublish_dir=pub\nmark_style=shapes", 5, "pub", MarkStyle::kShapes},
      {"# a wall display\r\n\r\n  Refresh_Minutes =\t1440  \r\n\r\n", 1440, "", MarkStyle::kClassic},
      {"refresh_minutes = off\npublish_dir = OFF\nMARK_STYLE = Classic\n", 0, "", MarkStyle::kClassic},
      {"publish_dir = /tmp\n", 0, "/tmp", MarkStyle::kClassic},
  };
  for (const Case& c : cases) {
    StationOptions options;
    EXPECT_EQ(freeway::ParseStationOptions(c.text, "FWYMAP.CFG", options), "") << c.text;
    EXPECT_EQ(options.HistoryDays, 0) << c.text;
    EXPECT_EQ(options.RefreshMinutes, c.refresh) << c.text;
    // The directory is kept as written: "pub" stays relative.
    EXPECT_EQ(options.PublishDirectory, c.publish) << c.text;
    EXPECT_EQ(options.Marks, c.marks) << c.text;
  }
}

TEST(StationOptions, HistoryDays) {
  // 1 and 3650 are the two ends of the range. A written 0 is refused, so 0 days comes from off or
  // from a text without the key.
  const std::pair<const char*, int> cases[] = {
      {"history_days = 1", 1}, {"HISTORY_DAYS = 3650\r\n", 3650}, {"history_days = Off", 0}, {"history_days=56", 56}};
  for (const auto& [text, days] : cases) {
    StationOptions options;
    EXPECT_EQ(freeway::ParseStationOptions(text, "FWYMAP.CFG", options), "") << text;
    EXPECT_EQ(options.HistoryDays, days) << text;
  }
}

// A byte order mark, as some editors write one, is no part of the first key.
TEST(StationOptions, ByteOrderMarkSkipped) {
  StationOptions options;
  // A hex escape takes in every hex digit after it, so this literal works only because "m" is
  // none; a key starting with a to f would need the string split there.
  EXPECT_EQ(freeway::ParseStationOptions("\xEF\xBB\xBFmark_style = shapes\r\n", "FWYMAP.CFG", options), "");
  EXPECT_EQ(options.Marks, MarkStyle::kShapes);
  // Only at the start: elsewhere it stays what it is, a key nobody knows.
  EXPECT_NE(freeway::ParseStationOptions("mark_style = shapes\r\n\xEF\xBB\xBFrefresh_minutes = 5\r\n", "FWYMAP.CFG",
                                         options),
            "");
}

TEST(StationOptions, EveryBadLineIsNamed) {
  test_support::StationDir station;
  // This name exists but is no directory, so it gets a different message from the name that is
  // missing.
  station.Write("plain.txt", "x");
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"refresh_minutes 5", "FWYMAP.CFG line 1: \"refresh_minutes 5\" is not key = value"},
      {"# comment\r\n\r\nrefresh = 5\r\n",
       "FWYMAP.CFG line 3: unknown key \"refresh\"; the keys are refresh_minutes, publish_dir, mark_style, kiosk, history_days"},
      {"= shapes", "FWYMAP.CFG line 1: no key before \"=\""},
      {"mark_style =", "FWYMAP.CFG line 1: mark_style has no value"},
      {"mark_style = round", "FWYMAP.CFG line 1: mark_style wants classic or shapes, not \"round\""},
      {"mark_style = shapes\nmark_style = classic",
       "FWYMAP.CFG line 2: mark_style is given twice (first on line 1)"},
      {"mark_style = sha\x01pes", "FWYMAP.CFG line 1: the line holds a control character"},
      {"publish_dir = missing", "FWYMAP.CFG line 1: publish_dir \"missing\": No such file or directory"},
      {"publish_dir = plain.txt", "FWYMAP.CFG line 1: publish_dir \"plain.txt\": Not a directory"},
      {"history_days = 0", "FWYMAP.CFG line 1: history_days wants a whole number of days from 1 to 3650, or off, not \"0\""},
      {"history_days = 3651", "FWYMAP.CFG line 1: history_days wants a whole number of days from 1 to 3650, or off, not \"3651\""},
      {"history_days = 30 days", "FWYMAP.CFG line 1: history_days wants a whole number of days from 1 to 3650, or off, not \"30 days\""},
  };
  for (const Case& c : cases) {
    StationOptions options;
    // 7 is not the default, so the 0 expected below shows that a refused parse also clears what
    // the caller had set.
    options.RefreshMinutes = 7;
    EXPECT_EQ(freeway::ParseStationOptions(c.text, "FWYMAP.CFG", options), c.message) << c.text;
    EXPECT_EQ(options.RefreshMinutes, 0) << "a refused file applies nothing: " << c.text;
  }
  // 0 and 1441 lie just outside the range, and 99999999999 does not fit a 32-bit int, so it must
  // be refused and not wrap into some other number.
  for (const char* value : {"0", "-3", "5.5", "1441", "five", "5 min", "99999999999"}) {
    StationOptions options;
    EXPECT_EQ(freeway::ParseStationOptions("mark_style = shapes\nrefresh_minutes = " + std::string(value),
                                           "FWYMAP.CFG", options),
              "FWYMAP.CFG line 2: refresh_minutes wants a whole number of minutes from 1 to 1440, or off, "
              "not \"" + std::string(value) + "\"");
    EXPECT_EQ(options.Marks, MarkStyle::kClassic) << value;
  }
}

// The kiosk needs the refresh: a wall display nobody tends must keep current.
TEST(StationOptions, KioskWantsTheRefresh) {
  struct Case {
    const char* text;
    const char* message;
    bool kiosk;
  };
  const Case cases[] = {
      {"kiosk = on\r\nrefresh_minutes = 5\r\n", "", true},
      {"refresh_minutes = 5\nKIOSK = On\n", "", true},
      {"kiosk = off\n", "", false},
      {"refresh_minutes = 5\n", "", false},
      {"kiosk = yes\nrefresh_minutes = 5", "FWYMAP.CFG line 1: kiosk wants on or off, not \"yes\"", false},
      {"# the hall\nmark_style = shapes\nkiosk = on\n",
       "FWYMAP.CFG line 3: kiosk = on needs refresh_minutes, so that the map keeps current", false},
      {"kiosk = on\nrefresh_minutes = off\n",
       "FWYMAP.CFG line 1: kiosk = on needs refresh_minutes, so that the map keeps current", false},
  };
  for (const Case& c : cases) {
    StationOptions options;
    EXPECT_EQ(freeway::ParseStationOptions(c.text, "FWYMAP.CFG", options), c.message) << c.text;
    EXPECT_EQ(options.Kiosk, c.kiosk) << c.text;
    if (*c.message != '\0') {
      EXPECT_EQ(options.Marks, MarkStyle::kClassic) << "nothing applied: " << c.text;
    }
  }
}

TEST(StationOptions, TheFileIsOptionalAndFoundInAnyCase) {
  test_support::StationDir station;
  StationOptions options;
  // With no file there is no error, and the defaults stand.
  EXPECT_EQ(freeway::ReadStationOptions(options), "");
  EXPECT_EQ(options.RefreshMinutes, 0);
  station.Write("fwymap.cfg", "refresh_minutes = 3\r\n");
  EXPECT_EQ(freeway::ReadStationOptions(options), "");
  EXPECT_EQ(options.RefreshMinutes, 3);
  station.Write("fwymap.cfg", "refresh_minutes = 3\r\nzoom = 2\r\n");
  // The message carries the name as found on disk, in lower case here.
  EXPECT_EQ(freeway::ReadStationOptions(options), "fwymap.cfg line 2: unknown key \"zoom\"; the keys are "
                                                   "refresh_minutes, publish_dir, mark_style, kiosk, history_days");
  // With this file gone, the FWYMAP.CFG made by each row below is the one that is found.
  station.Remove("fwymap.cfg");
  // What is no settings file is said at once, never waited on or read whole.
  struct Case {
    const char* what;
    // ASSERT_EQ returns from the function it stands in, so a failed one ends only this step and
    // the loop goes on.
    std::function<void()> make;
    const char* message;
  };
  // Opening a FIFO to read normally blocks until a writer comes, and none does here.
  const Case cases[] = {
      {"directory", [] { std::filesystem::create_directory("FWYMAP.CFG"); },
       "FWYMAP.CFG cannot be read: not a plain file"},
      {"FIFO", [] { ASSERT_EQ(mkfifo("FWYMAP.CFG", 0644), 0); }, "FWYMAP.CFG cannot be read: not a plain file"},
      {"8 GB sparse file",
       [] {
         std::FILE* f = std::fopen("FWYMAP.CFG", "wb");
         // 8 << 30 is 8589934592 bytes, too many for a 32-bit int, hence the off_t operand. Only
         // the length is set, so the file takes hardly any disk space.
         ASSERT_EQ(ftruncate(fileno(f), off_t{8} << 30), 0);
         std::fclose(f);
       },
       "FWYMAP.CFG cannot be read: far larger than a file of its kind"},
  };
  for (const Case& c : cases) {
    // Each row needs the name free; remove_all also takes a directory and does not mind a missing
    // name.
    std::filesystem::remove_all("FWYMAP.CFG");
    c.make();
    EXPECT_EQ(freeway::ReadStationOptions(options), c.message) << c.what;
  }
  // A long value is shown cut short.
  EXPECT_EQ(freeway::ParseStationOptions("mark_style = " + std::string(300, 'x'), "FWYMAP.CFG", options),
            "FWYMAP.CFG line 1: mark_style wants classic or shapes, not \"" + std::string(40, 'x') + "...\"");
}

}  // namespace
