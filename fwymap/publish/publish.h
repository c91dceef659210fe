// Publishing the area map for people away from the station: after each
// plotted fetch a directory holds the page (index.html) with its vector map
// and the slow stretches, the station's picture (map.png) and every
// detector's state as open data (states.csv, states.geojson). The area map
// hands each fetch over; nothing else calls it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "fwymap/publish/fetch_note.h"
#include "fwymap/publish/page.h"
#include "fwymap/publish/vector_map.h"
#include "fwymap/region/map_state.h"
#include "fwymap/region/places.h"
#include "fwymap/region/publication.h"
#include "fwymap/region/road_lines.h"
#include "fwymap/region/route_points.h"
#include "platform/host/directory.h"
#include "platform/pc/clock.h"
#include "platform/pc/screen.h"

namespace publish {

struct PublishState {
  std::string Directory;  // "": nothing is published
  platform::HeldDirectory Held;  // opened once, at the start
  std::vector<freeway::DetectorPlace> Places;  // of detector J at J - 1
  std::vector<freeway::MapLabel> Labels;       // place names only
  std::vector<RoadLine> Lines;                 // the freeway centre lines of Fwy.utm
  std::vector<freeway::RoutePoint> Points;     // the named points of Points.loc
  std::vector<std::string> Names;              // drivers' names of detector J at J - 1; made at the first map
  PublishedMap Map;  // kept after a failed fetch
};

// Opens `directory` (once: a link put in its place later is not followed)
// and reads the detectors of "Sensor.utm" with "Sensor.loc", the place
// labels of "Fwylabel.txt" and the lines of "Fwy.utm"; "" or what is wrong
// (the page then does without what could not be read; without the
// directory nothing is published). The last map stays while the detectors
// are the same.
std::string StartPublishing(PublishState& state, const std::string& directory);

// After a plotted fetch: the picture of `frame` (the map as plotted, without
// the station's prompts), the open data and the page, written together and
// then renamed into place. "" or what went wrong.
std::string PublishMap(PublishState& state, const platform::ScreenState& frame,
                       const freeway::MapState& map, const FetchNote& fetch);
// After a failed fetch: the page with the new result; the picture and the
// list of the last good fetch stay, marked with their age.
std::string PublishFailure(PublishState& state, const FetchNote& fetch);

// The labels of "Fwylabel.txt" that name places, in UTF-8.
std::vector<freeway::MapLabel> PlaceLabelsOf(std::string_view label_file);

// The station's publisher, which the program's top installs in the map's
// record: what goes wrong with publishing is told on the standard error
// and never stops the station.
class Publisher final : public freeway::Publication {
 public:
  void Start(const freeway::MapState& map) override;
  void Plotted(const platform::ScreenState& frame, const freeway::MapState& map,
               const freeway::FetchEnd& fetch) override;
  void Failed(const freeway::FetchEnd& fetch) override;

  PublishState state;
};

}  // namespace publish
