/*
 * Composes the result message and log lines from clock times, texts and numbers, and cuts a
 * message line back into its fields. The stamp before the outcome takes 20 characters with its
 * blanks, which is what lets ReadResultLine cut by fixed columns. The functions keep no state and
 * add no line end.
 */
#include "shared/result_message.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "shared/lines.h"

namespace shared {

std::string NumberText(int64_t number) {
  // The sign position, then the magnitude; -2^63 has no positive twin.
  uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  return (number < 0 ? "-" : " ") + std::to_string(magnitude);
}

std::string PrintedNumber(double number) {
  // The 1e15 bound keeps the cast within int64_t; larger whole values, infinities and NaN take the
  // %.7g path below.
  if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
    return NumberText(static_cast<int64_t>(number)) + " ";
  // Single precision holds about seven digits; a fraction has no leading 0.
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", std::fabs(number));
  std::string digits = text;
  // Only a leading "0." matches, so 0.25 gives " .25 " while 10.5 keeps its zero.
  if (digits.rfind("0.", 0) == 0) digits.erase(0, 1);
  return (number < 0 ? "-" : " ") + digits + " ";
}

std::string ZonedLine(std::initializer_list<std::string_view> items) {
  constexpr size_t kZone = 14;
  std::string line;
  size_t left = items.size();
  for (std::string_view item : items) {
    line += item;
    // A 5-character line gets 9 blanks; one of exactly 14 gets 14 more, so neighbouring items
    // never touch.
    if (--left > 0) line.append(kZone - line.size() % kZone, ' ');
  }
  return line;
}

std::string FitResultText(std::string_view text) {
  std::string field(text.substr(0, kResultTextLength));
  field.resize(kResultTextLength, ' ');
  return field;
}

std::string PcStamp(const platform::LocalTime& now) {
  return platform::DateText(now) + " " + platform::TimeText(now);
}

std::string SuccessLine(std::string_view data_time, std::string_view data_date,
                        std::string_view result_text) {
  // Only the time is cut to length: 8 + 1 + 10 + 1 = 20 holds for a time of at least 8 characters
  // and a date of exactly 10.
  std::string stamp = std::string(data_time.substr(0, 8)) + " " + std::string(data_date) + " ";
  // The stamp is copied as received; a line end in it would cut the one line
  // the map reads short, so it is written as a blank.
  std::replace_if(stamp.begin(), stamp.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return stamp + FitResultText(result_text);
}

std::string FailureLine(const platform::LocalTime& now, std::string_view result_text) {
  return PcStamp(now) + " " + FitResultText(result_text);
}

std::string ErrorLine(const platform::LocalTime& now, int code) {
  return PcStamp(now) + " ERR = " + NumberText(code);
}

ResultLine ReadResultLine(std::string_view line) {
  // The outcome spans columns 21 to 32. The fields are views, so the text behind `line` must
  // outlive them.
  return {Columns(line, 1, 8), Columns(line, 10, 19),
          Columns(line, kOutcomeColumn, kOutcomeColumn + kShownResultLength - 1)};
}

std::string StampedLine(const platform::LocalTime& now, std::string_view text) {
  return PcStamp(now) + " " + std::string(text);
}

std::string WaitStartLine(const platform::LocalTime& now, double seconds) {
  return PcStamp(now) + " Start delay: " + PrintedNumber(seconds);
}

std::string WaitEndLine(const platform::LocalTime& now) { return PcStamp(now) + " End   delay. "; }

int FileErrorCode(int error_number) {
  // An error_number of 0 would also give 75, so callers test for success first.
  switch (error_number) {
    case ENOMEM: return 7;
    case EIO: return 57;
    case ENOSPC: case EFBIG: return 61;
    case EMFILE: case ENFILE: return 67;
    case EACCES: case EPERM: case EROFS: case ETXTBSY: return 70;
    case ENOENT: case ENOTDIR: return 76;
    default: return 75;
  }
}

}  // namespace shared
