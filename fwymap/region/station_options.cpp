// FWYMAP.CFG: the refresh by itself, the publish directory, the mark style
// and the kiosk.
#include "fwymap/region/station_options.h"

#include <cerrno>
#include <charconv>
#include <optional>

#include "fwymap/region/station_file.h"
#include "platform/host/files.h"
#include "shared/lines.h"

namespace freeway {

namespace {

using shared::TrimBlanks;

// Compares without regard to ASCII case, but folds only `a`: "OFF" matches "off", while a capital
// in `b` would never match. The fixed word therefore goes second, in lower case.
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// One key of the file and the function that checks and stores its value. The name is in lower
// case, as SameWord needs.
struct Key {
  const char* name;
  // "" or what is wrong with the value.
  std::string (*take)(std::string_view value, StationOptions& options);
};

// A value as a message shows it, cut short where a message would not fit the screen.
std::string Quoted(std::string_view text) {
  constexpr size_t kShown = 40;
  if (text.size() > kShown) return "\"" + std::string(text.substr(0, kShown)) + "...\"";
  return "\"" + std::string(text) + "\"";
}

// A whole number from 1 to `highest`, or off (0).
bool WholeOrOff(std::string_view value, int highest, int& number) {
  // "off" is the one way to get 0, as the digit 0 is below the range. `number` changes only when
  // the answer is true.
  if (SameWord(value, "off")) {
    number = 0;
    return true;
  }
  int parsed = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
  // from_chars stops at the first character that is no digit, so "15m" parses as 15 but ends early
  // and is refused. A number too large for an int comes back as an error.
  if (error != std::errc() || end != value.data() + value.size() || parsed < 1 || parsed > highest) return false;
  number = parsed;
  return true;
}

// WholeOrOff writes straight into the options, which is harmless on a bad value because it then
// leaves them alone.
std::string TakeRefresh(std::string_view value, StationOptions& options) {
  if (WholeOrOff(value, kMaxRefreshMinutes, options.RefreshMinutes)) return "";
  return "refresh_minutes wants a whole number of minutes from 1 to " + std::to_string(kMaxRefreshMinutes) +
         ", or off, not " + Quoted(value);
}

std::string TakePublish(std::string_view value, StationOptions& options) {
  if (SameWord(value, "off")) {
    options.PublishDirectory.clear();
    return "";
  }
  std::string directory(value);
  // The directory is checked while the file is read, so a bad one is reported with its line
  // number. It is stored only when the check returns 0.
  if (int error = platform::CheckDirectory(directory, true); error != 0)
    return "publish_dir " + Quoted(value) + ": " + platform::ErrorText(error);
  options.PublishDirectory = directory;
  return "";
}

std::string TakeMarks(std::string_view value, StationOptions& options) {
  if (SameWord(value, "classic")) {
    options.Marks = MarkStyle::kClassic;
  } else if (SameWord(value, "shapes")) {
    options.Marks = MarkStyle::kShapes;
  } else {
    return "mark_style wants classic or shapes, not " + Quoted(value);
  }
  return "";
}

std::string TakeKiosk(std::string_view value, StationOptions& options) {
  if (SameWord(value, "on")) {
    options.Kiosk = true;
  } else if (SameWord(value, "off")) {
    options.Kiosk = false;
  } else {
    return "kiosk wants on or off, not " + Quoted(value);
  }
  return "";
}

std::string TakeHistory(std::string_view value, StationOptions& options) {
  if (WholeOrOff(value, kMaxHistoryDays, options.HistoryDays)) return "";
  return "history_days wants a whole number of days from 1 to " + std::to_string(kMaxHistoryDays) +
         ", or off, not " + Quoted(value);
}

// A key's place here is also its place in `first_line`, and kKioskKey counts on the order. A new
// key also has to be added by hand to the list in TakeLine's "unknown key" message.
constexpr Key kKeys[] = {
    {"refresh_minutes", TakeRefresh},
    {"publish_dir", TakePublish},
    {"mark_style", TakeMarks},
    {"kiosk", TakeKiosk},
    {"history_days", TakeHistory},
};
// The place of "kiosk" in kKeys, counted from 0; it must follow when the rows move.
constexpr int kKioskKey = 3;
constexpr int kKeyCount = sizeof kKeys / sizeof kKeys[0];

// "" or what is wrong with one line; `first_line` notes where each key was given.
std::string TakeLine(std::string_view line, int number, int (&first_line)[kKeyCount],
                     StationOptions& options) {
  std::string_view text = TrimBlanks(line);
  if (text.empty() || text[0] == '#') return "";
  // The cast keeps bytes from 0x80 up, such as UTF-8 letters in a directory name, from counting as
  // negative and so as control characters.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return "the line holds a control character";
  // The first "=" divides the line, so a value may hold more of them: "publish_dir = a=b" gives
  // the value "a=b".
  size_t equals = text.find('=');
  if (equals == std::string_view::npos) return Quoted(text) + " is not key = value";
  std::string_view name = TrimBlanks(text.substr(0, equals));
  std::string_view value = TrimBlanks(text.substr(equals + 1));
  for (int k = 0; k < kKeyCount; ++k) {
    if (!SameWord(name, kKeys[k].name)) continue;
    // Lines are counted from 1, so 0 means the key has not been given yet.
    if (first_line[k] != 0)
      return std::string(kKeys[k].name) + " is given twice (first on line " +
             std::to_string(first_line[k]) + ")";
    first_line[k] = number;
    if (value.empty()) return std::string(kKeys[k].name) + " has no value";
    return kKeys[k].take(value, options);
  }
  if (name.empty()) return "no key before \"=\"";
  return "unknown key " + Quoted(name) + "; the keys are refresh_minutes, publish_dir, mark_style, kiosk, history_days";
}

}  // namespace

// All or nothing: the first problem ends the reading and puts the defaults back, so settings taken
// from earlier lines do not stay in force beside a message.
std::string ParseStationOptions(std::string_view text, const std::string& file_name,
                                StationOptions& options) {
  options = StationOptions{};
  int first_line[kKeyCount] = {};
  // An editor may start the file with a UTF-8 byte order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Lines end at CR LF, as the PC writes them, or at LF alone, as a Linux editor does.
  shared::LineReader lines(text, shared::LineRule::kEdited);
  int number = 0;
  while (std::optional<std::string_view> line = lines.Next()) {
    // Blank lines and comments count too, so the number in a message is the one an editor shows.
    ++number;
    std::string problem = TakeLine(*line, number, first_line, options);
    if (!problem.empty()) {
      options = StationOptions{};
      return file_name + " line " + std::to_string(number) + ": " + problem;
    }
  }
  // A wall display nobody tends would show the first fetch's data for ever.
  if (options.Kiosk && options.RefreshMinutes == 0) {
    // This waits until every line is read, since refresh_minutes may stand below kiosk. Kiosk is
    // off by default and only its own line turns it on, so the line number here is never 0.
    const int line = first_line[kKioskKey];
    options = StationOptions{};
    return file_name + " line " + std::to_string(line) +
           ": kiosk = on needs refresh_minutes, so that the map keeps current";
  }
  return "";
}

// Looks the file up under its resolved name, which the messages then show too. ParseStationOptions
// does the rest.
std::string ReadStationOptions(StationOptions& options) {
  options = StationOptions{};
  const std::string name = platform::ResolveName(kStationOptionsName);
  // Without this, an ENOENT left by an earlier call could make an unreadable file pass for a
  // missing one, and the defaults would be used without a message.
  errno = 0;
  std::optional<std::string> bytes = platform::ReadWholeFile(name, kStationOptionsFileBytes);
  if (!bytes) {
    if (errno == ENOENT) return "";  // the file is optional
    return FileProblem(name, errno);
  }
  return ParseStationOptions(*bytes, name, options);
}

}  // namespace freeway
