/*
 * Turns a fetch's result line into a note of what was answered and when the data was taken, and
 * formats times for a page. NoteOfFetch fills the note in stages and returns early with what it
 * has when the reply was not accepted or its time does not read. The clock of the fetch settles
 * what the line leaves open: the half of the day and, where the date does not read, the day.
 */
#include "fwymap/publish/fetch_note.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "fwymap/region/places.h"
#include "platform/host/zone.h"
#include "shared/lines.h"
#include "shared/result_message.h"

namespace publish {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "mm-dd-yyyy" as a day of the calendar.
bool ReadDate(std::string_view text, platform::LocalTime& when) {
  // Leaves when untouched unless the whole date is valid. The length is tested before any
  // indexing, and the month before DaysInMonth is asked about it.
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (!IsDigit(text[i])) return false;
  int month = (text[0] - '0') * 10 + (text[1] - '0');
  int day = (text[3] - '0') * 10 + (text[4] - '0');
  int year = std::atoi(std::string(text.substr(6)).c_str());
  if (month < 1 || month > 12 || day < 1 || year < 1980 || day > platform::DaysInMonth(year, month)) return false;
  when.year = year;
  when.month = month;
  when.day = day;
  return true;
}

}  // namespace

FetchNote NoteOfFetch(std::string_view result_line, const platform::LocalTime& when,
                      double steady_seconds) {
  using shared::TrimBlanks;
  const shared::ResultLine line = shared::ReadResultLine(result_line);
  FetchNote note;
  note.When = when;
  note.SteadySeconds = steady_seconds;
  note.ResultText = freeway::Cp437ToUtf8(TrimBlanks(line.Result));
  // The message's own time and date lead the line of an accepted reply.
  if (note.ResultText.rfind("OK", 0) != 0 && note.ResultText.rfind("Data Expired", 0) != 0) return note;
  std::string_view time = line.Time;
  bool digits = time.size() == 8 && time[2] == ':' && time[5] == ':';
  // The && stops at a false digits, so a time of the wrong length is never indexed.
  for (size_t i : {0, 1, 3, 4, 6, 7}) digits = digits && IsDigit(time[i]);
  if (!digits) return note;  // no time of the data to tell
  int hour = (time[0] - '0') * 10 + (time[1] - '0');
  int minute = (time[3] - '0') * 10 + (time[4] - '0');
  int second = (time[6] - '0') * 10 + (time[7] - '0');
  if (hour > 23 || minute > 59 || second > 59) return note;
  const int day = 24 * 3600;
  const int now = (when.hour * 60 + when.minute) * 60 + when.second;
  // An hour up to 12 may be morning or afternoon, so the reading nearer the fetch is taken,
  // measured around midnight. For 02:15 fetched at 14:20, 14:15 is 300 seconds away and 02:15 is
  // 42900, so 14 wins. Hours from 13 stand as they are.
  if (hour <= 12) {
    auto apart = [&](int h) {
      int d = std::abs((h * 60 + minute) * 60 + second - now) % day;
      return std::min(d, day - d);
    };
    // 12 becomes 0 first, so the two candidates are midnight and noon.
    hour %= 12;
    if (apart(hour + 12) < apart(hour)) hour += 12;
  }
  platform::LocalTime data = when;
  if (!ReadDate(TrimBlanks(line.Date), data)) {
    // The data centre's date does not read: the day of the fetch, or the
    // one before or after where the time lies nearer across midnight.
    data = when;
    int then = (hour * 60 + minute) * 60 + second;
    // Data of 23:58 fetched at 00:03 lies 86100 seconds ahead, more than half a day, so it belongs
    // to the day before.
    if (then - now > day / 2) platform::MoveDays(data, -1);
    if (now - then > day / 2) platform::MoveDays(data, 1);
  }
  data.hour = hour;
  data.minute = minute;
  data.second = second;
  data.hundredths = 0;
  note.HaveData = true;
  note.Data = data;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d %02d:%02d:%02d", data.month, data.day, data.year, hour, minute,
                second);
  note.DataTime = stamp;
  return note;
}

PageTime PageTimeOf(const platform::LocalTime& when) {
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", when.month, when.day, when.year, when.hour,
                when.minute, when.second);
  PageTime time{text, ""};
  platform::ZoneOfTime zone = platform::ZoneAt(when);
  // Without a known zone the machine form stays empty and the text carries no abbreviation.
  if (!zone.Known) return time;
  if (!zone.Abbreviation.empty()) time.Text += " " + zone.Abbreviation;
  // The sign is printed separately, so the division works on the magnitude: -25200 seconds gives
  // "-07:00".
  int offset = zone.OffsetSeconds < 0 ? -zone.OffsetSeconds : zone.OffsetSeconds;
  char machine[48];
  std::snprintf(machine, sizeof machine, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", when.year, when.month, when.day,
                when.hour, when.minute, when.second, zone.OffsetSeconds < 0 ? '-' : '+', offset / 3600,
                offset % 3600 / 60);
  time.Machine = machine;
  return time;
}

}  // namespace publish
