// Publishing: what is read at the start, and the files of one publication
// written together and renamed into place after.
#include "fwymap/publish/publish.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "fwymap/publish/history_pictures.h"
#include "fwymap/publish/open_data.h"
#include "fwymap/publish/routes.h"
#include "fwymap/history/history.h"
#include "fwymap/publish/slow_stretches.h"
#include "fwymap/publish/text.h"
#include "fwymap/region/detectors.h"
#include "fwymap/region/tables.h"
#include "platform/host/files.h"
#include "platform/host/png.h"
#include "shared/lines.h"
#include "shared/list_input.h"

namespace publish {

using freeway::DetectorPlace;
using freeway::MapLabel;

namespace {

// ASCII letters only. PlaceLabelsOf applies it to the bytes as read, before they become UTF-8, so
// a byte above 127 counts as no letter.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Sensor.loc: a line of at most some hundred bytes a detector.
constexpr uint64_t kPlacesFileBytes = (freeway::kDetectorCapacity + 1) * 512;

// Adds a slash only where the directory has none at its end, so "out" and "out/" both give
// "out/map.png". An empty directory gives the bare name.
std::string Problem(const std::string& directory, const std::string& name, int error) {
  std::string path = directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
  return "Publishing " + path + ": " + platform::ErrorText(error);
}

// Hands over a whole publication at once and returns "" when it succeeded. Otherwise the text
// names the one file reported in `failed`.
std::string Write(PublishState& state, const std::vector<platform::NamedBytes>& files) {
  // A directory that could not be opened at the start is tried again; once
  // open, it is held.
  if (!state.Held.IsOpen()) {
    // While the directory will not open, nothing is written and the same text comes back at each
    // publication, until an attempt succeeds.
    if (int error = state.Held.Open(state.Directory); error != 0)
      return "Publishing " + state.Directory + ": " + platform::ErrorText(error);
  }
  std::string failed;
  int error = platform::ReplaceFilesAt(state.Held, files, failed);
  return error == 0 ? "" : Problem(state.Directory, failed, error);
}

}  // namespace

// Reads up to the end or to the first record that cannot be read; the labels found before that are
// still returned.
std::vector<MapLabel> PlaceLabelsOf(std::string_view label_file) {
  std::vector<MapLabel> labels;
  shared::ListReader list(label_file);
  MapLabel label;
  while (!list.AtEnd() && freeway::ReadLabelRecord(list, label)) {
    // Freeway numbers name no place.
    bool place = false;
    // One letter is enough: "LAX" is kept, "405" is dropped. The test has to run before the next
    // line replaces the text with its UTF-8 form.
    for (char c : label.Text) place = place || IsLetter(c);
    label.Text = freeway::Cp437ToUtf8(label.Text);
    if (place) labels.push_back(std::move(label));
  }
  return labels;
}

// Reads each input even after an earlier one failed, so one bad file costs the page only its own
// part. Only the first problem is returned, since each later message is taken only while `problem`
// is empty. The places, labels, lines and points in `state` are replaced by every call.
std::string StartPublishing(PublishState& state, const std::string& directory) {
  // Opened once for the run: a later call of the area map keeps the
  // directory it has, whatever was put in its place meanwhile.
  std::string problem;
  if (!state.Held.IsOpen() || state.Directory != directory) {
    // The old handle is dropped before the new one is opened, so after a failure the state holds
    // no directory rather than the former one.
    state.Held = platform::HeldDirectory();
    if (int error = state.Held.Open(directory); error != 0)
      problem = "publish_dir " + directory + ": " + platform::ErrorText(error);
  }
  // Kept even when opening failed: Write opens this path again, and an empty Directory would make
  // PublishMap and PublishFailure return without doing anything.
  state.Directory = directory;
  std::string message;
  std::optional<std::string> sensors = freeway::ReadStationFile("Sensor.utm", freeway::kDetectorFileBytes, message);
  if (problem.empty()) problem = message;
  // Sensor.loc is the region's and may not be installed: without it the
  // page names detectors by route, direction and station.
  std::optional<std::string> places;
  if (platform::StampOf(freeway::kPlacesName).exists) {
    places = freeway::ReadStationFile(freeway::kPlacesName, kPlacesFileBytes, message);
    if (problem.empty()) problem = message;
  }
  // Without "Sensor.utm" there are no detectors at all, even if Sensor.loc was read; Sensor.loc
  // only adds to them.
  std::vector<DetectorPlace> found =
      sensors ? freeway::DetectorPlacesOf(*sensors, places ? std::optional<std::string_view>(*places) : std::nullopt)
              : std::vector<DetectorPlace>{};
  // The last map's slow stretches name their detectors by these.
  auto same = [](const DetectorPlace& a, const DetectorPlace& b) {
    return a.Name == b.Name && a.Location == b.Location && a.Postmile == b.Postmile;
  };
  // This form of std::equal compares the lengths too, so a detector added or removed at the end
  // also drops the last map. PublishFailure then works from a map whose Have is false, instead of
  // stretches named after other detectors.
  if (!std::equal(found.begin(), found.end(), state.Places.begin(), state.Places.end(), same)) state.Map.Have = false;
  state.Places = std::move(found);
  std::optional<std::string> labels = freeway::ReadStationFile("Fwylabel.txt", freeway::kLabelFileBytes, message);
  state.Labels = labels ? PlaceLabelsOf(*labels) : std::vector<MapLabel>{};
  if (problem.empty()) problem = message;
  // The table is needed only while the lines are copied out of it, so it lives on the heap and
  // goes when the function returns.
  auto table = std::make_unique<freeway::SegmentTable>();
  message = freeway::ReadFreewaySegments(*table);
  state.Lines.clear();
  // The table counts its segments from 1, so entry 0 is skipped and SegmentCount is itself a valid
  // index.
  for (int j = 1; j <= table->SegmentCount; ++j) {
    const freeway::FreewaySegment& s = table->FreewaySegments[j];
    state.Lines.push_back({s.X1, s.Y1, static_cast<float>(s.X2), static_cast<float>(s.Y2)});
  }
  if (problem.empty()) problem = message;
  state.Points.clear();
  // Emptying the names makes PublishMap build them again, because their number then differs from
  // that of the places. Without this, a changed list of the same length would keep the old names.
  state.Names.clear();
  // As with Sensor.loc, a missing file is no problem to report: the points stay empty and RoutesOf
  // gets none.
  if (platform::StampOf(freeway::kRoutePointsName).exists) {
    std::optional<std::string> points = freeway::ReadStationFile(freeway::kRoutePointsName, kPlacesFileBytes, message);
    if (points) state.Points = freeway::RoutePointsOf(*points);
    if (problem.empty()) problem = message;
  }
  return problem;
}

// Builds the new map in a copy, `next`, and puts it into the state only once the files are
// written. If encoding or writing fails, state.Map is still the last map published, which
// PublishFailure needs.
std::string PublishMap(PublishState& state, const platform::ScreenState& frame,
                       const freeway::MapState& map, const FetchNote& fetch) {
  if (state.Directory.empty()) return "";
  std::string picture, error;
  if (!platform::EncodeFramePng(frame, picture, &error)) return "Publishing the map: " + error;
  PublishedMap next = state.Map;
  next.Have = true;
  next.Fetch = fetch;
  // Named as drivers know them; the names need the detectors' positions.
  if (state.Names.size() != state.Places.size()) state.Names = DriverNamesOf(state.Places, map, state.Labels);
  // A copy whose locations are the drivers' names, for the slow stretches and the vector map. The
  // open data below is given state.Places and so keeps the locations as read. A detector without a
  // location stays without one here.
  std::vector<DetectorPlace> named = state.Places;
  for (size_t i = 0; i < named.size(); ++i)
    if (!named[i].Location.empty()) named[i].Location = state.Names[i];
  next.Slow = FindSlowStretches(map, named);
  next.Sections = RoutesOf(map, state.Places, state.Names, state.Points);
  if (map.Options.HistoryDays > 0 && map.History.Db != nullptr) {
    // The usual minutes are looked up for the time of the data, or for the time of the fetch when
    // the data's time is not known. 07:30:15 becomes second 27015 of the day.
    const platform::LocalTime& at = fetch.HaveData ? fetch.Data : fetch.When;
    const std::string problem = AddUsualMinutes(next.Sections, map.History,
                                                history::DayText(at.year, at.month, at.day),
                                                at.hour * 3600 + at.minute * 60 + at.second);
    // A failure here is only told: AddUsualMinutes returns it before changing a section, and the
    // publication goes on without usual minutes.
    if (!problem.empty()) std::fprintf(stderr, "fwymap: the usual minutes: %s\n", problem.c_str());
  }
  next.Pictures = map.Options.HistoryDays > 0;
  next.Shapes = map.Options.Marks == freeway::MarkStyle::kShapes;
  next.Svg = VectorMapSvg(map, named, state.Lines, state.Labels, VectorMapLabel(next.Slow));
  // One count more than there are classes, the last for detectors without data. The class number
  // itself is the index.
  next.ClassCounts.assign(freeway::kStateClasses + 1, 0);
  const int count = freeway::DetectorCount(map);
  for (int j = 1; j <= count; ++j)
    next.ClassCounts[static_cast<int>(freeway::DetectorAt(map, state.Places, j).Class)] += 1;
  next.Mode = frame.mode;
  // Raised before the texts below are made, as they are built from `next`. Whatever they show has
  // to be set above this point.
  ++next.Serial;
  const std::string csv = StatesCsv(map, state.Places, fetch);
  const std::string geojson = StatesGeoJson(map, state.Places, fetch);
  const std::string trips = TripsJson(next.Sections);
  const std::string slow = SlowPageHtml(next);
  const std::string now = NowJson(next, fetch, false);
  const std::string page = PageHtml(next, fetch, false);
  // The page last: a reader who follows it finds the files it names.
  std::vector<platform::NamedBytes> files = {{kPublishedPicture, picture},
                                             {kPublishedSvg, next.Svg},
                                             {kPublishedStates, csv},
                                             {kPublishedCsvTypes, kStatesCsvTypes},
                                             {kPublishedGeoJson, geojson},
                                             {kPublishedTrips, trips},
                                             {kPublishedSlow, slow},
                                             {kPublishedNow, now},
                                             {kPublishedPage, page}};
  const HistoryExtras history = AddHistoryToPage(map, state, fetch, files);
  std::string problem = Write(state, files);
  // After a failed write `next` is dropped, and the next publication starts again from the earlier
  // map.
  if (problem.empty()) state.Map = std::move(next);
  return problem;
}

// Writes only now.json and the page, both made from the last map with `stale` set. The picture,
// the vector map and the open data in the directory are not touched, and neither is state.Map.
std::string PublishFailure(PublishState& state, const FetchNote& fetch) {
  if (state.Directory.empty()) return "";
  const std::string now = NowJson(state.Map, fetch, true);
  const std::string page = PageHtml(state.Map, fetch, true);
  return Write(state, {{kPublishedNow, now}, {kPublishedPage, page}});
}

namespace {

// Takes the note made from the result line, then puts the station's result in place of its text,
// trimmed and in UTF-8.
FetchNote NoteOf(const freeway::FetchEnd& fetch) {
  FetchNote note = NoteOfFetch(fetch.ResultLine, fetch.When, fetch.SteadySeconds);
  // The station's own results ("No result", "No states") are the fetch's too.
  note.ResultText = freeway::Cp437ToUtf8(shared::TrimBlanks(fetch.Result));
  return note;
}

void Tell(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "fwymap: %s\n", problem.c_str());
}

}  // namespace

// With no directory in the options, state.Directory stays empty in a new publisher, and the later
// calls to Plotted and Failed write nothing.
void Publisher::Start(const freeway::MapState& map) {
  if (map.Options.PublishDirectory.empty()) return;
  std::string problem = StartPublishing(state, map.Options.PublishDirectory);
  if (!problem.empty()) std::fprintf(stderr, "fwymap: publishing: %s\n", problem.c_str());
}

// The problem ends as a line on the standard error; the caller gets nothing back and need not
// handle it.
void Publisher::Plotted(const platform::ScreenState& frame, const freeway::MapState& map,
                        const freeway::FetchEnd& fetch) {
  Tell(PublishMap(state, frame, map, NoteOf(fetch)));
}

void Publisher::Failed(const freeway::FetchEnd& fetch) { Tell(PublishFailure(state, NoteOf(fetch))); }

}  // namespace publish
