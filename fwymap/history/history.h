// The day remembered: every plotted fetch kept in an SQLite database in the
// station directory, the detector system's 5-minute files imported into it,
// and what is read back out (the day's fetches, the usual class at a time of
// day). Plain values in and out: the module knows neither the map nor the
// page. Nothing here stops the station: a history that cannot be written is
// a message, and the fetch goes on without it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/clock.h"

struct sqlite3;
struct sqlite3_stmt;

namespace history {

inline constexpr const char* kHistoryName = "FWYHIST.DB";
// A reader (the page, the command) may hold the file this long before a
// fetch gives up being kept.
constexpr int kBusyMs = 1000;
// The share observed of a detector's value where nobody said (the station's
// own fetches: the data centre does not tell).
constexpr uint8_t kShareUnknown = 255;

// One fetch as it is kept.
struct Fetch {
  platform::LocalTime Local;  // the fetch's local time (the PeMS interval's)
  int OffsetSeconds = 0;      // its zone's offset, east of UTC: -25200 for PDT
  std::string DataTime;       // the data centre's time "2025-10-01T07:30:00", or ""
  std::string Result;         // "OK"
  std::string Status;         // one status character a detector line
  std::vector<uint8_t> Observed;  // per detector line the share observed, 0 to 100 or kShareUnknown; empty: none known
};

// A fetch read back.
struct KeptFetch {
  int64_t Utc = 0;       // seconds since 1970
  int OffsetSeconds = 0;
  std::string Day;       // "2025-10-01", local
  int SecondOfDay = 0;   // local
  std::string Status;
  std::vector<uint8_t> Observed;  // as kept; empty: none known
};

struct HistoryState {
  sqlite3* Db = nullptr;
  std::string Name;  // the file's name in the station directory, as found
  int Days = 0;      // kept counted back from the newest fetch; 0: for ever
  std::string PrunedDay;  // the local day of the last dropping of old fetches
  std::string Problem;    // why the last fetch was not kept; "" when it was
  std::string Told;       // the problem already said on standard error
  int BusyMs = kBusyMs;
  // The file opened: another put in its place is opened in its turn.
  uint64_t Device = 0, Inode = 0;
};

// Opens (creating when missing) the history of the current directory; ""
// or what is wrong. A file at the name that is not a plain file is refused;
// one that is not a database, or is damaged, is moved aside under a dated
// name and a new one started (`note` says so).
std::string OpenHistory(HistoryState& state, int days, std::string& note);
void CloseHistory(HistoryState& state);

// Adds fetches in one transaction and drops, once a local day, those older
// than the kept days counted back from the newest. "" or why they were not
// kept (locked, full, damaged, not a plain file). Opens the history first
// when it is not open; a file found damaged is moved aside and the fetches
// kept in a new one (said in the text returned).
std::string AddFetches(HistoryState& state, const std::vector<Fetch>& fetches);

// After a plotted fetch: keeps it, and says a new reason it was not kept
// once on standard error ("fwymap: ..."); the reason stays in state.Problem
// for the page. Never throws, never stops the station.
void KeepFetch(HistoryState& state, int days, const Fetch& fetch);

// The fetches of a local day, by time; "" or what is wrong.
std::string ReadDay(const HistoryState& state, const std::string& day, std::vector<KeptFetch>& fetches);
// Every local day kept, oldest first.
std::string ReadDays(const HistoryState& state, std::vector<std::string>& days);
// The fetch of each of `days` nearest `second_of_day` within `within` seconds.
std::string ReadNear(const HistoryState& state, const std::vector<std::string>& days, int second_of_day, int within,
                     std::vector<KeptFetch>& fetches);

// Status characters as kept: two to a byte, '0' to '3' as themselves and
// anything else as no data.
std::string PackClasses(const std::string& status);
std::string UnpackClasses(const void* bytes, int size, int count);

// Times: seconds since 1970 of a local time with its offset; the Los
// Angeles offset of a wall-clock time there (the US rules since 1967, the
// hour the change repeats taken as summer time); "2025-10-01T07:30:00-07:00".
int64_t UtcOf(const platform::LocalTime& local, int offset_seconds);
int LosAngelesOffset(int year, int month, int day, int second_of_day);
std::string IsoTime(const std::string& day, int second_of_day, int offset_seconds);
std::string DayText(int year, int month, int day);
// "YYYY-MM-DD" read, and the day `days` after it (negative: before).
bool ReadDayText(const std::string& text, int& year, int& month, int& day);
std::string DayAfter(const std::string& day, int days);
// 1 = Sunday .. 7 = Saturday.
int WeekdayOfDay(const std::string& day);

}  // namespace history
