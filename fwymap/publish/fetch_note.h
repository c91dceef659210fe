// How a fetch ended, and its times, as the published files tell them.
#pragma once
#include <string>
#include <string_view>

#include "platform/pc/clock.h"

namespace publish {

struct FetchNote {
  std::string ResultText;    // "OK", "BUSY", "No result" ...
  std::string DataTime;      // "mm-dd-yyyy hh:mm:ss" of the data; "" when it has none
  platform::LocalTime When;  // the PC clock when the fetch ended
  double SteadySeconds = 0;  // the same moment on the steady clock
  bool HaveData = false;     // the data's time read as a time (and its date as a date)
  platform::LocalTime Data;  // that time
};

// The note of a fetch that ended at `when` and left `result_line`, the first
// line of "Brevanor.msg". The line keeps the data's time of day without its
// half-day mark; an accepted reply is at most minutes from the PC clock, so
// the hour is the one of the 24 nearest `when`. The data centre's date is
// taken only when it reads as a date; otherwise the day is the one nearest
// `when`.
FetchNote NoteOfFetch(std::string_view result_line, const platform::LocalTime& when,
                      double steady_seconds);

// A time for the published files: "12-22-2026 17:30:00 PST", and its machine form
// "2026-12-22T17:30:00-08:00" ("" when the zone cannot be told).
struct PageTime {
  std::string Text;
  std::string Machine;
};
PageTime PageTimeOf(const platform::LocalTime& when);

}  // namespace publish
