// The text forms of the fetch program's files: the result message line that
// the map reads, and the lines of the log that people read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/pc/clock.h"

namespace shared {

inline constexpr const char* kResultMessageName = "BREVANOR.MSG";
inline constexpr const char* kFetchLogName = "HALVIDOR.LOG";

// The message file holds one line of at most 74 characters; a file far
// larger is none the fetch program wrote.
constexpr uint64_t kResultMessageFileBytes = 4 * 1024;

// Every line of the fetch program's files ends with CR LF and is never folded.
inline constexpr std::string_view kLineEnd = "\r\n";

// The outcome field of a message line, always written whole.
constexpr size_t kResultTextLength = 54;

// Where the outcome starts on every message line (from 1).
constexpr size_t kOutcomeColumn = 21;

// The sign position (blank or "-") and the digits: 68 gives " 68".
std::string NumberText(int64_t number);
// The number text and one blank: 5 gives " 5 ". A whole value has no point.
std::string PrintedNumber(double number);
// Items padded with blanks to the next column that is a multiple of 14
// (columns from 0), never fewer than 1 blank; nothing after the last item.
std::string ZonedLine(std::initializer_list<std::string_view> items);
// `text` padded with blanks or cut to the 54 characters of the outcome field.
std::string FitResultText(std::string_view text);

// "mm-dd-yyyy hh:mm:ss" of the PC clock.
std::string PcStamp(const platform::LocalTime& now);

// The three forms of the message line, without the line end:
// success: the message time (8), its date (10), the outcome field;
std::string SuccessLine(std::string_view data_time, std::string_view data_date,
                        std::string_view result_text);
// failure: the PC date and time, the outcome field;
std::string FailureLine(const platform::LocalTime& now, std::string_view result_text);
// error: the PC date and time, "ERR = " and the number text of the code.
std::string ErrorLine(const platform::LocalTime& now, int code);

// The outcome as the map's status area shows it: its first 12 characters.
constexpr size_t kShownResultLength = 12;

// A message line as the map reads it, each field cut from the line as it
// stands (shorter or empty where the line is short): the message's time
// "hh:mm:ss", its date "mm-dd-yyyy" and the shown part of the outcome. A
// failure or error line has the PC's date and time in their place, which
// read as neither.
struct ResultLine {
  std::string_view Time;
  std::string_view Date;
  std::string_view Result;
};
ResultLine ReadResultLine(std::string_view line);

// The log's line forms, without the line end.
std::string StampedLine(const platform::LocalTime& now, std::string_view text);
std::string WaitStartLine(const platform::LocalTime& now, double seconds);
std::string WaitEndLine(const platform::LocalTime& now);

// The code a failed create, write or close of a file reports (errno in).
int FileErrorCode(int error_number);

}  // namespace shared
