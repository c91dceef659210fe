// The time-space picture: laid out once as boxes and labels, then written as
// PNG (the PC font's glyphs) or SVG (text a browser sets).
#include <png.h>

#include <csetjmp>

#include <algorithm>
#include <cmath>
#include <map>

#include "fwymap/history/query.h"
#include "platform/pc/font.h"

namespace history {
namespace {

// The margins in pixels: postmiles stand in the left one, interchange names in the right, the
// title above, the hours and the legend below. With the plot they make a picture of 744 by 542.
constexpr int kLeft = 72, kRight = 96, kTop = 48, kBottom = 62;
constexpr int kPlotWidth = 576;  // two pixels each 5 minutes
constexpr int kPlotHeight = 432;
constexpr int kGlyphWidth = 8, kGlyphHeight = 16;
constexpr uint32_t kGround = 0x000000, kPlotGround = 0x1C1C1C, kText = 0xDDDDDD, kRule = 0x555555;
// A value kept longer than this after its fetch is no value.
constexpr int kLongestCellSeconds = 15 * 60;
// Another route passes within this of a detector: an interchange.
constexpr double kInterchangeMetres = 700;

// Moves each channel halfway to 0x80: 0xFF becomes 0xBF and 0 becomes 0x40. The halved sum fits
// eight bits, so no channel spills into the next.
uint32_t Paler(uint32_t colour) {
  uint32_t out = 0;
  for (int shift : {0, 8, 16}) out |= (((colour >> shift & 0xFF) + 0x80) / 2) << shift;
  return out;
}

std::string Hex(uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", colour & 0xFFFFFF);
  return text;
}

// Escapes the four characters that would end or break SVG text; other bytes pass unchanged.
std::string XmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// The postmile step that gives some eight labels along the side.
double Step(double span) {
  // The smallest step that cuts the span into nine parts or fewer wins: 30 miles fail at 2.0 (15
  // parts) and take 5.0 (6 parts).
  for (double step : {0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0})
    if (span / step <= 9) return step;
  return 100.0;
}

// Adds the cells, scales, interchanges and legend to the picture it is given. The route must be in
// order of travel and the fetches in order of time. Boxes are painted in the order they are added,
// so the rules laid down later run over the cells.
Picture DrawDay(const std::vector<KeptFetch>& fetches, const std::vector<const Place*>& route,
                const std::vector<Place>& all, const PictureStyle& style, Picture picture) {
  // front() and back() below need at least one detector.
  if (route.empty()) return picture;
  // The direction of travel runs up the picture.
  const double first = route.front()->Postmile, last = route.back()->Postmile;
  const double low = std::min(first, last), high = std::max(first, last);
  // A lone detector, or several at one postmile, would otherwise make y_of divide by zero.
  const double span = std::max(high - low, 0.5);
  // Measured from the first detector of the route, so rising and falling postmiles both run
  // upwards. On a route from 10 to 20, postmile 15 is half the way along and lands at 48 + 432 -
  // 216 = 264.
  auto y_of = [&](double postmile) {
    const double along = std::abs(postmile - first) / span;
    return kTop + kPlotHeight - static_cast<int>(std::lround(along * kPlotHeight));
  };
  // Each detector holds the road halfway to its neighbours, a mile at most.
  std::vector<std::pair<int, int>> bands(route.size());
  for (size_t k = 0; k < route.size(); ++k) {
    const double here = route[k]->Postmile;
    const double before = k > 0 ? route[k - 1]->Postmile : here, after = k + 1 < route.size() ? route[k + 1]->Postmile : here;
    // Two detectors three miles apart give 1.0 here, not 1.5, and the mile in the middle stays
    // plot ground.
    auto half = [](double a, double b) { return std::min(std::abs(a - b) / 2, 1.0); };
    const double down = k > 0 ? half(here, before) : half(here, after), up = k + 1 < route.size() ? half(here, after) : down;
    const double sign = first <= last ? 1 : -1;
    bands[k] = {y_of(here + sign * up), y_of(here - sign * down)};
  }
  // 07:30 is second 27000, 180 pixels into the plot, so x is 252.
  auto x_of = [](int second) { return kLeft + static_cast<int>(std::lround(second * double(kPlotWidth) / 86400)); };
  for (size_t f = 0; f < fetches.size(); ++f) {
    const KeptFetch& fetch = fetches[f];
    // The last fetch has no successor to end its cell and gets five minutes.
    int until = f + 1 < fetches.size() ? fetches[f + 1].SecondOfDay : fetch.SecondOfDay + 300;
    // With fetches at 08:00 and 09:00 the first cell ends at 08:15, and the gap after it shows as
    // plot ground. No cell runs past midnight.
    until = std::min({until, fetch.SecondOfDay + kLongestCellSeconds, 86400});
    // The width is the difference of two rounded positions, so neighbouring cells meet without a
    // seam. Fetches too close together for a pixel of their own still get one.
    const int x = x_of(fetch.SecondOfDay), w = std::max(x_of(until) - x, 1);
    for (size_t k = 0; k < route.size(); ++k) {
      // Line counts from 1, the status string from 0. A string too short for the line reads as no
      // data.
      const size_t i = static_cast<size_t>(route[k]->Line - 1);
      const char status = i < fetch.Status.size() ? fetch.Status[i] : '-';
      // Only '0' to '3' may go on, since the character becomes the index into the colours.
      if (status < '0' || status > '3') continue;
      uint32_t colour = style.Colours[static_cast<size_t>(status - '0')];
      // Only a share known to be 0 is paled; an unknown share (255) or a missing one keeps the
      // full colour.
      if (i < fetch.Observed.size() && fetch.Observed[i] == 0) colour = Paler(colour);
      // The last detector's band can reach past the top of the plot and is cut there.
      const int top = std::max(bands[k].first, kTop), bottom = std::min(bands[k].second, kTop + kPlotHeight);
      if (bottom > top) picture.Boxes.push_back({x, top, w, bottom - top, colour});
    }
  }
  // The postmiles on the left.
  const double step = Step(span);
  // Starts at the first multiple of the step inside the range: 10.3 to 17.9 with a step of 1 gives
  // 11 to 17. The small slack keeps a mark that falls on the upper end.
  for (double mile = std::ceil(low / step) * step; mile <= high + 1e-9; mile += step) {
    const int y = y_of(mile);
    picture.Boxes.push_back({kLeft - 5, y, 5, 1, kText});
    char text[16];
    std::snprintf(text, sizeof text, step < 1 ? "%.1f" : "%.0f", mile);
    // Set flush right: the text ends 8 pixels left of the plot, clear of the 5-pixel tick.
    const int width = static_cast<int>(std::string(text).size()) * kGlyphWidth;
    picture.Labels.push_back({kLeft - 8 - width, y - kGlyphHeight / 2, text, kText});
  }
  picture.Labels.push_back({4, kTop - 20, "postmile", kText});
  // The hours along the bottom.
  for (int hour = 0; hour <= 24; ++hour) {
    const int x = x_of(hour * 3600);
    picture.Boxes.push_back({x, kTop + kPlotHeight, 1, hour % 3 == 0 ? 6 : 3, kText});
    if (hour % 3 == 0) {
      char text[8];
      std::snprintf(text, sizeof text, "%02d:00", hour);
      // Five glyphs are 40 pixels wide, so 20 to the left centres the text on its tick.
      picture.Labels.push_back({x - 20, kTop + kPlotHeight + 8, text, kText});
    }
  }
  // The interchanges: another route's detector near one of this route's.
  std::map<std::string, std::pair<double, size_t>> nearest;  // road -> distance, detector
  for (size_t k = 0; k < route.size(); ++k) {
    if (!route[k]->HasPosition) continue;
    for (const Place& other : all) {
      // Detectors without a position cannot be measured, those of the same route number are no
      // crossing, and an unnamed road would give an empty label.
      if (!other.HasPosition || other.Route == route[k]->Route || other.Road.empty()) continue;
      const double d = std::hypot(other.Easting - route[k]->Easting, other.Northing - route[k]->Northing);
      if (d > kInterchangeMetres) continue;
      auto found = nearest.find(other.Road);
      // One entry a road, however many of its detectors are near: the closest pair decides where
      // the line goes.
      if (found == nearest.end() || d < found->second.first) nearest[other.Road] = {d, k};
    }
  }
  std::vector<std::pair<int, std::string>> names;
  for (const auto& [road, where] : nearest) names.push_back({y_of(route[where.second]->Postmile), road});
  // From the top down, which the spacing of the names below relies on.
  std::sort(names.begin(), names.end());
  int free_from = 0;
  for (const auto& [y, road] : names) {
    picture.Boxes.push_back({kLeft, y, kPlotWidth, 1, kRule});
    // A name moves down until it clears the one above, while its line stays at the true place.
    // Lines at 100 and 105 get their names at 92 and 108.
    const int text_y = std::max(y - kGlyphHeight / 2, free_from);
    picture.Labels.push_back({kLeft + kPlotWidth + 6, text_y, road, kText});
    free_from = text_y + kGlyphHeight;
  }
  // The legend below the hours.
  static constexpr const char* kMeaning[] = {">35", "20-35", "<20", "incident"};
  // The four meanings stand in the order of the classes '0' to '3', and x moves on by the width of
  // each text.
  int x = kLeft;
  const int legend_y = kTop + kPlotHeight + 34;
  for (int c = 0; c < 4; ++c) {
    picture.Boxes.push_back({x, legend_y + 3, 10, 10, style.Colours[static_cast<size_t>(c)]});
    picture.Labels.push_back({x + 14, legend_y, kMeaning[c], kText});
    x += 14 + static_cast<int>(std::string(kMeaning[c]).size()) * kGlyphWidth + 14;
  }
  picture.Boxes.push_back({x, legend_y + 3, 10, 10, Paler(style.Colours[0])});
  picture.Labels.push_back({x + 14, legend_y, "paler: filled in", kText});
  return picture;
}

}  // namespace

Picture DayPicture(const std::vector<KeptFetch>& fetches, const std::vector<const Place*>& route,
                   const std::vector<Place>& all, const PictureStyle& style) {
  Picture picture;
  picture.Width = kLeft + kPlotWidth + kRight;
  picture.Height = kTop + kPlotHeight + kBottom;
  // The grounds go in first, as later boxes cover earlier ones.
  picture.Boxes.push_back({0, 0, picture.Width, picture.Height, kGround});
  picture.Boxes.push_back({kLeft, kTop, kPlotWidth, kPlotHeight, kPlotGround});
  picture.Labels.push_back({kLeft, 6, style.Title, kText});
  // A route the day's data covers only in part is drawn over that part.
  std::vector<const Place*> shown;
  for (const Place* place : route) {
    const size_t i = static_cast<size_t>(place->Line - 1);
    bool seen = false;
    // One fetch with anything but '-' is enough to show the detector, and the search stops there.
    for (size_t f = 0; !seen && f < fetches.size(); ++f) seen = i < fetches[f].Status.size() && fetches[f].Status[i] != '-';
    if (seen) shown.push_back(place);
  }
  // With no data at all the whole route is drawn, so the scales and interchanges still appear.
  if (!shown.empty()) return DrawDay(fetches, shown, all, style, picture);
  return DrawDay(fetches, route, all, style, picture);
}

std::string PictureSvg(const Picture& picture) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(picture.Width) +
                    "\" height=\"" + std::to_string(picture.Height) + "\" viewBox=\"0 0 " +
                    std::to_string(picture.Width) + " " + std::to_string(picture.Height) + "\">\n";
  // The hanging baseline makes Y the top of the text, as it is for the glyphs in the PNG.
  svg += "<style>text{font:14px monospace;dominant-baseline:hanging}</style>\n";
  for (const Picture::Box& box : picture.Boxes)
    svg += "<rect x=\"" + std::to_string(box.X) + "\" y=\"" + std::to_string(box.Y) + "\" width=\"" +
           std::to_string(box.W) + "\" height=\"" + std::to_string(box.H) + "\" fill=\"" + Hex(box.Colour) +
           "\"/>\n";
  for (const Picture::Label& label : picture.Labels)
    svg += "<text x=\"" + std::to_string(label.X) + "\" y=\"" + std::to_string(label.Y + 1) + "\" fill=\"" +
           Hex(label.Colour) + "\">" + XmlText(label.Text) + "</text>\n";
  return svg + "</svg>\n";
}

// Paints boxes, then labels, into a buffer of three bytes a pixel, rows from the top without
// padding, and encodes that. Returns "" or what went wrong; after a failed encoding `bytes` may
// hold part of a file.
std::string PicturePng(const Picture& picture, std::string& bytes) {
  const int w = picture.Width, h = picture.Height;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
  auto put = [&](int x, int y, uint32_t colour) {
    // What lies outside the picture is dropped, so an overlong label is cut off instead of being
    // written past the buffer.
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3];
    p[0] = colour >> 16 & 0xFF;
    p[1] = colour >> 8 & 0xFF;
    p[2] = colour & 0xFF;
  };
  for (const Picture::Box& box : picture.Boxes)
    for (int y = box.Y; y < box.Y + box.H; ++y)
      for (int x = box.X; x < box.X + box.W; ++x) put(x, y, box.Colour);
  for (const Picture::Label& label : picture.Labels)
    for (size_t c = 0; c < label.Text.size(); ++c) {
      // Sixteen bytes a character, one a row, the leftmost pixel in the top bit. The cast keeps
      // bytes above 0x7F from becoming negative indexes.
      const unsigned char* glyph = &platform::kFont8x16[static_cast<unsigned char>(label.Text[c]) * kGlyphHeight];
      for (int row = 0; row < kGlyphHeight; ++row)
        for (int bit = 0; bit < kGlyphWidth; ++bit)
          if (glyph[row] & (0x80 >> bit)) put(label.X + static_cast<int>(c) * kGlyphWidth + bit, label.Y + row, label.Colour);
    }
  // Written fast rather than small: the page writes one a route and
  // direction after every fetch, and the flat colours pack well anyway.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // info is null when either allocation failed, so one test covers both.
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory";
  }
  bytes.clear();
  // libpng reports an error by jumping back here with a non-zero result, so this must precede the
  // writing calls. The pixel buffer is made before it: a jump must not skip a C++ destructor.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "the picture could not be encoded";
  }
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t length) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), length);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  // The Sub filter stores the difference from the pixel to the left, which turns runs of one
  // colour into zeros.
  png_set_filter(png, 0, PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, &rgb[static_cast<size_t>(y) * static_cast<size_t>(w) * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return "";
}

}  // namespace history
