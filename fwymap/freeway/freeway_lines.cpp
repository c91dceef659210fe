// The freeway centre lines and labels drawn on the zoom view.
#include "fwymap/freeway/freeway_lines.h"

#include <algorithm>
#include <optional>

#include "fwymap/region/station_file.h"
#include "shared/decimal.h"
#include "shared/list_input.h"

namespace freeway {

void DrawFreewaySegments(platform::Pc& pc, const SegmentTable& table) {
  for (int j = 1; j <= table.SegmentCount; ++j) {
    const FreewaySegment& s = table.FreewaySegments[j];
    pc.screen().Line(s.X1, s.Y1, s.X2, s.Y2, kSegmentColour);
  }
}

void DrawFreewaySegments(platform::Pc& pc, const SegmentTable& table, const WorldWindow& view) {
  platform::Screen& screen = pc.screen();
  // Two pixels round the view: a segment wholly beyond that margin maps past
  // the screen's edge, where the line's own clip would drop it anyway.
  const double margin_x = 2.0 * (static_cast<double>(view.XMax) - view.XMin) / std::max(1, screen.width() - 1);
  const double margin_y = 2.0 * (static_cast<double>(view.YMax) - view.YMin) / std::max(1, screen.height() - 1);
  const double left = view.XMin - margin_x, right = view.XMax + margin_x;
  const double bottom = view.YMin - margin_y, top = view.YMax + margin_y;
  for (int j = 1; j <= table.SegmentCount; ++j) {
    const FreewaySegment& s = table.FreewaySegments[j];
    const double x1 = s.X1, y1 = s.Y1, x2 = s.X2, y2 = s.Y2;
    // Written so that a coordinate that is not a number is never left out.
    if ((x1 < left && x2 < left) || (x1 > right && x2 > right) || (y1 < bottom && y2 < bottom) ||
        (y1 > top && y2 > top))
      continue;
    screen.Line(x1, y1, x2, y2, kSegmentColour);
  }
}

LabelCell PlaceLabel(int16_t Row, float Column, const WorldWindow& area, const WorldWindow& zoom) {
  // Single precision throughout, as the region map's grid was laid out.
  const float dxa = area.XMax - area.XMin;
  const float dya = area.YMax - area.YMin;
  const float dxn = zoom.XMax - zoom.XMin;
  const float dyn = zoom.YMax - zoom.YMin;
  // Metres from the zoom's left edge. With an area 80,000 m wide and a zoom 20,000 m wide starting
  // 30,000 m into it, column 40 gives 40,000 - 30,000 = 10,000, and so zoom column 40.
  const float t = dxa * Column / 80.0f - (zoom.XMin - area.XMin);
  const float col_z = t / dxn * 80.0f;
  // Rows count down from the top while northings rise, hence 30 - Row here and the second flip
  // below.
  const int32_t rw =
      shared::RoundToInt32(static_cast<float>(30 - Row) * dya / 30.0f - (zoom.YMin - area.YMin));
  const float row_z = 30.0f - static_cast<float>(rw) / dyn * 30.0f;
  LabelCell cell;
  // The limits apply before rounding: 78.6 passes and lands in column 79, while 79.0 is dropped.
  if (col_z < 79 && col_z > 2 && row_z > 2 && row_z < 28) {
    cell.Shown = true;
    cell.Row = shared::RoundToInt16(row_z);
    cell.Column = shared::RoundToInt16(col_z);
  }
  return cell;
}

std::string PlaceLabels(platform::Pc& pc, const WorldWindow& area, const WorldWindow& zoom) {
  std::string message;
  std::optional<std::string> bytes = ReadStationFile("Fwylabel.txt", kLabelFileBytes, message);
  if (!bytes) return message;
  shared::ListReader list(*bytes);
  MapLabel label;
  while (!list.AtEnd() && ReadLabelRecord(list, label)) {
    LabelCell cell = PlaceLabel(label.Row, label.Column, area, zoom);
    if (!cell.Shown) continue;
    // The screen cuts a text that runs past column 80.
    pc.screen().Locate(cell.Row, cell.Column);
    pc.screen().WriteLine(label.Text);
  }
  return "";
}

}  // namespace freeway
