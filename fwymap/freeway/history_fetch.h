// The map's side of the history: a plotted fetch handed over as plain values.
#pragma once
#include <string>

#include "fwymap/region/map_state.h"
#include "platform/pc/clock.h"

namespace freeway {

// Keeps the fetch that ended at `when`, left `result_line` and brought the
// states on show, when history_days is set; never stops the map.
void KeepInHistory(MapState& map, const platform::LocalTime& when, const std::string& result_line,
                   const std::string& fetch_result);

}  // namespace freeway
