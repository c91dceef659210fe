// What the history adds to a published page: the reason the fetch was not
// kept on the "Last fetch" line, and a time-space picture of today so far
// for each route and direction, beside the page (linked from its section).
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "fwymap/history/query.h"
#include "fwymap/publish/publish.h"

namespace publish {

struct HistoryExtras {
  std::deque<std::string> Bytes;  // what the added and changed files hold
};

// `files` ends with the page; the pictures go before it. Nothing without
// history_days.
HistoryExtras AddHistoryToPage(const freeway::MapState& map, const PublishState& state, const FetchNote& fetch,
                               std::vector<platform::NamedBytes>& files);

// The history's plain places of the detector lines: the page's places with
// the map's positions.
std::vector<history::Place> HistoryPlacesOf(const std::vector<freeway::DetectorPlace>& found, const freeway::MapState& map);

// "history-405-N.png"
std::string HistoryPictureName(int route, char direction);

}  // namespace publish
