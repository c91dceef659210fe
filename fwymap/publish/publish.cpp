// Publishing: what is read at the start, the fetch's note, and the files of
// one publication written together and renamed into place after.
#include "fwymap/publish/publish.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "fwymap/freeway/freeway_lines.h"
#include "fwymap/freeway/map_state.h"
#include "fwymap/freeway/station_file.h"
#include "fwymap/publish/history_pictures.h"
#include "fwymap/publish/text.h"
#include "platform/files.h"
#include "platform/png.h"
#include "shared/lines.h"
#include "shared/list_input.h"

namespace freeway {

namespace {

using shared::TrimBlanks;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Sensor.loc: a line of at most some hundred bytes a detector.
constexpr uint64_t kPlacesFileBytes = (kDetectorCapacity + 1) * 512;

int DaysIn(int year, int month);

// "mm-dd-yyyy" as a day of the calendar.
bool ReadDate(std::string_view text, platform::LocalTime& when) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (!IsDigit(text[i])) return false;
  int month = (text[0] - '0') * 10 + (text[1] - '0');
  int day = (text[3] - '0') * 10 + (text[4] - '0');
  int year = std::atoi(std::string(text.substr(6)).c_str());
  if (month < 1 || month > 12 || day < 1 || year < 1980 || day > DaysIn(year, month)) return false;
  when.year = year;
  when.month = month;
  when.day = day;
  return true;
}

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

// The day before (-1) or after (+1), for a data time read across midnight.
void MoveDay(platform::LocalTime& when, int days) {
  when.day += days;
  if (when.day < 1) {
    if (--when.month < 1) {
      when.month = 12;
      --when.year;
    }
    when.day = DaysIn(when.year, when.month);
  } else if (when.day > DaysIn(when.year, when.month)) {
    when.day = 1;
    if (++when.month > 12) {
      when.month = 1;
      ++when.year;
    }
  }
  when.weekday = (when.weekday - 1 + days + 7) % 7 + 1;
}

std::string Problem(const std::string& directory, const std::string& name, int error) {
  std::string path = directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
  return "Publishing " + path + ": " + platform::ErrorText(error);
}

std::string Write(PublishState& state, const std::vector<platform::NamedBytes>& files) {
  // A directory that could not be opened at the start is tried again; once
  // open, it is held.
  if (!state.Held.IsOpen()) {
    if (int error = state.Held.Open(state.Directory); error != 0)
      return "Publishing " + state.Directory + ": " + platform::ErrorText(error);
  }
  std::string failed;
  int error = platform::ReplaceFilesAt(state.Held, files, failed);
  return error == 0 ? "" : Problem(state.Directory, failed, error);
}

}  // namespace

FetchNote NoteOfFetch(std::string_view result_line, const platform::LocalTime& when,
                      double steady_seconds) {
  FetchNote note;
  note.When = when;
  note.SteadySeconds = steady_seconds;
  note.ResultText = Cp437ToUtf8(TrimBlanks(shared::Columns(result_line, 21, 32)));
  // The message's own time and date lead the line of an accepted reply.
  if (note.ResultText.rfind("OK", 0) != 0 && note.ResultText.rfind("Data Expired", 0) != 0) return note;
  std::string_view time = shared::Columns(result_line, 1, 8);
  bool digits = time.size() == 8 && time[2] == ':' && time[5] == ':';
  for (size_t i : {0, 1, 3, 4, 6, 7}) digits = digits && IsDigit(time[i]);
  if (!digits) return note;  // no time of the data to tell
  int hour = (time[0] - '0') * 10 + (time[1] - '0');
  int minute = (time[3] - '0') * 10 + (time[4] - '0');
  int second = (time[6] - '0') * 10 + (time[7] - '0');
  if (hour > 23 || minute > 59 || second > 59) return note;
  const int day = 24 * 3600;
  const int now = (when.hour * 60 + when.minute) * 60 + when.second;
  if (hour <= 12) {
    auto apart = [&](int h) {
      int d = std::abs((h * 60 + minute) * 60 + second - now) % day;
      return std::min(d, day - d);
    };
    hour %= 12;
    if (apart(hour + 12) < apart(hour)) hour += 12;
  }
  platform::LocalTime data = when;
  if (!ReadDate(TrimBlanks(shared::Columns(result_line, 10, 19)), data)) {
    // The data centre's date does not read: the day of the fetch, or the
    // one before or after where the time lies nearer across midnight.
    data = when;
    int then = (hour * 60 + minute) * 60 + second;
    if (then - now > day / 2) MoveDay(data, -1);
    if (now - then > day / 2) MoveDay(data, 1);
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

std::vector<MapLabel> PlaceLabelsOf(std::string_view label_file) {
  std::vector<MapLabel> labels;
  shared::ListReader list(label_file);
  MapLabel label;
  while (!list.AtEnd() && ReadLabelRecord(list, label)) {
    // Freeway numbers name no place.
    bool place = false;
    for (char c : label.Text) place = place || IsLetter(c);
    label.Text = Cp437ToUtf8(label.Text);
    if (place) labels.push_back(std::move(label));
  }
  return labels;
}

std::string StartPublishing(PublishState& state, const std::string& directory) {
  // Opened once for the run: a later call of the area map keeps the
  // directory it has, whatever was put in its place meanwhile.
  std::string problem;
  if (!state.Held.IsOpen() || state.Directory != directory) {
    state.Held = platform::HeldDirectory();
    if (int error = state.Held.Open(directory); error != 0)
      problem = "publish_dir " + directory + ": " + platform::ErrorText(error);
  }
  state.Directory = directory;
  std::string message;
  std::optional<std::string> sensors = ReadStationFile("Sensor.utm", kDetectorFileBytes, message);
  if (problem.empty()) problem = message;
  // Sensor.loc is the region's and may not be installed: without it the
  // page names detectors by route, direction and station.
  std::optional<std::string> places;
  if (platform::StampOf(kPlacesName).exists) {
    places = ReadStationFile(kPlacesName, kPlacesFileBytes, message);
    if (problem.empty()) problem = message;
  }
  std::vector<DetectorPlace> found =
      sensors ? DetectorPlacesOf(*sensors, places ? std::optional<std::string_view>(*places) : std::nullopt)
              : std::vector<DetectorPlace>{};
  // The last map's slow stretches name their detectors by these.
  auto same = [](const DetectorPlace& a, const DetectorPlace& b) {
    return a.Name == b.Name && a.Location == b.Location && a.Postmile == b.Postmile;
  };
  if (!std::equal(found.begin(), found.end(), state.Places.begin(), state.Places.end(), same)) state.HaveMap = false;
  state.Places = std::move(found);
  std::optional<std::string> labels = ReadStationFile("Fwylabel.txt", kLabelFileBytes, message);
  state.Labels = labels ? PlaceLabelsOf(*labels) : std::vector<MapLabel>{};
  if (problem.empty()) problem = message;
  auto table = std::make_unique<SegmentTable>();
  message = ReadFreewaySegments(*table);
  state.Lines.clear();
  for (int j = 1; j <= table->SegmentCount; ++j) {
    const FreewaySegment& s = table->FreewaySegments[j];
    state.Lines.push_back({s.X1, s.Y1, static_cast<float>(s.X2), static_cast<float>(s.Y2)});
  }
  if (problem.empty()) problem = message;
  return problem;
}

std::string PublishMap(PublishState& state, const platform::ScreenState& frame,
                       const MapState& map, const FetchNote& fetch) {
  if (state.Directory.empty()) return "";
  std::string picture, error;
  if (!platform::EncodeFramePng(frame, picture, &error)) return "Publishing the map: " + error;
  PublishState next = state;
  next.HaveMap = true;
  next.MapFetch = fetch;
  next.MapSlow = FindSlowStretches(map, state.Places);
  next.MapShapes = map.Options.Marks == MarkStyle::kShapes;
  next.MapSvg = VectorMapSvg(map, state, VectorMapLabel(next.MapSlow));
  next.ClassCounts.assign(5, 0);
  const int count = std::clamp(static_cast<int>(map.DetectorCount), 0, kDetectorCapacity);
  for (int j = 1; j <= count; ++j) {
    char status = static_cast<size_t>(j) <= map.StatusText.size() ? map.StatusText[j - 1] : 0;
    next.ClassCounts[status >= '0' && status <= '3' ? status - '0' : 4] += 1;
  }
  next.MapMode = frame.mode;
  ++next.MapSerial;
  const std::string csv = StatesCsv(map, state.Places, fetch);
  const std::string geojson = StatesGeoJson(map, state.Places, fetch);
  const std::string page = PageHtml(next, fetch, false);
  // The page last: a reader who follows it finds the files it names.
  std::vector<platform::NamedBytes> files = {{kPublishedPicture, picture},
                                             {kPublishedStates, csv},
                                             {kPublishedGeoJson, geojson},
                                             {kPublishedPage, page}};
  const HistoryExtras history = AddHistoryToPage(map, state, fetch, files);
  std::string problem = Write(state, files);
  if (problem.empty()) state = std::move(next);
  return problem;
}

std::string PublishFailure(PublishState& state, const FetchNote& fetch) {
  if (state.Directory.empty()) return "";
  const std::string page = PageHtml(state, fetch, true);
  return Write(state, {{kPublishedPage, page}});
}

}  // namespace freeway
