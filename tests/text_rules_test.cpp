/*
 * Pins down exact results of the number, line and list parsers, the file calls, the calendar and
 * the event timer, mostly through tables of inputs with the values expected. The parser tests run
 * on strings in memory. The file tests share a fixture that holds a working directory, and they
 * look names up in spellings other than the one on disk. Time comes from a fake clock that the
 * tests move by hand, so nothing waits, and the timer steps depend on the advances made before
 * them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/host/files.h"
#include "platform/pc/timer.h"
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
  // Blanks are skipped even between digits, line ends included, so "4\n2" is 42. Reading stops at
  // the first character that cannot continue the number: "12,5" gives 12, and "2e" gives 2 because
  // no exponent digits follow. A field with no digits and a value beyond the range both give 0, so
  // the result alone does not tell them from a real zero.
  const Case cases[] = {
      {"368123", 368123},     {" 3756789", 3756789}, {"37 56 789", 3756789},
      {"\t-12.5", -12.5},     {"+7", 7},             {"1.5E3", 1500},
      {"2e", 2},              {"3.25x9", 3.25},      {"", 0},
      {"abc", 0},             {"-", 0},              {".5", 0.5},
      {"12,5", 12},           {"4\n2", 42},          {"1e400", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(shared::ReadDecimal(c.field), c.value) << c.field;
}

// To the last bit what the C library makes of the number's characters, where
// the conversion is hardest: past and at the ends of the range, halfway
// cases, negative zero, whole numbers beyond the exact ones, long fields.
TEST(ReadDecimal, AgreesWithTheCConversionToTheBit) {
  const std::string long_digits = "1" + std::string(70, '0');
  // Each pair is the raw field and the same number as strtod can read it: inner blanks removed, a
  // "d" exponent written as "e", trailing characters cut off.
  const std::pair<std::string, std::string> cases[] = {
      {"-1e-400", "-1e-400"},
      {"4.9e-324", "4.9e-324"},
      {"2.2250738585072011e-308", "2.2250738585072011e-308"},
      {"1.7976931348623157e308", "1.7976931348623157e308"},
      {"-0", "-0"},
      {"999999999999999", "999999999999999"},
      {"9007199254740993", "9007199254740993"},
      {" 0.1 2", "0.12"},
      {"+1.5d2", "1.5e2"},
      {"3774321.5", "3774321.5"},
      {long_digits + "x", long_digits},
      {"." + long_digits + "e-5", "." + long_digits + "e-5"},
  };
  for (const auto& [field, text] : cases) {
    double expected = std::strtod(text.c_str(), nullptr);
    double got = shared::ReadDecimal(field);
    // The bytes are compared because == takes -0 and 0 as equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << field << ": " << got << " against " << expected;
  }
  // Kept out of the table because strtod returns infinity here, while ReadDecimal gives 0.
  EXPECT_EQ(shared::ReadDecimal("1.7976931348623159e308"), 0);  // beyond the range
}

TEST(Rounding, HalvesToEvenAndLimits) {
  // Both inputs are exact in binary, so they are true ties: 3756784.5 goes down and 3756785.5 goes
  // up, each to the even neighbour.
  EXPECT_EQ(shared::RoundToInt32(3756784.5), 3756784);
  EXPECT_EQ(shared::RoundToInt32(3756785.5), 3756786);
  EXPECT_EQ(shared::RoundToInt32(-2.5), -2);
  EXPECT_EQ(shared::RoundToInt32(2.6), 3);
  // Values outside the target type stop at its nearest limit and do not wrap.
  EXPECT_EQ(shared::RoundToInt16(1e9), 32767);
  EXPECT_EQ(shared::RoundToInt16(-1e9), -32768);
}

TEST(LineReader, CrEndsALineAndTakesItsLf) {
  // Without a rule argument a lone LF is part of the line, so "three\n3b" stays whole. In "\r\r\n"
  // the first CR ends that line and the second, with its LF, ends an empty one.
  shared::LineReader reader("one\r\ntwo\rthree\n3b\r\r\nlast");
  EXPECT_EQ(*reader.Next(), "one");
  EXPECT_EQ(*reader.Next(), "two");
  EXPECT_EQ(*reader.Next(), "three\n3b");
  EXPECT_EQ(*reader.Next(), "");
  EXPECT_EQ(*reader.Next(), "last");
  EXPECT_FALSE(reader.Next().has_value());
  EXPECT_EQ(shared::FirstLine("12:00:00 OK\r\nrest"), "12:00:00 OK");
  // Columns count from 1 and both ends are included. A range running past the text is cut short,
  // and one starting past it gives an empty string.
  EXPECT_EQ(shared::Columns("abcdef", 2, 4), "bcd");
  EXPECT_EQ(shared::Columns("abc", 2, 9), "bc");
  EXPECT_EQ(shared::Columns("abc", 5, 9), "");
}

TEST(LineReader, EditedFilesEndLinesAtLfToo) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // CR, LF and CR LF each end a line here, but LF CR counts as two ends: "c\n\rd" has an empty
  // line between. Empty lines before later text are kept, since they hold a position; those after
  // the last text are dropped, even when they contain blanks or tabs. Blanks at the end of a line
  // with text stay.
  const Case cases[] = {
      {"one\r\ntwo\rthree\n\nfour", {"one", "two", "three", "", "four"}},
      {"a\n\r\nb\r\n", {"a", "", "b"}},
      {"a\r\n\r\n \t\r\n\n", {"a"}},  // blank lines after the last line
      {"a\r\n\r\nb\n \n", {"a", "", "b"}},
      {"\r\n\n", {}},
      {"last line  ", {"last line  "}},
      // Files that lack one of the two ends, and ends that switch within one.
      {"a\nb\nc\n\nd\n", {"a", "b", "c", "", "d"}},
      {"a\rb\rc\r\rd\r", {"a", "b", "c", "", "d"}},
      {"a\nb\rc\n\rd\r\ne\n\nf", {"a", "b", "c", "", "d", "e", "", "f"}},
      {"\n\r\nx", {"", "", "x"}},
  };
  for (const Case& c : cases) {
    shared::LineReader reader(c.text, shared::LineRule::kEdited);
    std::vector<std::string> lines;
    while (std::optional<std::string_view> line = reader.Next()) lines.emplace_back(*line);
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

TEST(ListReader, NumbersOnOneLineOrFour) {
  for (const char* text : {"346000,434000,3731000,3797000\r\n", "346000\r\n434000\r\n3731000\r\n3797000\r\n",
                           " 346000 434000 , 3731000\r\n3797000"}) {
    shared::ListReader reader(text);
    EXPECT_EQ(reader.NextNumber(), 346000) << text;
    EXPECT_EQ(reader.NextNumber(), 434000) << text;
    EXPECT_EQ(reader.NextNumber(), 3731000) << text;
    EXPECT_EQ(reader.NextNumber(), 3797000) << text;
    // Taking the last number is not yet reading past the end; only a further request sets the
    // flag.
    EXPECT_FALSE(reader.ReadPastEnd());
  }
  shared::ListReader short_list("1,2");
  short_list.NextNumber();
  short_list.NextNumber();
  // The 0 looks like a real value, so a caller has to ask ReadPastEnd to tell a short list from a
  // zero.
  EXPECT_EQ(short_list.NextNumber(), 0);
  EXPECT_TRUE(short_list.ReadPastEnd());
}

TEST(ListReader, QuotedAndUnquotedTexts) {
  // The comma inside the quotes belongs to the text. An unquoted text runs to the line end and
  // loses its trailing blanks.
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
  // The line end after the last item does not count as more input.
  EXPECT_TRUE(reader.AtEnd());
}

class InTempDir : public ::testing::Test {
 protected:
  // The tests use bare relative names and count the entries of ".", so they need a current
  // directory that starts empty. The framework builds a new fixture for each test, so no files
  // carry over.
  test_support::StationDir dir_;
};

TEST_F(InTempDir, NamesIgnoreLetterCase) {
  auto read = [](const std::string& name) {
    // A failed read becomes "?", which none of the files here contain, so it cannot pass for
    // content.
    return platform::ReadWholeFile(name, test_support::kAnyFileBytes).value_or("?");
  };
  auto record = [](int number) {
    // Records are 36 bytes long and numbered from 1.
    return platform::ReadFixedRecord("Brevanor.ini", 36, number, test_support::kAnyFileBytes).value_or("?");
  };
  std::FILE* f = platform::CreateForWriting("BREVANOR.MSG");
  ASSERT_NE(f, nullptr);
  std::fputs("first", f);
  std::fclose(f);
  EXPECT_EQ(read("Brevanor.msg"), "first");
  // Creating under another spelling writes the entry that is there.
  f = platform::CreateForWriting("brevanor.MSG");
  std::fputs("second", f);
  std::fclose(f);
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(".")) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
  // The entry keeps the spelling it was first created with.
  EXPECT_TRUE(std::filesystem::exists("BREVANOR.MSG"));
  EXPECT_EQ(read("BREVANOR.MSG"), "second");
  // A missing file is an error and nothing is created on the side.
  EXPECT_EQ(read("Sensor.sta"), "?");
  EXPECT_EQ(record(1), "?");
  EXPECT_FALSE(std::filesystem::exists("Sensor.sta"));
  f = platform::CreateForWriting("BREVANOR.INI");
  std::fputs("COM12400    555 0147         FWY001Yextra", f);
  std::fclose(f);
  EXPECT_EQ(record(1), "COM12400    555 0147         FWY001Y");
  // The file holds 41 bytes, so record 2 has only the 5 after the first 36 and comes back short,
  // without padding or an error.
  EXPECT_EQ(record(2), "extra");
}

// What can stand under a station file's name besides a plain file: each is
// refused at once by readers and writers alike, and nothing is read whole.
TEST_F(InTempDir, StationFilesAreNothingButPlainFiles) {
  namespace fs = std::filesystem;
  fs::create_directory("outside");
  struct Case {
    const char* what;
    // Run inside the loop and not up front, because every case makes its object under the same
    // name.
    std::function<void()> make;
    // The platform's own codes travel through errno beside the system's, such as ENOENT.
    int error;       // of a reader
    bool writable;   // written in place
    bool replaced;   // replaced whole: a link itself is replaced
  };
  const Case cases[] = {
      {"FIFO", [] { ASSERT_EQ(mkfifo("Coast.utm", 0644), 0); }, platform::kNotPlainFile, false, false},
      {"directory", [] { fs::create_directory("Coast.utm"); }, platform::kNotPlainFile, false, false},
      {"link to /dev/zero", [] { fs::create_symlink("/dev/zero", "Coast.utm"); }, platform::kNotPlainFile,
       false, true},
      {"8 GB sparse file",
       [] {
         std::FILE* f = std::fopen("Coast.utm", "wb");
         // Sets the size without writing data, so the file takes almost no disk space, yet its
         // length is far over both readers' limits.
         ASSERT_EQ(ftruncate(fileno(f), off_t{8} << 30), 0);
         std::fclose(f);
       },
       platform::kFileTooLarge, true, true},
      {"link to nothing", [] { fs::create_symlink("outside/none", "Coast.utm"); }, ENOENT, false, true},
  };
  for (const Case& c : cases) {
    // Removes a link itself and not its target, and accepts a missing name. The previous case may
    // have left a plain file here.
    fs::remove_all("Coast.utm");
    c.make();
    // Cleared before each read so that a code left by an earlier call cannot satisfy the check.
    errno = 0;
    EXPECT_FALSE(platform::ReadWholeFile("COAST.UTM", 1 << 20).has_value()) << c.what;
    EXPECT_EQ(errno, c.error) << c.what;
    errno = 0;
    EXPECT_FALSE(platform::ReadFixedRecord("coast.utm", 36, 1, 1 << 16).has_value()) << c.what;
    EXPECT_EQ(errno, c.error) << c.what;
    // Opening a FIFO for writing normally waits for a reader, so a missing refusal would show as a
    // hang.
    std::FILE* f = platform::CreateForWriting("Coast.utm");
    EXPECT_EQ(f != nullptr, c.writable) << c.what;
    if (f != nullptr) std::fclose(f);
    EXPECT_EQ(platform::ReplaceFile("Coast.utm", "Coast.new", "x") == 0, c.replaced) << c.what;
    // Neither writer may create the target of a dangling link.
    EXPECT_FALSE(fs::exists("outside/none")) << c.what;
    // The temporary name must be gone whether the replacement succeeded or was refused.
    EXPECT_FALSE(fs::exists("Coast.new")) << c.what;
  }
  // A link to a plain file is read, and written through.
  fs::remove_all("Coast.utm");
  dir_.Write("outside/coast", "END\r\n");
  fs::create_symlink("outside/coast", "Coast.utm");
  EXPECT_EQ(platform::ReadWholeFile("Coast.utm", 1 << 20).value_or("?"), "END\r\n");
  std::FILE* f = platform::CreateForWriting("Coast.utm");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  std::fclose(f);
  EXPECT_EQ(dir_.Read("outside/coast"), "new");
  EXPECT_EQ(platform::ErrorText(platform::kNotPlainFile), "not a plain file");
}

TEST(ClockTexts, DateTimeAndRounding) {
  // The weekday is passed as 0, and the clock works it out from the date. Weekdays run from 1 for
  // Sunday to 7 for Saturday.
  platform::FakeClock clock({2026, 12, 17, 0, 9, 5, 59, 60});
  platform::LocalTime now = clock.Now();
  EXPECT_EQ(now.weekday, 5);  // Thursday
  EXPECT_EQ(platform::DateText(now), "12-17-2026");
  EXPECT_EQ(platform::TimeText(now), "09:06:00");  // hundredths of 50 or more round up
  // Uses the unrounded time, 32759.6 seconds, although the text above already shows the next
  // minute.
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
    // Date and time are checked as one string, so a carry that reaches only one of them fails. At
    // 50 hundredths the stamp moves to the next day; at 49 it stays.
    EXPECT_EQ(platform::DateText(when) + " " + platform::TimeText(when), stamp);
  }
}

TEST(Calendar, MonthsLeapYearsAndDaysMoved) {
  struct Month {
    int year, month, days;
  };
  // A century year is a leap year only if 400 divides it: 2000 has a 29 February, 1900 does not.
  for (const Month& m : {Month{2026, 1, 31}, Month{2026, 2, 28}, Month{2024, 2, 29}, Month{2000, 2, 29},
                         Month{1900, 2, 28}, Month{2026, 4, 30}, Month{2026, 12, 31}})
    EXPECT_EQ(platform::DaysInMonth(m.year, m.month), m.days) << m.year << "-" << m.month;
  struct Move {
    platform::LocalTime from;
    int days;
    const char* date;
    int weekday;
  };
  const Move moves[] = {
      {{2026, 12, 31, 5, 23, 0, 0, 0}, 1, "01-01-2027", 6},   // Thursday to Friday, into a new year
      {{2027, 1, 1, 6, 0, 30, 0, 0}, -1, "12-31-2026", 5},
      {{2024, 2, 28, 4, 12, 0, 0, 0}, 1, "02-29-2024", 5},    // a leap day
      {{2024, 3, 1, 6, 12, 0, 0, 0}, -1, "02-29-2024", 5},
      {{2026, 2, 28, 7, 12, 0, 0, 0}, 1, "03-01-2026", 1},    // Saturday to Sunday
      {{2026, 3, 1, 1, 12, 0, 0, 0}, -1, "02-28-2026", 7},
      {{2026, 12, 22, 3, 12, 0, 0, 0}, 0, "12-22-2026", 3},
      {{2026, 12, 22, 3, 12, 0, 0, 0}, 10, "01-01-2027", 6},
  };
  for (const Move& m : moves) {
    // MoveDays changes its argument in place, so the original is kept for the comparison of the
    // hour.
    platform::LocalTime when = m.from;
    platform::MoveDays(when, m.days);
    EXPECT_EQ(platform::DateText(when), m.date) << m.days;
    EXPECT_EQ(when.weekday, m.weekday) << m.date;
    // The weekday carried along by the move must agree with the one computed from the new date
    // alone.
    EXPECT_EQ(when.weekday, platform::WeekdayOf(when.year, when.month, when.day)) << m.date;
    EXPECT_EQ(when.hour, m.from.hour);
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
  // A tick is due once the full period has passed, here at 60 seconds. TakeDue uses it up, so the
  // next call returns false, but the timer stays armed.
  EXPECT_TRUE(timer.TakeDue());
  EXPECT_FALSE(timer.TakeDue());
  clock.Advance(50);
  // Counting from the first Arm, this is second 110. The old tick at 120 is cancelled and the next
  // falls at 170.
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
