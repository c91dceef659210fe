/*
 * Writes any problem of the history into the page's result line and draws today's kept fetches as
 * one PNG for each route and direction. HistoryPlacesOf puts the detector places into the
 * history's form, and the same list picks the roads and feeds each drawing. The page must be the
 * last of `files`; its changed text and the pictures' bytes are held by the HistoryExtras handed
 * back.
 */
#include "fwymap/publish/history_pictures.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "fwymap/region/detectors.h"
#include "fwymap/region/places.h"
#include "fwymap/region/map_state.h"
#include "fwymap/history/query.h"
#include "fwymap/publish/text.h"

namespace publish {

using freeway::ClassColour;
using freeway::DetectorPlace;
using freeway::MapState;
using freeway::MarkStyle;
using freeway::RoadName;

std::string HistoryPictureName(int route, char direction) {
  return "history-" + std::to_string(route) + "-" + std::string(1, direction) + ".png";
}

std::vector<history::Place> HistoryPlacesOf(const std::vector<DetectorPlace>& found, const MapState& map) {
  std::vector<history::Place> places;
  for (size_t i = 0; i < found.size(); ++i) {
    const DetectorPlace& from = found[i];
    history::Place place;
    place.Line = static_cast<int>(i + 1);
    place.Station = from.Station;
    place.Route = from.Route;
    place.Direction = from.Direction;
    place.Postmile = from.Postmile;
    place.Location = from.Location;
    if (place.Route > 0) {
      // The 'N' only completes the call: the name is cut at its first space, which drops whatever
      // follows the road.
      const std::string road = RoadName(place.Route, 'N');
      place.Road = road.substr(0, road.find(' '));
    }
    if (i + 1 <= static_cast<size_t>(map.DetectorCount)) {
      place.Easting = map.DetectorX[i + 1];
      place.Northing = map.DetectorY[i + 1];
      // Zero for both coordinates means no position; one of them alone may be zero.
      place.HasPosition = place.Easting != 0 || place.Northing != 0;
    }
    places.push_back(std::move(place));
  }
  return places;
}

HistoryExtras AddHistoryToPage(const MapState& map, const PublishState& state, const FetchNote& fetch,
                               std::vector<platform::NamedBytes>& files) {
  HistoryExtras extras;
  if (map.Options.HistoryDays <= 0 || files.empty()) return extras;
  std::string page(files.back().bytes);
  if (!map.History.Problem.empty()) {
    const size_t line = page.find("<p id=\"result\">");
    const size_t end = line == std::string::npos ? line : page.find("</p>", line);
    if (end != std::string::npos) page.insert(end, "; not kept in the history: " + HtmlText(map.History.Problem));
  }
  const std::vector<history::Place> places = HistoryPlacesOf(state.Places, map);
  std::vector<history::KeptFetch> today;
  const platform::LocalTime& when = fetch.When;
  const std::string day = history::DayText(when.year, when.month, when.day);
  // Without a database, or after a failed read, the pictures are still drawn, from no fetches, and
  // their titles say 0.
  if (map.History.Db == nullptr || !history::ReadDay(map.History, day, today).empty()) today.clear();
  std::set<std::pair<int, char>> roads;
  for (const history::Place& place : places)
    if (place.Route > 0 && place.Direction != 0 && place.Postmile >= 0) roads.insert({place.Route, place.Direction});
  const MarkStyle marks = map.Options.Marks;
  history::PictureStyle style;
  for (int c = 0; c < 4; ++c)
    style.Colours[static_cast<size_t>(c)] = platform::PaletteRgb(platform::VideoMode::kVga640x480, ClassColour(marks, c));
  std::vector<platform::NamedBytes> pictures;
  for (const auto& [route, direction] : roads) {
    const std::vector<const history::Place*> along = history::PlacesOf(places, route, direction);
    style.Title = RoadName(route, direction) + ", today " + day + " (" + std::to_string(today.size()) + " fetches)";
    std::string bytes;
    // A picture that cannot be made is left out; the others and the page go on.
    if (!history::PicturePng(history::DayPicture(today, along, places, style), bytes).empty()) continue;
    extras.Bytes.push_back(std::move(bytes));
    const std::string name = HistoryPictureName(route, direction);
    // A deque keeps its earlier elements in place as it grows, so later pushes do not disturb what
    // was taken from this one.
    pictures.push_back({name, extras.Bytes.back()});
  }
  extras.Bytes.push_back(std::move(page));
  files.back().bytes = extras.Bytes.back();
  files.insert(files.end() - 1, pictures.begin(), pictures.end());
  return extras;
}

}  // namespace publish
