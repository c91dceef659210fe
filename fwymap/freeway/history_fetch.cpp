/*
 * Turns one finished fetch into a history record of plain values, with one status character for
 * each detector, and hands it to the history store.
 */
#include "fwymap/freeway/history_fetch.h"

#include <algorithm>
#include <cstdio>

#include "fwymap/publish/fetch_note.h"
#include "platform/host/zone.h"
#include "shared/lines.h"

namespace freeway {

void KeepInHistory(MapState& map, const platform::LocalTime& when, const std::string& result_line,
                   const std::string& fetch_result) {
  if (map.Options.HistoryDays <= 0) return;
  history::Fetch fetch;
  fetch.Local = platform::RoundedToSecond(when);
  const platform::ZoneOfTime zone = platform::ZoneAt(fetch.Local);
  // An unknown zone is kept as offset 0, just like a zone whose offset is 0.
  fetch.OffsetSeconds = zone.Known ? zone.OffsetSeconds : 0;
  const publish::FetchNote note = publish::NoteOfFetch(result_line, when, 0);
  if (note.HaveData) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d", note.Data.year, note.Data.month,
                  note.Data.day, note.Data.hour, note.Data.minute, note.Data.second);
    fetch.DataTime = stamp;
  }
  fetch.Result = std::string(shared::TrimBlanks(fetch_result));
  // Clamped before the cast, since a negative count would become a huge size.
  const size_t count = static_cast<size_t>(std::clamp(static_cast<int>(map.DetectorCount), 0, kDetectorCapacity));
  fetch.Status = map.StatusText.substr(0, std::min(count, map.StatusText.size()));
  // Detectors without a state get '-': count 5 with "012" gives "012--".
  fetch.Status.resize(count, '-');
  history::KeepFetch(map.History, map.Options.HistoryDays, fetch);
}

}  // namespace freeway
