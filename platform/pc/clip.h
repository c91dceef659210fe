// The part of a segment inside an upright box (Liang-Barsky), for the
// screen's lines and the map files' polylines.
#pragma once
#include <algorithm>

namespace platform {

// The segment from (x, y) to (x + dx, y + dy) is cut to the box; `t0` and
// `t1` (0 and 1 on entry) become the parameters of the part inside. false
// when no part is inside.
inline bool ClipToBox(double x, double y, double dx, double dy, double low_x, double high_x, double low_y,
                      double high_y, double& t0, double& t1) {
  auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    double r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  return edge(-dx, x - low_x) && edge(dx, high_x - x) && edge(-dy, y - low_y) && edge(dy, high_y - y);
}

}  // namespace platform
