/*
 * Converts dates and times by plain arithmetic or timegm, so the host's zone never enters.
 * FakeClock keeps a set base time and an offset apart; Now adds them and lets timegm carry the sum
 * through the date. The texts of date and time both round through RoundedToSecond, so they agree
 * at midnight.
 */
#include "platform/pc/clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace platform {

std::tm PartsOf(const LocalTime& t) {
  tm parts{};
  parts.tm_year = t.year - 1900;
  parts.tm_mon = t.month - 1;
  parts.tm_mday = t.day;
  parts.tm_hour = t.hour;
  parts.tm_min = t.minute;
  parts.tm_sec = t.second;
  return parts;
}

LocalTime FromParts(const std::tm& parts, int hundredths) {
  LocalTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.weekday = parts.tm_wday + 1;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  t.hundredths = hundredths;
  return t;
}

FakeClock::FakeClock(LocalTime start) { Set(start); }

// The steady scale is left alone, so running deadlines are not moved by a new time of day.
void FakeClock::Set(LocalTime when) {
  when.weekday = WeekdayOf(when.year, when.month, when.day);
  base_ = when;
  offset_seconds_ = 0;
}

void FakeClock::Advance(double seconds) {
  offset_seconds_ += seconds;
  steady_seconds_ += seconds;
}

LocalTime FakeClock::Now() {
  tm parts = PartsOf(base_);
  double total = base_.hundredths / 100.0 + offset_seconds_;
  double whole = std::floor(total);
  parts.tm_sec += static_cast<int>(whole);
  int hundredths = static_cast<int>(std::lround((total - whole) * 100));
  // A fraction such as 0.996 rounds to 100 hundredths, which must become a full second.
  if (hundredths >= 100) {
    hundredths -= 100;
    parts.tm_sec += 1;
  }
  timegm(&parts);  // normalises the fields without any time zone
  return FromParts(parts, hundredths);
}

LocalTime RoundedToSecond(const LocalTime& t) {
  if (t.hundredths < 50) {
    LocalTime rounded = t;
    rounded.hundredths = 0;
    return rounded;
  }
  tm parts = PartsOf(t);
  parts.tm_sec += 1;
  timegm(&parts);  // carries the second into the minute, hour, day, month and year
  return FromParts(parts, 0);
}

std::string DateText(const LocalTime& t) {
  LocalTime r = RoundedToSecond(t);
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", r.month % 100, r.day % 100, r.year % 10000);
  return text;
}

std::string TimeText(const LocalTime& t) {
  LocalTime r = RoundedToSecond(t);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", r.hour % 100, r.minute % 100, r.second % 100);
  return text;
}

double SecondsSinceMidnight(const LocalTime& t) {
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / 100.0;
}

int WeekdayOf(int year, int month, int day) {
  tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = 12;
  timegm(&parts);
  return parts.tm_wday + 1;
}

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

void MoveDays(LocalTime& when, int days) {
  for (int step = days < 0 ? -1 : 1, left = days < 0 ? -days : days; left > 0; --left) {
    when.day += step;
    if (when.day < 1) {
      if (--when.month < 1) {
        when.month = 12;
        --when.year;
      }
      when.day = DaysInMonth(when.year, when.month);
    } else if (when.day > DaysInMonth(when.year, when.month)) {
      when.day = 1;
      if (++when.month > 12) {
        when.month = 1;
        ++when.year;
      }
    }
  }
  // Shifted to 0 to 6 for the remainder; the added 7 lifts a negative one. Sunday (1) moved by -1
  // gives 6, then 7, Saturday.
  when.weekday = ((when.weekday - 1 + days % 7) % 7 + 7) % 7 + 1;
}

int64_t DaysFromCivil(int year, int month, int day) {
  // January and February count with the year before, so a leap day is the last of its year and the
  // month formula needs no special case.
  year -= month <= 2;
  // Division cuts towards zero, so years below 0 are shifted first: -1 falls in era -1 with yoe
  // 399.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 gives era 4 and doe 135080: 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing; without the last term, day 146096 of an era would
  // give year 400 instead of 399.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace platform
