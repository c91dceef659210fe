// The slow stretches: runs of slow detectors along each road, named by
// their places, worst first.
#pragma once
#include <string>
#include <vector>

#include "fwymap/region/map_state.h"
#include "fwymap/region/places.h"

namespace publish {

// A run of detectors of one road, in their order along it, each below
// 20 MPH or at a possible incident; one detector without data between two
// such does not end it.
struct SlowStretch {
  std::string Road;
  int FirstDetector = 0;  // detector lines, from 1
  int LastDetector = 0;
  int Slow = 0;      // detectors below 20 MPH
  int Incident = 0;  // detectors at a possible incident
  double Miles = 0;  // from the postmiles, else along the positions
  std::string From;  // the places of the first and the last detector
  std::string To;
};
struct SlowList {
  std::vector<SlowStretch> Stretches;  // of two detectors or more, worst first
  // The one-detector spots, one entry per road, the road of most first.
  struct Spots {
    std::string Road;
    std::vector<SlowStretch> Each;
  };
  std::vector<Spots> Singles;
  double Miles = 0;  // of all stretches
};
SlowList FindSlowStretches(const freeway::MapState& map, const std::vector<freeway::DetectorPlace>& places);
// "14 slow stretches, 31 miles; the longest: I-10 West, Vermont to Alameda, 2.1 mi"
std::string SlowSummary(const SlowList& list);
// "I-10 West, Vermont to Alameda, 2.1 mi"
std::string StretchTitle(const SlowStretch& stretch);

}  // namespace publish
