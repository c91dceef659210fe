// The PC's clock: date, time of day, and a wait that tests can replace
// (the host's is SystemClock, in platform/host/system_clock.h); and the
// pure conversions of dates and times, which need no clock at all.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

struct LocalTime {
  int year = 1970;
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int weekday = 5;  // 1 = Sunday .. 7 = Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
  // Seconds on a steady scale (for timed events and deadlines).
  virtual double SteadySeconds() = 0;
  // Gives the processor away for about this long.
  virtual void SleepMs(int duration_ms) = 0;
};

// A clock for tests: time moves only when set or slept on.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(LocalTime start = {});
  LocalTime Now() override;
  double SteadySeconds() override { return steady_seconds_; }
  void SleepMs(int duration_ms) override { Advance(duration_ms / 1000.0); }
  void Set(LocalTime when);
  void Advance(double seconds);
  // The time of day moves, the steady scale does not: a change of summer
  // time, or the clock set by hand.
  void ShiftLocal(double seconds) { offset_seconds_ += seconds; }

 private:
  LocalTime base_{};
  double offset_seconds_ = 0;  // since base_
  double steady_seconds_ = 1000;
};

// The time rounded to the nearest second, hundredths of 50 or more up; the
// date goes with it, so 23:59:59.50 is midnight of the next day.
LocalTime RoundedToSecond(const LocalTime& t);
// "mm-dd-yyyy" of the time rounded to the nearest second.
std::string DateText(const LocalTime& t);
// "hh:mm:ss" on the 24-hour clock, rounded to the nearest second.
std::string TimeText(const LocalTime& t);
// Seconds since midnight with hundredths.
double SecondsSinceMidnight(const LocalTime& t);
// The C library's broken-down time of a local time (no zone, no summer
// time flag), and back; `parts` normalised (tm_wday set).
std::tm PartsOf(const LocalTime& t);
LocalTime FromParts(const std::tm& parts, int hundredths);
// Day of the week, 1 = Sunday, for a Gregorian date.
int WeekdayOf(int year, int month, int day);

// The Gregorian calendar, without the host's clock or zone.
bool LeapYear(int year);
// Days of `month` (1 to 12) of `year`.
int DaysInMonth(int year, int month);
// `when` moved by whole days (earlier below 0), its weekday along; the time of day stays.
void MoveDays(LocalTime& when, int days);
// Days since 1970-01-01 of a Gregorian date, and the date of such a day.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);

}  // namespace platform
