// The fetch program's shared files: the settings record, the sensor status
// file, and the text forms of the message line and the log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "platform/pc/clock.h"
#include "platform/host/files.h"
#include "shared/config_record.h"
#include "shared/result_message.h"
#include "shared/sensor_status.h"
#include "tests/station_dir.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a station directory of its own.
class StationDir : public ::testing::Test {
 protected:
  test_support::StationDir dir_;
  static void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& name) {
    return platform::ReadWholeFile(name, test_support::kAnyFileBytes).value_or("<missing>");
  }

};

// Tuesday 03-05-2024 at the given time.
platform::LocalTime At(int hour, int minute, int second, int hundredths = 0) {
  return {2024, 3, 5, 3, hour, minute, second, hundredths};
}

TEST(NumberForms, Table) {
  struct Case {
    double number;
    const char* number_text;  // as an integer
    const char* printed;
  };
  const Case cases[] = {
      {68, " 68", " 68 "},   {0, " 0", " 0 "},         {-5, "-5", "-5 "},
      {2000, " 2000", " 2000 "}, {50370, " 50370", " 50370 "}, {-81000, "-81000", "-81000 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shared::NumberText(static_cast<int64_t>(c.number)), c.number_text) << c.number;
    EXPECT_EQ(shared::PrintedNumber(c.number), c.printed) << c.number;
  }
  EXPECT_EQ(shared::PrintedNumber(2.5), " 2.5 ");
  EXPECT_EQ(shared::PrintedNumber(-0.5), "-.5 ");
  EXPECT_EQ(shared::NumberText(INT64_MIN), "-9223372036854775808");
}

TEST(ZonedLine, PadsToTheNextMultipleOf14) {
  EXPECT_EQ(shared::ZonedLine({"03-05-2024", "10:15:30PM", "10", "15", "30"}),
            "03-05-2024    10:15:30PM    10            15            30");
  // A five-digit number: 7 characters, then 7 blanks, then the 54 of the outcome.
  EXPECT_EQ(shared::ZonedLine({" 50370 ", std::string(54, ' ')}), " 50370 " + std::string(7 + 54, ' '));
  // An item that fills its zone exactly still gets a whole zone of blanks.
  EXPECT_EQ(shared::ZonedLine({"12345678901234", "x"}), "12345678901234" + std::string(14, ' ') + "x");
  EXPECT_EQ(shared::ZonedLine({"", "x"}), std::string(14, ' ') + "x");
  EXPECT_EQ(shared::ZonedLine({"only"}), "only");
}

TEST(MessageLines, TheThreeForms) {
  std::string ok = shared::SuccessLine("10:15:30PM", "03-05-2024", "OK");
  EXPECT_EQ(ok, "10:15:30 03-05-2024 OK" + std::string(52, ' '));
  EXPECT_EQ(ok.size(), 74u);
  EXPECT_EQ(ok.substr(shared::kOutcomeColumn - 1, 12), "OK          ");

  std::string busy = shared::FailureLine(At(14, 0, 5), "BUSY");
  EXPECT_EQ(busy, "03-05-2024 14:00:05 BUSY" + std::string(50, ' '));
  EXPECT_EQ(busy.size(), 74u);

  // A longer outcome is cut to its field; the map sees its first 12 characters.
  std::string cut = shared::FailureLine(At(14, 0, 5), "WRONG LEN INPUT: 1999" + std::string(60, 'x'));
  EXPECT_EQ(cut.size(), 74u);
  EXPECT_EQ(cut.substr(20, 12), "WRONG LEN IN");

  std::string error = shared::ErrorLine(At(9, 7, 3), 68);
  EXPECT_EQ(error, "03-05-2024 09:07:03 ERR =  68");
  EXPECT_EQ(error.size(), 29u);
}

// What the writers put in a line, the map's reader takes out field by field.
TEST(MessageLines, ReadBackByTheMapsReader) {
  struct Case {
    std::string line;
    std::string_view time, date, result;
  };
  const Case cases[] = {
      {shared::SuccessLine("10:15:30PM", "03-05-2024", "OK"), "10:15:30", "03-05-2024", "OK          "},
      {shared::SuccessLine("05:30:00", "12-22-2026", "Data Expired"), "05:30:00", "12-22-2026", "Data Expired"},
      {shared::FailureLine(At(14, 0, 5), "WRONG LEN INPUT: 1999"), "03-05-20", "4 14:00:05", "WRONG LEN IN"},
      {shared::ErrorLine(At(9, 7, 3), 68), "03-05-20", "4 09:07:03", "ERR =  68"},
      {"05:30", "05:30", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const shared::ResultLine read = shared::ReadResultLine(c.line);
    EXPECT_EQ(read.Time, c.time) << c.line;
    EXPECT_EQ(read.Date, c.date) << c.line;
    EXPECT_EQ(read.Result, c.result) << c.line;
  }
}

TEST(LogLines, StampsAndWaits) {
  EXPECT_EQ(shared::StampedLine(At(14, 0, 0), "** START HALVIDOR ** "),
            "03-05-2024 14:00:00 ** START HALVIDOR ** ");
  EXPECT_EQ(shared::WaitStartLine(At(14, 0, 5), 30), "03-05-2024 14:00:05 Start delay:  30 ");
  EXPECT_EQ(shared::WaitEndLine(At(14, 0, 35)), "03-05-2024 14:00:35 End   delay. ");
  // The PC time is rounded: 50 hundredths and more go up, also past midnight.
  EXPECT_EQ(shared::StampedLine(At(14, 0, 4, 50), "x"), "03-05-2024 14:00:05 x");
  EXPECT_EQ(shared::StampedLine(At(14, 0, 4, 49), "x"), "03-05-2024 14:00:04 x");
}

TEST_F(StationDir, ConfigRecordFieldsAsStored) {
  struct Case {
    const char* what;
    std::string bytes;
    int error_code;
    const char* port, *baud, *phone, *request;
    char mouse;
  };
  const Case cases[] = {
      {"installed record", "COM12400    555 0147         FWY001Y", 0, "COM1", "2400", "555 0147     ",
       "FWY001", 'Y'},
      {"bytes after 36 are not read", "COM2 300    5550147      ....XYZ123nTRAILING", 0, "COM2", " 300",
       "5550147      ", "XYZ123", 'n'},
      // Written as text lines, the line end takes bytes 5 and 6.
      {"separate lines", "COM1\r\n2400\r\n555 0147     \r\n    \r\nFWY001\r\nY\r\n", 0, "COM1",
       "\r\n24", "555 0147     ", "  \r\nFW", 'Y'},
      {"35 bytes", "COM12400    555 0147         FWY001", shared::kConfigShortCode, "", "", "", "", ' '},
      {"empty file", "", shared::kConfigShortCode, "", "", "", "", ' '},
  };
  for (const Case& c : cases) {
    Put("BREVANOR.INI", c.bytes);
    shared::ConfigReading reading = shared::ReadConfigRecord();
    EXPECT_EQ(reading.ErrorCode, c.error_code) << c.what;
    if (c.error_code != 0) {
      EXPECT_FALSE(reading.ErrorText.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(reading.Record.PortName, c.port) << c.what;
    EXPECT_EQ(reading.Record.BaudText, c.baud) << c.what;
    EXPECT_EQ(reading.Record.PhoneNumber, c.phone) << c.what;
    EXPECT_EQ(reading.Record.RequestCode, c.request) << c.what;
    EXPECT_EQ(reading.Record.MouseFlag, c.mouse) << c.what;
  }
}

TEST_F(StationDir, ConfigRecordMissingIsNotCreated) {
  shared::ConfigReading reading = shared::ReadConfigRecord();
  EXPECT_EQ(reading.ErrorCode, shared::kConfigMissingCode);
  EXPECT_EQ(reading.ErrorText, "BREVANOR.INI not found");
  EXPECT_FALSE(fs::exists("BREVANOR.INI"));
  // The map spells it in its own letter case; both name one file.
  Put("Brevanor.ini", "COM12400    555 0147         FWY001N");
  EXPECT_EQ(shared::ReadConfigRecord().Record.MouseFlag, 'N');
}

TEST_F(StationDir, SensorStatusWrittenWholeAndReadBack) {
  std::string states(1978, '0');
  states[0] = '3';
  states[1977] = '-';
  ASSERT_EQ(shared::WriteSensorStatus(states), 0);
  EXPECT_EQ(Get("SENSOR.STA"), states + "\r\n");
  EXPECT_EQ(shared::ReadSensorStatusLine(), states);
  EXPECT_FALSE(fs::exists(shared::kSensorStatusTempName));

  // A CR among the characters is written; the reader stops at it.
  ASSERT_EQ(shared::WriteSensorStatus("01\r23"), 0);
  EXPECT_EQ(Get("SENSOR.STA"), "01\r23\r\n");
  EXPECT_EQ(shared::ReadSensorStatusLine(), "01");
}

TEST_F(StationDir, SensorStatusReplacesTheEntryOfAnyLetterCase) {
  Put("Sensor.sta", "old\r\n");
  ASSERT_EQ(shared::WriteSensorStatus("new"), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  EXPECT_EQ(shared::ReadSensorStatusLine(), "new");
  // Of two spellings, writer and reader take the same one.
  Put("SENSOR.STA", "other\r\n");
  ASSERT_EQ(shared::WriteSensorStatus("newer"), 0);
  EXPECT_EQ(shared::ReadSensorStatusLine(), "newer");
  EXPECT_EQ(Get("./Sensor.sta"), "new\r\n");  // the other spelling, as it was
}

TEST_F(StationDir, SensorStatusFailedWriteKeepsTheOldFile) {
  Put("SENSOR.STA", "0123\r\n");
  {
    test_support::FileSizeLimit full(100);
    EXPECT_EQ(shared::WriteSensorStatus(std::string(1978, '2')), 61);  // disk full
  }
  EXPECT_EQ(Get("SENSOR.STA"), "0123\r\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(shared::kSensorStatusTempName)));

  // A temporary name that cannot be made free.
  fs::create_directory(shared::kSensorStatusTempName);
  Put(std::string(shared::kSensorStatusTempName) + "/inside", "x");
  EXPECT_NE(shared::WriteSensorStatus("2222"), 0);
  EXPECT_EQ(Get("SENSOR.STA"), "0123\r\n");
}

// What stands at the temporary name is removed, never written through: a
// copy of a killed run, or a link planted there.
TEST_F(StationDir, SensorStatusCopyIsMadeNew) {
  fs::create_directory("outside");
  Put("outside/victim", "keep\n");
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"copy of a killed run", [] { Put(shared::kSensorStatusTempName, "0000-half"); }},
      {"link to a file", [] { fs::create_symlink("outside/victim", shared::kSensorStatusTempName); }},
      {"link to nothing", [] { fs::create_symlink("outside/new", shared::kSensorStatusTempName); }},
  };
  for (const Case& c : cases) {
    Put("SENSOR.STA", "0123\r\n");
    c.plant();
    ASSERT_EQ(shared::WriteSensorStatus("3210"), 0) << c.what;
    EXPECT_EQ(fs::symlink_status("SENSOR.STA").type(), fs::file_type::regular) << c.what;
    EXPECT_EQ(Get("SENSOR.STA"), "3210\r\n") << c.what;
    EXPECT_EQ(Get("outside/victim"), "keep\n") << c.what;
    EXPECT_FALSE(fs::exists("outside/new")) << c.what;
    EXPECT_FALSE(fs::exists(fs::symlink_status(shared::kSensorStatusTempName))) << c.what;
  }
}

TEST_F(StationDir, SensorStatusMissingReadsAsNothing) {
  EXPECT_FALSE(shared::ReadSensorStatusLine().has_value());
  EXPECT_FALSE(fs::exists("SENSOR.STA"));
}

}  // namespace
