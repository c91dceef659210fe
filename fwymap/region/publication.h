// The hand-over of a fetch's outcome from the area map to whoever
// publishes it. The program's top installs one in the map's record; the
// area map knows no more of publishing than this.
#pragma once
#include <string>

#include "fwymap/region/map_state.h"
#include "platform/pc/clock.h"
#include "platform/pc/screen.h"

namespace freeway {

// How a fetch ended, as the area map saw it.
struct FetchEnd {
  std::string ResultLine;  // the first line of "Brevanor.msg"; "" when the fetch left none
  std::string Result;      // what the status area says of it ("OK", "BUSY", "No result" ...)
  platform::LocalTime When;  // the PC clock when the fetch ended
  double SteadySeconds = 0;  // the same moment on the steady clock
};

class Publication {
 public:
  virtual ~Publication() = default;
  // The area map opens: the region's files are read again.
  virtual void Start(const MapState& map) = 0;
  // After a plotted fetch: `frame` is the map as plotted, without the prompts.
  virtual void Plotted(const platform::ScreenState& frame, const MapState& map, const FetchEnd& fetch) = 0;
  // After a failed fetch.
  virtual void Failed(const FetchEnd& fetch) = 0;
};

}  // namespace freeway
