/*
 * Draws into a ScreenState whose pixels hold one palette index per byte, packed at the current
 * mode's width. World coordinates pass through the window to exact pixel positions, are rounded,
 * and are then clipped in Plot or checked by the operation itself. Text goes through PutCell,
 * which keeps the character record and the glyph's pixels in step. Public operations that change
 * pixels end in Touch, so that a reader can notice the new frame by its serial. Set the mode
 * before the window, because SetMode returns to plain pixel coordinates.
 */
#include "platform/screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/font.h"

namespace platform {

namespace {

uint32_t ModeBit(VideoMode mode) {
  switch (mode) {
    case VideoMode::kText80: return 1;
    case VideoMode::kCga320: return 2;
    case VideoMode::kEga640x350: return 4;
    case VideoMode::kVga640x480: return 8;
  }
  // No bit for a value outside the enum, so SetMode refuses it whatever the mask.
  return 0;
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int Round(double value) { return static_cast<int>(std::nearbyint(value)); }

constexpr uint32_t kVgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// The four-colour mode's palette: black, light cyan, light magenta, white.
constexpr uint32_t kCgaPalette[4] = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};

}  // namespace

// Rows times cell height must equal the frame height, and columns times 8 the width (25 * 14 = 350
// for EGA), because DrawGlyph does not clip.
ModeGeometry GeometryOf(VideoMode mode) {
  switch (mode) {
    case VideoMode::kText80: return {640, 400, 80, 25, 16, 16};
    case VideoMode::kCga320: return {320, 200, 40, 25, 8, 4};
    case VideoMode::kEga640x350: return {640, 350, 80, 25, 14, 16};
    case VideoMode::kVga640x480: return {640, 480, 80, 30, 16, 16};
  }
  return {};
}

uint32_t PaletteRgb(VideoMode mode, int index) {
  if (mode == VideoMode::kCga320) return kCgaPalette[index & 3];
  return kVgaPalette[index & 15];
}

// Width 10 takes 2 bytes per plane, so 8 bytes per row. The leftmost pixel is the top bit: index 5
// at x = 9 sets 0x40 in the second byte of planes 0 and 2.
std::vector<uint8_t> EncodePlanarImage(const Image& image) {
  int plane_bytes = (image.width + 7) / 8;
  std::vector<uint8_t> bytes(4 + static_cast<size_t>(image.height) * 4 * plane_bytes, 0);
  bytes[0] = image.width & 0xFF;
  bytes[1] = (image.width >> 8) & 0xFF;
  bytes[2] = image.height & 0xFF;
  bytes[3] = (image.height >> 8) & 0xFF;
  for (int row = 0; row < image.height; ++row) {
    for (int plane = 0; plane < 4; ++plane) {
      uint8_t* out = &bytes[4 + (static_cast<size_t>(row) * 4 + plane) * plane_bytes];
      for (int x = 0; x < image.width; ++x) {
        if ((image.pixels[static_cast<size_t>(row) * image.width + x] >> plane) & 1)
          out[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return bytes;
}

bool DecodePlanarImage(const uint8_t* bytes, size_t size, Image& image) {
  if (size < 4) return false;
  int width = bytes[0] | (bytes[1] << 8);
  int height = bytes[2] | (bytes[3] << 8);
  int plane_bytes = (width + 7) / 8;
  size_t needed = 4 + static_cast<size_t>(height) * 4 * plane_bytes;
  // A 10 x 3 image needs 4 + 3 * 4 * 2 = 28 bytes; surplus bytes are ignored. The image is
  // untouched when this refuses.
  if (width == 0 || height == 0 || needed > size) return false;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * height, 0);
  for (int row = 0; row < height; ++row) {
    for (int plane = 0; plane < 4; ++plane) {
      const uint8_t* in = &bytes[4 + (static_cast<size_t>(row) * 4 + plane) * plane_bytes];
      uint8_t* out = &image.pixels[static_cast<size_t>(row) * width];
      for (int x = 0; x < width; ++x) {
        if (in[x / 8] & (0x80 >> (x % 8))) out[x] |= static_cast<uint8_t>(1 << plane);
      }
    }
  }
  return true;
}

// A given state keeps its mode and contents, and must outlive the screen, which holds only a
// pointer to it.
Screen::Screen(ScreenState* state) : state_(state) {
  if (state_ == nullptr) {
    own_ = std::make_unique<ScreenState>();
    state_ = own_.get();
  }
  geometry_ = GeometryOf(state_->mode);
  geometry_mode_ = state_->mode;
}

bool Screen::SetMode(VideoMode mode) {
  if ((state_->accepted_modes & ModeBit(mode)) == 0) return false;
  // The mode and the default colours are stored before Clear, which picks the attribute and the
  // background fill from them.
  state_->mode = mode;
  physical_ = true;
  state_->foreground = 7;
  state_->background = 0;
  Clear();
  return true;
}

void Screen::Clear() {
  std::memset(state_->pixels, 0, sizeof state_->pixels);
  std::memset(state_->characters, ' ', sizeof state_->characters);
  // Background in the high four bits, foreground in the low: 1 and 7 give 0x17.
  uint8_t attribute = IsText() ? static_cast<uint8_t>(state_->background << 4 | state_->foreground)
                               : 0x0F;
  std::memset(state_->attributes, attribute, sizeof state_->attributes);
  if (IsText() && state_->background != 0) {
    std::memset(state_->pixels, state_->background, static_cast<size_t>(width()) * height());
  }
  state_->cursor_row = 1;
  state_->cursor_column = 1;
  Touch();
}

bool Screen::SetWindow(double x1, double y1, double x2, double y2) {
  if (x1 == x2 || y1 == y2) return false;
  // Sorting fixes the orientation: x grows to the right and y upward, whichever corners were
  // given.
  window_x1_ = std::min(x1, x2);
  window_x2_ = std::max(x1, x2);
  window_y1_ = std::min(y1, y2);
  window_y2_ = std::max(y1, y2);
  physical_ = false;
  return true;
}

void Screen::SetPixelWindow() { SetWindow(0, 0, width(), height()); }

// The window's edges land on the centres of the first and last columns: with a window from 0 to
// 100 on 640 columns, 50 maps to 319.5.
double Screen::PixelColumnExact(double x) const {
  if (physical_) return x;
  return (x - window_x1_) * (width() - 1) / (window_x2_ - window_x1_);
}

double Screen::PixelRowExact(double y) const {
  if (physical_) return y;
  // Measured down from the window's top, since row 0 is the top of the frame.
  return (window_y2_ - y) * (height() - 1) / (window_y2_ - window_y1_);
}

int Screen::PixelColumn(double x) const { return Round(PixelColumnExact(x)); }
int Screen::PixelRow(double y) const { return Round(PixelRowExact(y)); }

int Screen::Colour(int colour) const { return geometry().colours == 4 ? colour & 3 : colour & 15; }

// Stores the colour as it comes, so callers reduce it with Colour first; they also call Touch.
void Screen::Plot(int column, int row, int colour) {
  if (column < 0 || row < 0 || column >= width() || row >= height()) return;
  state_->pixels[static_cast<size_t>(row) * width() + column] = static_cast<uint8_t>(colour);
}

int Screen::PixelAt(int column, int row) const {
  // -1 tells a point off the frame from a pixel of index 0.
  if (column < 0 || row < 0 || column >= width() || row >= height()) return -1;
  return state_->pixels[static_cast<size_t>(row) * width() + column];
}

void Screen::SetPixel(int column, int row, int colour) {
  Plot(column, row, Colour(colour));
  Touch();
}

// Bresenham's line, both ends included. From (0,0) to (4,2) it passes (1,1), (2,1) and (3,2);
// drawn the other way it passes (3,1), (2,1) and (1,0), so the direction can matter.
void Screen::PixelLine(int x0, int y0, int x1, int y1, int colour) {
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    Plot(x0, y0, colour);
    if (x0 == x1 && y0 == y1) break;
    // Both tests use this one value, so that a single step can move diagonally.
    int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

void Screen::Line(double x1, double y1, double x2, double y2, int colour) {
  double px0 = PixelColumnExact(x1), py0 = PixelRowExact(y1);
  double px1 = PixelColumnExact(x2), py1 = PixelRowExact(y2);
  // Clip in pixel space first, so a line towards a far point costs only its visible part.
  double t0 = 0, t1 = 1, dx = px1 - px0, dy = py1 - py0;
  // The limits reach half a pixel past the outer pixel centres, as far as rounding can still bring
  // a point onto the frame.
  const double low_x = -0.5, high_x = width() - 0.5, low_y = -0.5, high_y = height() - 0.5;
  // Liang-Barsky clipping: t0 and t1 bound the visible part of the line. Negative p means entering
  // across an edge and raises t0, positive p means leaving and lowers t1. With p zero the line
  // runs parallel to the edge and stays only if it is inside.
  auto clip = [&](double p, double q) {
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
  if (!clip(-dx, px0 - low_x) || !clip(dx, high_x - px0) || !clip(-dy, py0 - low_y) ||
      !clip(dy, high_y - py0))
    return;
  double cx0 = px0 + t0 * dx, cy0 = py0 + t0 * dy, cx1 = px0 + t1 * dx, cy1 = py0 + t1 * dy;
  PixelLine(Round(cx0), Round(cy0), Round(cx1), Round(cy1), Colour(colour));
  Touch();
}

void Screen::Rectangle(double x1, double y1, double x2, double y2, int colour) {
  Line(x1, y1, x2, y1, colour);
  Line(x2, y1, x2, y2, colour);
  Line(x2, y2, x1, y2, colour);
  Line(x1, y2, x1, y1, colour);
}

void Screen::Circle(double x, double y, double radius, int colour) {
  int c = Colour(colour);
  double centre_x = PixelColumnExact(x), centre_y = PixelRowExact(y);
  // Keeps the centre within the range of int before it is rounded.
  if (std::abs(centre_x) > 1e9 || std::abs(centre_y) > 1e9) return;
  int cx = Round(centre_x), cy = Round(centre_y);
  double scale = physical_ ? 1.0 : width() / (window_x2_ - window_x1_);
  double rx = std::abs(radius * scale);
  // A pixel of a 4:3 display is 4/W wide and 3/H high.
  double ry = rx * (4.0 * height()) / (3.0 * width());
  // Too small for an outline, the circle becomes its centre pixel.
  if (rx < 0.5 && ry < 0.5) {
    Plot(cx, cy, c);
    Touch();
    return;
  }
  auto plot4 = [&](int dx, int dy) {
    Plot(cx + dx, cy + dy, c);
    Plot(cx - dx, cy + dy, c);
    Plot(cx + dx, cy - dy, c);
    Plot(cx - dx, cy - dy, c);
  };
  // Sampling along both axes keeps the outline closed for the fill.
  int max_dx = static_cast<int>(std::floor(rx + 0.5));
  // The second limit ends the loop once both mirrored sides are off the frame, however large the
  // radius.
  for (int dx = 0; dx <= max_dx && dx <= width() + std::abs(cx); ++dx) {
    // The last step can pass the radius (rx = 2.6 steps to 3); the cap keeps the square root's
    // argument from going negative.
    double f = std::min(1.0, dx / rx);
    plot4(dx, Round(ry * std::sqrt(1 - f * f)));
  }
  int max_dy = static_cast<int>(std::floor(ry + 0.5));
  for (int dy = 0; dy <= max_dy && dy <= height() + std::abs(cy); ++dy) {
    double f = ry > 0 ? std::min(1.0, dy / ry) : 1.0;
    plot4(Round(rx * std::sqrt(1 - f * f)), dy);
  }
  Touch();
}

void Screen::Fill(double x, double y, int colour, int border) {
  int c = Colour(colour), b = Colour(border);
  double fx = PixelColumnExact(x), fy = PixelRowExact(y);
  // Written as a negated test so that a NaN coordinate is refused too.
  if (!(fx > -0.5 && fx < width() - 0.5 && fy > -0.5 && fy < height() - 0.5)) return;
  int start_x = Round(fx), start_y = Round(fy);
  const int w = width(), h = height();
  uint8_t* pixels = state_->pixels;
  if (pixels[start_y * w + start_x] == b) return;
  if (fill_seen_.size() != static_cast<size_t>(kMaxFrameWidth * kMaxFrameHeight))
    fill_seen_.assign(kMaxFrameWidth * kMaxFrameHeight, 0);
  // A new generation number makes old marks stale without clearing the array. Only when the
  // counter wraps to 0 must the marks be wiped, or old ones could match again.
  if (++fill_generation_ == 0) {
    std::fill(fill_seen_.begin(), fill_seen_.end(), 0);
    fill_generation_ = 1;
  }
  const uint32_t gen = fill_generation_;
  // The mark is needed besides the border test: a pixel just filled with a colour other than the
  // border would still look open, and the fill would not end.
  auto open = [&](int px, int py) {
    size_t i = static_cast<size_t>(py) * w + px;
    return pixels[i] != b && fill_seen_[i] != gen;
  };
  fill_stack_.clear();
  fill_stack_.push_back(static_cast<uint32_t>(start_y) * w + start_x);
  while (!fill_stack_.empty()) {
    uint32_t seed = fill_stack_.back();
    fill_stack_.pop_back();
    int py = static_cast<int>(seed / w), px = static_cast<int>(seed % w);
    // A span filled since this seed was pushed may already have covered it.
    if (!open(px, py)) continue;
    int left = px, right = px;
    while (left > 0 && open(left - 1, py)) --left;
    while (right < w - 1 && open(right + 1, py)) ++right;
    size_t row = static_cast<size_t>(py) * w;
    for (int i = left; i <= right; ++i) {
      pixels[row + i] = static_cast<uint8_t>(c);
      fill_seen_[row + i] = gen;
    }
    // One seed per open run in the rows above and below: columns 3 to 5 and 8 to 9 open give seeds
    // at 3 and 8. The run is widened when its seed is taken.
    for (int ny : {py - 1, py + 1}) {
      if (ny < 0 || ny >= h) continue;
      bool in_run = false;
      for (int i = left; i <= right; ++i) {
        bool o = open(i, ny);
        if (o && !in_run) fill_stack_.push_back(static_cast<uint32_t>(ny) * w + i);
        in_run = o;
      }
    }
  }
  Touch();
}

// Corners may come in any order and both are included, so equal corners give a 1 x 1 image. Rows
// are stored from the bottom up, as PutXor reads them.
Image Screen::Save(double x1, double y1, double x2, double y2) const {
  int c1 = PixelColumn(x1), c2 = PixelColumn(x2), r1 = PixelRow(y1), r2 = PixelRow(y2);
  int left = std::min(c1, c2), right = std::max(c1, c2);
  int top = std::min(r1, r2), bottom = std::max(r1, r2);
  Image image;
  image.width = right - left + 1;
  image.height = bottom - top + 1;
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
  for (int i = 0; i < image.height; ++i) {
    for (int x = 0; x < image.width; ++x) {
      int value = PixelAt(left + x, bottom - i);
      // Pixels off the screen are saved as index 0.
      image.pixels[static_cast<size_t>(i) * image.width + x] = static_cast<uint8_t>(std::max(value, 0));
    }
  }
  return image;
}

bool Screen::PutXor(double x, double y, const Image& image) {
  int left = PixelColumn(x), bottom = PixelRow(y);
  // The whole rectangle is checked first, because the loop below writes without clipping.
  if (left < 0 || left + image.width > width() || bottom >= height() ||
      bottom - image.height + 1 < 0 || image.width <= 0 || image.height <= 0)
    return false;
  for (int i = 0; i < image.height; ++i) {
    uint8_t* out = &state_->pixels[static_cast<size_t>(bottom - i) * width() + left];
    const uint8_t* in = &image.pixels[static_cast<size_t>(i) * image.width];
    // Putting the same image at the same place twice restores the pixels: 5 ^ 3 = 6, then 6 ^ 3 =
    // 5.
    for (int j = 0; j < image.width; ++j) out[j] = static_cast<uint8_t>(Colour(out[j] ^ in[j]));
  }
  Touch();
  return true;
}

void Screen::Locate(int row, int column) {
  // Stored unchecked; PutCell drops characters that fall outside the grid.
  state_->cursor_row = row;
  state_->cursor_column = column;
}

// Nothing is repainted: the colours apply from the next Write or Clear in text mode.
void Screen::SetTextColours(int foreground, int background) {
  state_->foreground = foreground & 15;
  state_->background = background & 15;
}

// Needs a cell inside the grid and colours already reduced, both of which PutCell ensures.
void Screen::DrawGlyph(int row, int column, uint8_t character, int foreground, int background) {
  const int cell = geometry().cell_height;
  const unsigned char* glyph = cell == 16   ? &kFont8x16[character * 16]
                               : cell == 14 ? &kFont8x14[character * 14]
                                            : &kFont8x8[character * 8];
  int x0 = 8 * (column - 1), y0 = cell * (row - 1);
  for (int dy = 0; dy < cell; ++dy) {
    uint8_t* out = &state_->pixels[static_cast<size_t>(y0 + dy) * width() + x0];
    for (int dx = 0; dx < 8; ++dx)
      out[dx] = static_cast<uint8_t>((glyph[dy] & (0x80 >> dx)) ? foreground : background);
  }
}

void Screen::PutCell(int row, int column, uint8_t character, int foreground, int background) {
  if (row < 1 || column < 1 || row > geometry().rows || column > geometry().columns) return;
  // The record has 80 columns per row in every mode, so row 2 starts at index 80 even on the
  // 40-column grid.
  size_t cell = static_cast<size_t>(row - 1) * kMaxTextColumns + (column - 1);
  state_->characters[cell] = character;
  // The attribute keeps four bits per colour although the drawn colour may be reduced: in CGA, 7
  // is recorded but 3 is drawn.
  state_->attributes[cell] = static_cast<uint8_t>((background & 15) << 4 | (foreground & 15));
  DrawGlyph(row, column, character, Colour(foreground), Colour(background));
  Touch();
}

void Screen::Write(std::string_view text) {
  // Graphics modes ignore the text colours and write in the highest index, 3 or 15, on 0.
  int foreground = IsText() ? state_->foreground : geometry().colours - 1;
  int background = IsText() ? state_->background : 0;
  int row = state_->cursor_row, column = state_->cursor_column;
  // No wrapping and no control characters: a newline byte is drawn as a glyph. The column counts
  // on past the edge, so a following Write on that row is dropped as well.
  for (char c : text) {
    PutCell(row, column, static_cast<uint8_t>(c), foreground, background);
    ++column;
  }
  state_->cursor_column = column;
}

void Screen::WriteLine(std::string_view text) {
  Write(text);
  // The screen does not scroll; below the last row text is dropped until the cursor is moved back.
  state_->cursor_row += 1;
  state_->cursor_column = 1;
}

uint8_t Screen::CharacterAt(int row, int column) const {
  // Checked against the record, not the mode's grid, so a cell beyond a smaller grid is still
  // readable; 0 means outside the record.
  if (row < 1 || column < 1 || row > kMaxTextRows || column > kMaxTextColumns) return 0;
  return state_->characters[static_cast<size_t>(row - 1) * kMaxTextColumns + (column - 1)];
}

uint8_t Screen::AttributeAt(int row, int column) const {
  if (row < 1 || column < 1 || row > kMaxTextRows || column > kMaxTextColumns) return 0;
  return state_->attributes[static_cast<size_t>(row - 1) * kMaxTextColumns + (column - 1)];
}

}  // namespace platform
