#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/timer.h"
#include "shared/decimal.h"
#include "shared/lines.h"
#include "shared/list_input.h"
#include "tests/station_dir.h"

namespace {

TEST(ReadDecimal, Table) {
  struct Case {
    const char* field;
    double value;
  };
  const Case cases[] = {
      {"368123", 368123},     {" 3756789", 3756789}, {"37 56 789", 3756789},
      {"\t-12.5", -12.5},     {"+7", 7},             {"1.5E3", 1500},
      {"2e", 2},              {"3.25x9", 3.25},      {"", 0},
      {"abc", 0},             {"-", 0},              {".5", 0.5},
      {"12,5", 12},           {"4\n2", 42},          {"1e400", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(shared::ReadDecimal(c.field), c.value) << c.field;
}

TEST(Rounding, HalvesToEvenAndLimits) {
  EXPECT_EQ(shared::RoundToInt32(3756784.5), 3756784);
  EXPECT_EQ(shared::RoundToInt32(3756785.5), 3756786);
  EXPECT_EQ(shared::RoundToInt32(-2.5), -2);
  EXPECT_EQ(shared::RoundToInt32(2.6), 3);
  EXPECT_EQ(shared::RoundToInt16(1e9), 32767);
  EXPECT_EQ(shared::RoundToInt16(-1e9), -32768);
}

TEST(LineReader, CrEndsALineAndTakesItsLf) {
  shared::LineReader reader("one\r\ntwo\rthree\n3b\r\r\nlast");
  EXPECT_EQ(*reader.Next(), "one");
  EXPECT_EQ(*reader.Next(), "two");
  EXPECT_EQ(*reader.Next(), "three\n3b");
  EXPECT_EQ(*reader.Next(), "");
  EXPECT_EQ(*reader.Next(), "last");
  EXPECT_FALSE(reader.Next().has_value());
  EXPECT_EQ(shared::FirstLine("12:00:00 OK\r\nrest"), "12:00:00 OK");
  EXPECT_EQ(shared::Columns("abcdef", 2, 4), "bcd");
  EXPECT_EQ(shared::Columns("abc", 2, 9), "bc");
  EXPECT_EQ(shared::Columns("abc", 5, 9), "");
}

TEST(ListReader, NumbersOnOneLineOrFour) {
  for (const char* text : {"346000,434000,3731000,3797000\r\n", "346000\r\n434000\r\n3731000\r\n3797000\r\n",
                           " 346000 434000 , 3731000\r\n3797000"}) {
    shared::ListReader reader(text);
    EXPECT_EQ(reader.NextNumber(), 346000) << text;
    EXPECT_EQ(reader.NextNumber(), 434000) << text;
    EXPECT_EQ(reader.NextNumber(), 3731000) << text;
    EXPECT_EQ(reader.NextNumber(), 3797000) << text;
    EXPECT_FALSE(reader.ReadPastEnd());
  }
  shared::ListReader short_list("1,2");
  short_list.NextNumber();
  short_list.NextNumber();
  EXPECT_EQ(short_list.NextNumber(), 0);
  EXPECT_TRUE(short_list.ReadPastEnd());
}

TEST(ListReader, QuotedAndUnquotedTexts) {
  shared::ListReader reader("14, 16.5, \"Santa, Monica\"\r\n 20,3,I-405  \r\n0,0,\"\"\r\n");
  EXPECT_EQ(reader.NextNumber(), 14);
  EXPECT_EQ(reader.NextNumber(), 16.5);
  EXPECT_EQ(reader.NextText(), "Santa, Monica");
  EXPECT_EQ(reader.NextNumber(), 20);
  EXPECT_EQ(reader.NextNumber(), 3);
  EXPECT_EQ(reader.NextText(), "I-405");
  EXPECT_EQ(reader.NextNumber(), 0);
  EXPECT_EQ(reader.NextNumber(), 0);
  EXPECT_EQ(reader.NextText(), "");
  EXPECT_TRUE(reader.AtEnd());
}

class InTempDir : public ::testing::Test {
 protected:
  test_support::StationDir dir_;
};

TEST_F(InTempDir, NamesIgnoreLetterCase) {
  std::FILE* f = platform::CreateForWriting("BREVANOR.MSG");
  ASSERT_NE(f, nullptr);
  std::fputs("first", f);
  std::fclose(f);
  EXPECT_EQ(platform::ReadWholeFile("Brevanor.msg").value_or("?"), "first");
  // Creating under another spelling replaces the entry instead of adding one.
  f = platform::CreateForWriting("brevanor.MSG");
  std::fputs("second", f);
  std::fclose(f);
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(".")) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(platform::ReadWholeFile("BREVANOR.MSG").value_or("?"), "second");
  // A missing file is an error and nothing is created on the side.
  EXPECT_FALSE(platform::ReadWholeFile("Sensor.sta").has_value());
  EXPECT_FALSE(platform::ReadFixedRecord("Brevanor.ini", 36, 1).has_value());
  EXPECT_FALSE(std::filesystem::exists("Sensor.sta"));
  f = platform::CreateForWriting("BREVANOR.INI");
  std::fputs("COM12400    555 0147         FWY001Yextra", f);
  std::fclose(f);
  EXPECT_EQ(platform::ReadFixedRecord("Brevanor.ini", 36, 1).value_or("?"), "COM12400    555 0147         FWY001Y");
  EXPECT_EQ(platform::ReadFixedRecord("Brevanor.ini", 36, 2).value_or("?"), "extra");
}

TEST(ClockTexts, DateTimeAndRounding) {
  platform::FakeClock clock({2026, 12, 17, 0, 9, 5, 59, 60});
  platform::LocalTime now = clock.Now();
  EXPECT_EQ(now.weekday, 5);  // Thursday
  EXPECT_EQ(platform::DateText(now), "12-17-2026");
  EXPECT_EQ(platform::TimeText(now), "09:06:00");  // hundredths of 50 or more round up
  EXPECT_DOUBLE_EQ(platform::SecondsSinceMidnight(now), 9 * 3600 + 5 * 60 + 59.6);
  clock.Advance(0.39);
  EXPECT_EQ(platform::TimeText(clock.Now()), "09:06:00");
  clock.Set({2026, 12, 31, 0, 23, 59, 59, 0});
  clock.Advance(2);
  EXPECT_EQ(platform::DateText(clock.Now()), "01-01-2027");
  EXPECT_EQ(clock.Now().weekday, 6);  // Friday
  // The date rounds with the time: half a second before midnight is the next day.
  for (auto [when, stamp] : {std::pair{platform::LocalTime{2024, 3, 5, 3, 23, 59, 59, 50}, "03-06-2024 00:00:00"},
                             std::pair{platform::LocalTime{2024, 3, 5, 3, 23, 59, 59, 49}, "03-05-2024 23:59:59"},
                             std::pair{platform::LocalTime{2024, 12, 31, 3, 23, 59, 59, 99}, "01-01-2025 00:00:00"},
                             std::pair{platform::LocalTime{2024, 2, 28, 4, 23, 59, 59, 50}, "02-29-2024 00:00:00"}}) {
    EXPECT_EQ(platform::DateText(when) + " " + platform::TimeText(when), stamp);
  }
}

TEST(EventTimer, ArmRearmAndOff) {
  platform::FakeClock clock({2026, 12, 17, 0, 10, 0, 30, 0});
  platform::EventTimer timer(clock);
  EXPECT_FALSE(timer.TakeDue());
  timer.Arm(60);
  clock.Advance(59.9);
  EXPECT_FALSE(timer.TakeDue());
  clock.Advance(0.1);
  EXPECT_TRUE(timer.TakeDue());
  EXPECT_FALSE(timer.TakeDue());
  clock.Advance(50);
  timer.Arm(60);  // re-arming restarts the period
  clock.Advance(10);
  EXPECT_FALSE(timer.TakeDue());
  clock.Advance(50);
  EXPECT_TRUE(timer.TakeDue());
  clock.Advance(150);  // missed ticks run once
  EXPECT_TRUE(timer.TakeDue());
  EXPECT_FALSE(timer.TakeDue());
  clock.Advance(60);
  timer.Off();  // a due tick is dropped
  EXPECT_FALSE(timer.TakeDue());
}

}  // namespace
