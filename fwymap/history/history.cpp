/*
 * Keeps fetched detector classes in an SQLite table, one row for a second of UTC, and reads them
 * back by local day or near a time of day. KeepFetch goes through AddFetches, which opens the file
 * when needed and writes the batch in one transaction; a write that meets damage is tried once
 * more after MoveAside. The state carries the connection, the identity of the open file and the
 * last day pruned from call to call. The reading functions do not open anything, so OpenHistory or
 * a write has to succeed before them. The date functions at the end work without the database.
 */
#include "fwymap/history/history.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/host/files.h"

namespace history {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS fetches("
    " utc INTEGER PRIMARY KEY,"    // seconds since 1970: one fetch a second at most
    " offset INTEGER NOT NULL,"    // of its zone, east of UTC
    " day TEXT NOT NULL,"          // local
    " second INTEGER NOT NULL,"    // of the local day
    " data_time TEXT NOT NULL,"
    " result TEXT NOT NULL,"
    " detectors INTEGER NOT NULL,"
    " classes BLOB NOT NULL,"      // two status characters a byte
    " observed BLOB);"             // a share a detector, where known
    "CREATE INDEX IF NOT EXISTS fetches_day ON fetches(day, second);";

// The primary key is utc, so a second row for the same second takes the place of the first. Insert
// binds the nine values by position, in this order.
constexpr const char* kInsert =
    "INSERT OR REPLACE INTO fetches(utc, offset, day, second, data_time, result, detectors, classes, observed)"
    " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)";
// ReadRow takes the columns by their place in this list, so the two change together. Callers
// append their own WHERE.
constexpr const char* kSelect = "SELECT utc, offset, day, second, detectors, classes, observed FROM fetches";

// Only these two results lead to a file being moved aside; a busy file, a full disk or another
// failure leaves it where it is.
bool Damaged(int code) { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }

// The mask reduces an extended result to its primary code: 778, a failed write, is 10 + 3 * 256
// and so falls under SQLITE_IOERR. A system error saved by the caller goes first, because the
// connection may have been closed or used again since the failure.
std::string Reason(const HistoryState& state, int code, int system_error = 0) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return state.Name + " is held by another program past a second";
    case SQLITE_FULL:
      return state.Name + " cannot grow: the disk is full";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return state.Name + " is damaged or no database";
    case SQLITE_IOERR: {
      // The system's own word says more: "No space left on device", "File too large".
      const int error = system_error != 0 ? system_error : state.Db != nullptr ? sqlite3_system_errno(state.Db) : 0;
      if (error != 0) return state.Name + " cannot be written: " + platform::ErrorText(error);
      return state.Name + ": " + sqlite3_errstr(code);
    }
    default:
      return state.Name + ": " + sqlite3_errstr(code);
  }
}

// A station file is a plain file: a link or a FIFO at the name, or at the
// names of its journal, is a neighbour's and is not written through.
std::string RefuseOddFiles(const std::string& name) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string path = name + suffix;
    const platform::PathKind kind = platform::KindOf(path, false);
    if (kind.exists && !kind.plain) return path + " is not a plain file";
  }
  return "";
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The timeout comes first so that the statements after it already wait for a lock. Opening alone
// does not read the file, so damage first shows in these statements. The schema runs at every open
// and changes nothing where the table and index exist.
int Prepare(HistoryState& state) {
  sqlite3_busy_timeout(state.Db, state.BusyMs);
  // WAL: readers never hold the station up, nor it them.
  int code = Exec(state.Db, "PRAGMA journal_mode=WAL");
  if (code == SQLITE_OK) code = Exec(state.Db, "PRAGMA synchronous=NORMAL");
  if (code == SQLITE_OK) code = Exec(state.Db, kSchema);
  return code;
}

// A damaged file is never deleted: it and its journal go aside under a
// dated name, and the history starts again.
std::string MoveAside(HistoryState& state) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string aside = state.Name + ".damaged-" + stamp;
  // The journals go before the main file, so that a new database at the name does not meet them.
  // Their failures are passed over, since they may not exist; only the main file's own failure is
  // reported.
  for (const char* suffix : {"-wal", "-shm", ""})
    if (std::rename((state.Name + suffix).c_str(), (aside + suffix).c_str()) != 0 && *suffix == 0)
      return state.Name + " is damaged and cannot be moved aside: " + platform::ErrorText(errno);
  return state.Name + " was damaged: moved aside as " + aside + ", a new history started";
}

// The same name can lead to another file after a move or a replacement, so device and inode are
// compared with those OpenFile noted.
bool SameFile(const HistoryState& state) {
  const platform::PathKind kind = platform::KindOf(state.Name, true);
  return kind.exists && kind.device == state.Device && kind.inode == state.Inode;
}

int OpenFile(HistoryState& state) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
  int code = sqlite3_open_v2(state.Name.c_str(), &state.Db, flags, nullptr);
  if (code == SQLITE_OK) code = Prepare(state);
  // Looked up after Prepare because the file may only just have been created.
  const platform::PathKind kind = platform::KindOf(state.Name, true);
  if (code == SQLITE_OK && kind.exists) {
    state.Device = kind.device;
    state.Inode = kind.inode;
  }
  // SQLite can hand out a handle even when opening fails, so it is closed here. A Db that is not
  // null therefore means a connection that passed Prepare.
  if (code != SQLITE_OK) {
    sqlite3_close(state.Db);
    state.Db = nullptr;
  }
  return code;
}

// Finalizes on every way out of a function; a null handle is harmless. SQLite refuses to close a
// connection with statements left, so these must end before CloseHistory runs.
struct Statement {
  sqlite3_stmt* handle = nullptr;
  ~Statement() { sqlite3_finalize(handle); }
};

KeptFetch ReadRow(sqlite3_stmt* row) {
  KeptFetch fetch;
  fetch.Utc = sqlite3_column_int64(row, 0);
  fetch.OffsetSeconds = sqlite3_column_int(row, 1);
  fetch.Day = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
  fetch.SecondOfDay = sqlite3_column_int(row, 3);
  const int count = sqlite3_column_int(row, 4);
  fetch.Status = UnpackClasses(sqlite3_column_blob(row, 5), sqlite3_column_bytes(row, 5), count);
  // NULL means that no shares were kept with the fetch, and Observed then stays empty.
  if (sqlite3_column_type(row, 6) == SQLITE_BLOB) {
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(row, 6));
    fetch.Observed.assign(bytes, bytes + sqlite3_column_bytes(row, 6));
  }
  return fetch;
}

// The day of the month of the n-th (1 up; 0: the last) Sunday.
int Sunday(int year, int month, int n) {
  // Only the search for a last Sunday reads this table, and it is asked for April and October, so
  // February needs no leap year.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int first = platform::WeekdayOf(year, month, 1);  // 1 = Sunday
  // With the 1st on a Wednesday (4), 1 + (8 - 4) % 7 = 5; with the 1st on a Sunday, 1 + 7 % 7 = 1.
  const int first_sunday = 1 + (8 - first) % 7;
  if (n > 0) return first_sunday + 7 * (n - 1);
  int last = first_sunday;
  while (last + 7 <= kDays[month - 1]) last += 7;
  return last;
}

// The files of two districts hold the same intervals: what one brings is
// added to what the other brought, never put in its place. A fetch of the
// station itself replaces whatever was kept for its second.
bool MergedWithKept(sqlite3_stmt* existing, const Fetch& fetch, Fetch& merged) {
  // False tells Insert to write the fetch as it came. A fetch without shares is never merged.
  if (fetch.Observed.empty()) return false;
  sqlite3_reset(existing);
  sqlite3_bind_int64(existing, 1, UtcOf(fetch.Local, fetch.OffsetSeconds));
  if (sqlite3_step(existing) != SQLITE_ROW) return false;
  const KeptFetch kept = ReadRow(existing);
  sqlite3_reset(existing);
  // Detectors are matched by index alone, so rows with different counts cannot be merged and the
  // new one replaces the old.
  if (kept.Observed.size() != fetch.Observed.size() || kept.Status.size() != fetch.Status.size()) return false;
  merged = fetch;
  // A detector takes the kept values only when the new fetch has neither class nor share for it.
  // New "1-2" over kept "031" gives "132" if the middle share is unknown.
  for (size_t i = 0; i < merged.Status.size(); ++i)
    if (merged.Status[i] == '-' && merged.Observed[i] == kShareUnknown) {
      merged.Status[i] = kept.Status[i];
      merged.Observed[i] = kept.Observed[i];
    }
  return true;
}

int Insert(HistoryState& state, const std::vector<Fetch>& fetches, int& system_error) {
  // Takes the write lock at once, so the wait for another writer happens here and not halfway
  // through. It also keeps the row looked up for merging unchanged until its replacement is
  // written. If this fails there is no transaction to roll back.
  int code = Exec(state.Db, "BEGIN IMMEDIATE");
  if (code != SQLITE_OK) return code;
  Statement insert, existing;
  code = sqlite3_prepare_v2(state.Db, kInsert, -1, &insert.handle, nullptr);
  if (code == SQLITE_OK)
    code = sqlite3_prepare_v2(state.Db, (std::string(kSelect) + " WHERE utc = ?").c_str(), -1, &existing.handle,
                              nullptr);
  std::string newest_day;
  for (size_t i = 0; code == SQLITE_OK && i < fetches.size(); ++i) {
    Fetch merged;
    const Fetch& fetch = MergedWithKept(existing.handle, fetches[i], merged) ? merged : fetches[i];
    const std::string day = DayText(fetch.Local.year, fetch.Local.month, fetch.Local.day);
    const int second = fetch.Local.hour * 3600 + fetch.Local.minute * 60 + fetch.Local.second;
    const std::string classes = PackClasses(fetch.Status);
    sqlite3_stmt* s = insert.handle;
    sqlite3_bind_int64(s, 1, UtcOf(fetch.Local, fetch.OffsetSeconds));
    sqlite3_bind_int(s, 2, fetch.OffsetSeconds);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so no binding depends on strings and merged
    // data that end with this pass of the loop.
    sqlite3_bind_text(s, 3, day.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 4, second);
    sqlite3_bind_text(s, 5, fetch.DataTime.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 6, fetch.Result.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 7, static_cast<int>(fetch.Status.size()));
    sqlite3_bind_blob(s, 8, classes.data(), static_cast<int>(classes.size()), SQLITE_TRANSIENT);
    if (fetch.Observed.empty()) {
      sqlite3_bind_null(s, 9);
    } else {
      sqlite3_bind_blob(s, 9, fetch.Observed.data(), static_cast<int>(fetch.Observed.size()), SQLITE_TRANSIENT);
    }
    code = sqlite3_step(s);
    // A finished step answers SQLITE_DONE; it is turned into SQLITE_OK because the loop goes on
    // only with that.
    if (code == SQLITE_DONE) code = SQLITE_OK;
    sqlite3_reset(s);
    // Days are written year first with leading zeros, so comparing the text compares the dates.
    if (day > newest_day) newest_day = day;
  }
  // Old fetches go once a local day, counted back from the newest kept.
  if (code == SQLITE_OK && state.Days > 0 && newest_day != state.PrunedDay) {
    Statement prune;
    code = sqlite3_prepare_v2(state.Db, "DELETE FROM fetches WHERE utc < (SELECT max(utc) FROM fetches) - ?", -1,
                              &prune.handle, nullptr);
    if (code == SQLITE_OK) {
      // The age is measured from the newest row, not from the clock: 30 days takes away rows more
      // than 2,592,000 seconds older than it. The product is made in 64 bits, as an int would
      // overflow past 24,855 days.
      sqlite3_bind_int64(prune.handle, 1, int64_t(state.Days) * 86400);
      code = sqlite3_step(prune.handle);
      if (code == SQLITE_DONE) code = SQLITE_OK;
    }
  }
  if (code == SQLITE_OK) code = Exec(state.Db, "COMMIT");
  if (code != SQLITE_OK) {
    system_error = sqlite3_system_errno(state.Db);  // before the rollback sets its own
    Exec(state.Db, "ROLLBACK");
    return code;
  }
  // Noted only after the commit, so a pruning that was rolled back is tried again with the next
  // batch.
  if (state.Days > 0) state.PrunedDay = newest_day;
  return SQLITE_OK;
}

}  // namespace

// An empty return means the history is open; `note` separately tells of a damaged file, even when
// the new one opened well. Any earlier connection is closed first, so the call can be repeated.
std::string OpenHistory(HistoryState& state, int days, std::string& note) {
  CloseHistory(state);
  state.Days = days;
  state.Name = platform::ResolveName(kHistoryName);
  note.clear();
  if (std::string odd = RefuseOddFiles(state.Name); !odd.empty()) return odd;
  int code = OpenFile(state);
  if (Damaged(code)) {
    note = MoveAside(state);
    code = OpenFile(state);
  }
  return code == SQLITE_OK ? "" : Reason(state, code);
}

// Name, Days and PrunedDay stay, so AddFetches can open the history again with the same settings.
// A second call does nothing.
void CloseHistory(HistoryState& state) {
  if (state.Db != nullptr) sqlite3_close(state.Db);
  state.Db = nullptr;
}

std::string AddFetches(HistoryState& state, const std::vector<Fetch>& fetches) {
  std::string note;
  // A file moved away, or another put in its place, is not written through
  // the old handle: the name is what counts.
  if (state.Db != nullptr && (!SameFile(state) || !RefuseOddFiles(state.Name).empty())) {
    // Its journal goes into the file that was moved, so that nothing of it
    // is left at the name to be read into the file put there.
    Exec(state.Db, "PRAGMA wal_checkpoint(TRUNCATE)");
    CloseHistory(state);
  }
  // Opens with the days already in the state, which is why KeepFetch sets them before calling.
  if (state.Db == nullptr) {
    std::string problem = OpenHistory(state, state.Days, note);
    if (!problem.empty()) return problem;
  }
  int system_error = 0;
  int code = Insert(state, fetches, system_error);
  // The failed transaction left nothing behind, so the whole batch is written again. The
  // connection is closed before the file is renamed. There is one retry; damage met again is
  // returned as the problem.
  if (Damaged(code)) {
    CloseHistory(state);
    note = MoveAside(state);
    if (note.find("moved aside") == std::string::npos) return note;
    code = OpenFile(state);
    if (code == SQLITE_OK) code = Insert(state, fetches, system_error);
  }
  const std::string problem = code == SQLITE_OK ? "" : Reason(state, code, system_error);
  // A new history started is said, though the fetch is kept in it.
  if (problem.empty()) return note;
  return note.empty() ? problem : note + "; " + problem;
}

void KeepFetch(HistoryState& state, int days, const Fetch& fetch) {
  if (days <= 0) return;
  state.Days = days;
  state.Problem = AddFetches(state, {fetch});
  // A lasting problem is printed once, not at every fetch. Success empties Told, so full, full,
  // kept, full prints at the first and the fourth.
  if (!state.Problem.empty() && state.Problem != state.Told)
    std::fprintf(stderr, "fwymap: history: %s\n", state.Problem.c_str());
  state.Told = state.Problem;
}

// When a later step fails, the rows read before it stay in `fetches`, so the list is complete only
// with an empty return.
std::string ReadDay(const HistoryState& state, const std::string& day, std::vector<KeptFetch>& fetches) {
  fetches.clear();
  Statement select;
  int code = sqlite3_prepare_v2(state.Db, (std::string(kSelect) + " WHERE day = ? ORDER BY second").c_str(), -1,
                                &select.handle, nullptr);
  if (code != SQLITE_OK) return Reason(state, code);
  sqlite3_bind_text(select.handle, 1, day.c_str(), -1, SQLITE_TRANSIENT);
  while ((code = sqlite3_step(select.handle)) == SQLITE_ROW) fetches.push_back(ReadRow(select.handle));
  return code == SQLITE_DONE ? "" : Reason(state, code);
}

std::string ReadDays(const HistoryState& state, std::vector<std::string>& days) {
  days.clear();
  Statement select;
  int code = sqlite3_prepare_v2(state.Db, "SELECT DISTINCT day FROM fetches ORDER BY day", -1, &select.handle,
                                nullptr);
  if (code != SQLITE_OK) return Reason(state, code);
  while ((code = sqlite3_step(select.handle)) == SQLITE_ROW)
    days.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(select.handle, 0)));
  return code == SQLITE_DONE ? "" : Reason(state, code);
}

// Gives at most one fetch for each day asked, the nearest in time, both ends of the span included.
// Days without one are left out, so results do not line up with `days` by index. The span does not
// cross midnight: second 30 within 60 looks from -30 to 90 of that same day.
std::string ReadNear(const HistoryState& state, const std::vector<std::string>& days, int second_of_day, int within,
                     std::vector<KeptFetch>& fetches) {
  fetches.clear();
  Statement select;
  int code = sqlite3_prepare_v2(
      state.Db,
      (std::string(kSelect) + " WHERE day = ?1 AND second BETWEEN ?2 - ?3 AND ?2 + ?3 ORDER BY abs(second - ?2) LIMIT 1")
          .c_str(),
      -1, &select.handle, nullptr);
  if (code != SQLITE_OK) return Reason(state, code);
  for (const std::string& day : days) {
    // A statement that has been stepped takes new values only after a reset.
    sqlite3_reset(select.handle);
    sqlite3_bind_text(select.handle, 1, day.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(select.handle, 2, second_of_day);
    sqlite3_bind_int(select.handle, 3, within);
    while ((code = sqlite3_step(select.handle)) == SQLITE_ROW) fetches.push_back(ReadRow(select.handle));
    if (code != SQLITE_DONE) return Reason(state, code);
  }
  return "";
}

// The first of each pair goes into the low half of the byte, and anything but '0' to '3' becomes
// 15. "03-" packs to 0x30, 0x0F; the unused last half is 0, which would read as class 0, so the
// count has to be stored beside the bytes.
std::string PackClasses(const std::string& status) {
  std::string packed((status.size() + 1) / 2, '\0');
  for (size_t i = 0; i < status.size(); ++i) {
    const char c = status[i];
    const unsigned nibble = c >= '0' && c <= '3' ? unsigned(c - '0') : 15u;
    packed[i / 2] = static_cast<char>(static_cast<unsigned char>(packed[i / 2]) | (nibble << (i % 2 * 4)));
  }
  return packed;
}

// The count sets the length of the result. Detectors past the end of the bytes, and values above
// 3, stay '-'. With a size of 0 the pointer is not read, so it may be null.
std::string UnpackClasses(const void* bytes, int size, int count) {
  std::string status(count > 0 ? static_cast<size_t>(count) : 0, '-');
  const auto* packed = static_cast<const unsigned char*>(bytes);
  for (int i = 0; i < count && i / 2 < size; ++i) {
    const unsigned nibble = (packed[i / 2] >> (i % 2 * 4)) & 15u;
    if (nibble <= 3) status[i] = static_cast<char>('0' + nibble);
  }
  return status;
}

// Offsets count east of UTC, so they are subtracted: midnight at -28,800 is 08:00 UTC of the same
// date.
int64_t UtcOf(const platform::LocalTime& local, int offset_seconds) {
  return platform::DaysFromCivil(local.year, local.month, local.day) * 86400 + local.hour * 3600 + local.minute * 60 +
         local.second - offset_seconds;
}

// Takes local wall-clock time and gives the offset under the rule of the year. For 2007 the second
// Sunday of March is the 11th and the first of November the 4th.
int LosAngelesOffset(int year, int month, int day, int second_of_day) {
  constexpr int kStandard = -8 * 3600, kSummer = -7 * 3600, kChange = 2 * 3600;
  int start_month = 4, start_day = 0, end_month = 10, end_day = 0;
  if (year >= 2007) {
    start_month = 3;
    start_day = Sunday(year, 3, 2);
    end_month = 11;
    end_day = Sunday(year, 11, 1);
  } else if (year >= 1987) {
    start_day = Sunday(year, 4, 1);
    end_day = Sunday(year, 10, 0);
  } else {
    start_day = Sunday(year, 4, 0);
    end_day = Sunday(year, 10, 0);
  }
  // Month * 100 + day puts dates in order as plain numbers: March 11 is 311, November 4 is 1104.
  const int date = month * 100 + day, start = start_month * 100 + start_day, end = end_month * 100 + end_day;
  const bool after_start = date > start || (date == start && second_of_day >= kChange);
  // The hour from 01:00 to 02:00 comes twice on the closing day; both passes count as summer time
  // here.
  const bool before_end = date < end || (date == end && second_of_day < kChange);
  return after_start && before_end ? kSummer : kStandard;
}

std::string IsoTime(const std::string& day, int second_of_day, int offset_seconds) {
  char text[48];
  // The sign is printed on its own, so the digits come from the size of the offset: second 3661 at
  // -28,800 ends in T01:01:01-08:00.
  const int offset = offset_seconds < 0 ? -offset_seconds : offset_seconds;
  std::snprintf(text, sizeof text, "%sT%02d:%02d:%02d%c%02d:%02d", day.c_str(), second_of_day / 3600,
                second_of_day / 60 % 60, second_of_day % 60, offset_seconds < 0 ? '-' : '+', offset / 3600,
                offset / 60 % 60);
  return text;
}

std::string DayText(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

bool ReadDayText(const std::string& text, int& year, int& month, int& day) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  // With every digit place checked, std::stoi cannot throw.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  year = std::stoi(text.substr(0, 4));
  month = std::stoi(text.substr(5, 2));
  day = std::stoi(text.substr(8, 2));
  if (month < 1 || month > 12 || day < 1) return false;
  int y = 0, m = 0, d = 0;
  // A day past the end of its month, such as February 30, does not come back as the same date and
  // is refused. The outputs may have been changed even when the answer is false.
  platform::CivilFromDays(platform::DaysFromCivil(year, month, day), y, m, d);
  return y == year && m == month && d == day;
}

// A negative count goes back. "2024-02-28" and 2 give "2024-03-01"; text that is no valid day
// gives "".
std::string DayAfter(const std::string& day, int days) {
  int year = 0, month = 0, d = 0;
  if (!ReadDayText(day, year, month, d)) return "";
  platform::CivilFromDays(platform::DaysFromCivil(year, month, d) + days, year, month, d);
  return DayText(year, month, d);
}

// 0 stands for text that is no valid day; Sunday is 1.
int WeekdayOfDay(const std::string& day) {
  int year = 0, month = 0, d = 0;
  if (!ReadDayText(day, year, month, d)) return 0;
  return platform::WeekdayOf(year, month, d);
}

}  // namespace history
