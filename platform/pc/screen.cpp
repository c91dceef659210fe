#include "platform/pc/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/pc/clip.h"
#include "platform/pc/font.h"

namespace platform {

namespace {

uint32_t ModeBit(VideoMode mode) {
  switch (mode) {
    case VideoMode::kText80: return 1;
    case VideoMode::kCga320: return 2;
    case VideoMode::kEga640x350: return 4;
    case VideoMode::kVga640x480: return 8;
  }
  return 0;
}

// To the nearest whole number, halves to even, as nearbyint does in the
// default rounding mode: below 2^51, adding and taking away 1.5 * 2^52 leaves
// the rounded value, without a library call on the drawing paths.
int Round(double value) {
  constexpr double kShift = 6755399441055744.0;
  if constexpr (FLT_EVAL_METHOD == 0) {
    if (std::abs(value) < 2251799813685248.0) return static_cast<int>((value + kShift) - kShift);
  }
  return static_cast<int>(std::nearbyint(value));
}

constexpr uint64_t kEveryByte = 0x0101010101010101;

// A byte spread over eight pixel bytes, bit 7 (the leftmost pixel) to the
// first: bit 8 * p of the entry is pixel p in memory order.
constexpr std::array<uint64_t, 256> MakeSpreadTable() {
  std::array<uint64_t, 256> table{};
  for (int value = 0; value < 256; ++value)
    for (int pixel = 0; pixel < 8; ++pixel)
      if (value & (0x80 >> pixel)) table[value] |= uint64_t{1} << (8 * pixel);
  return table;
}
constexpr std::array<uint64_t, 256> kSpread = MakeSpreadTable();

// The same with each pixel byte all ones: the pixels a glyph row lights.
constexpr std::array<uint64_t, 256> MakeLitTable() {
  std::array<uint64_t, 256> table{};
  for (int value = 0; value < 256; ++value) table[value] = kSpread[value] * 0xFF;
  return table;
}
constexpr std::array<uint64_t, 256> kLit = MakeLitTable();

// Eight pixel bytes, pixel p from bits 8 * p to 8 * p + 7.
void StoreEight(uint8_t* out, uint64_t eight) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &eight, 8);
  } else {
    for (int p = 0; p < 8; ++p) out[p] = static_cast<uint8_t>(eight >> (8 * p));
  }
}

// Index in memory order of the first non-zero byte of a word loaded from memory.
int FirstSetByte(uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(word) / 8;
  return std::countl_zero(word) / 8;
}

// Scans of one pixel row for the fill. Spans of a small disc are a few
// pixels; the ocean's run across the screen, where the library's scans win.
constexpr int kShortScan = 8;

// First index in [from, to) whose pixel is `value`, else `to`.
int FirstOf(const uint8_t* row, int from, int to, uint8_t value) {
  const int end = std::min(to, from + kShortScan);
  for (int i = from; i < end; ++i)
    if (row[i] == value) return i;
  if (end >= to) return to;
  const void* found = std::memchr(row + end, value, static_cast<size_t>(to - end));
  return found ? static_cast<int>(static_cast<const uint8_t*>(found) - row) : to;
}

// One past the last index below `before` whose pixel is `value`, else 0.
int AfterLastOf(const uint8_t* row, int before, uint8_t value) {
  const int end = std::max(0, before - kShortScan);
  for (int i = before - 1; i >= end; --i)
    if (row[i] == value) return i + 1;
  if (end <= 0) return 0;
  const void* found = memrchr(row, value, static_cast<size_t>(end));
  return found ? static_cast<int>(static_cast<const uint8_t*>(found) - row) + 1 : 0;
}

// First index in [from, to) whose pixel is not `value`, else `to`.
int FirstNotOf(const uint8_t* row, int from, int to, uint8_t value) {
  const uint64_t pattern = kEveryByte * value;
  int i = from;
  for (; i + 8 <= to; i += 8) {
    uint64_t word;
    std::memcpy(&word, row + i, 8);
    if (word != pattern) return i + FirstSetByte(word ^ pattern);
  }
  for (; i < to; ++i)
    if (row[i] != value) return i;
  return to;
}

// Spans of a disc are tens of pixels at most, too short for a library call.
constexpr int kLongSpan = 64;

void Paint(uint8_t* at, int count, uint8_t colour) {
  if (count > kLongSpan) {
    std::memset(at, colour, static_cast<size_t>(count));
    return;
  }
  const uint64_t pattern = kEveryByte * colour;
  int i = 0;
  for (; i + 8 <= count; i += 8) std::memcpy(at + i, &pattern, 8);
  for (; i < count; ++i) at[i] = colour;
}

// Whether any of `count` pixels is `value`, a word at a time.
bool HasPixel(const uint8_t* at, int count, uint8_t value) {
  const uint64_t pattern = kEveryByte * value;
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word;
    std::memcpy(&word, at + i, 8);
    word ^= pattern;
    // Non-zero exactly when some byte of the word is zero.
    if ((word - kEveryByte) & ~word & (kEveryByte << 7)) return true;
  }
  for (; i < count; ++i)
    if (at[i] == value) return true;
  return false;
}

// out = (out ^ in) masked to the mode's colours, a word at a time.
void XorRow(uint8_t* out, const uint8_t* in, size_t count, uint8_t mask) {
  const uint64_t mask8 = kEveryByte * mask;
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    uint64_t a[4], b[4];
    std::memcpy(a, out + i, 32);
    std::memcpy(b, in + i, 32);
    for (int k = 0; k < 4; ++k) a[k] = (a[k] ^ b[k]) & mask8;
    std::memcpy(out + i, a, 32);
  }
  for (; i + 8 <= count; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, out + i, 8);
    std::memcpy(&b, in + i, 8);
    a = (a ^ b) & mask8;
    std::memcpy(out + i, &a, 8);
  }
  for (; i < count; ++i) out[i] = static_cast<uint8_t>((out[i] ^ in[i]) & mask);
}

constexpr uint32_t kVgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// The four-colour mode's palette: black, light cyan, light magenta, white.
constexpr uint32_t kCgaPalette[4] = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};

}  // namespace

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
  const int width = bytes[0] | (bytes[1] << 8);
  const int height = bytes[2] | (bytes[3] << 8);
  const size_t plane_bytes = (static_cast<size_t>(width) + 7) / 8;
  const size_t needed = 4 + static_cast<size_t>(height) * 4 * plane_bytes;
  if (width == 0 || height == 0 || needed > size) return false;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height);
  // Eight pixels at a time: one byte of each plane gives bit `plane` of eight pixels.
  const size_t whole = static_cast<size_t>(width) / 8;
  for (int row = 0; row < height; ++row) {
    const uint8_t* plane = bytes + 4 + plane_bytes * 4 * row;
    uint8_t* out = &image.pixels[static_cast<size_t>(row) * width];
    auto eight = [&](size_t i) {
      return kSpread[plane[i]] | kSpread[plane[i + plane_bytes]] << 1 |
             kSpread[plane[i + 2 * plane_bytes]] << 2 | kSpread[plane[i + 3 * plane_bytes]] << 3;
    };
    for (size_t i = 0; i < whole; ++i) StoreEight(out + 8 * i, eight(i));
    // The last byte of a row may hold fewer than eight pixels.
    if (whole < plane_bytes) {
      const uint64_t last = eight(whole);
      for (size_t p = 0; 8 * whole + p < static_cast<size_t>(width); ++p)
        out[8 * whole + p] = static_cast<uint8_t>(last >> (8 * p));
    }
  }
  return true;
}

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

bool Screen::ChangeWindow(double x1, double y1, double x2, double y2) {
  if (x1 == x2 || y1 == y2) return false;
  const double left = std::min(x1, x2), right = std::max(x1, x2);
  const double bottom = std::min(y1, y2), top = std::max(y1, y2);
  auto same = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
  if (!same(left, window_x1_) || !same(right, window_x2_) || !same(bottom, window_y1_) ||
      !same(top, window_y2_)) {
    window_x1_ = left;
    window_x2_ = right;
    window_y1_ = bottom;
    window_y2_ = top;
    memo_width_ = 0;
    memo_height_ = 0;
    circle_scale_width_ = 0;
  }
  physical_ = false;
  return true;
}

void Screen::SetPixelWindow() { SetWindow(0, 0, width(), height()); }

double Screen::PixelColumnExact(double x) const {
  if (physical_) return x;
  const int w = width();
  if (memo_width_ != w || memo_x_bits_ != std::bit_cast<uint64_t>(x)) {
    memo_column_ = MapColumn(x, w);
    memo_x_bits_ = std::bit_cast<uint64_t>(x);
    memo_width_ = w;
  }
  return memo_column_;
}

double Screen::PixelRowExact(double y) const {
  if (physical_) return y;
  const int h = height();
  if (memo_height_ != h || memo_y_bits_ != std::bit_cast<uint64_t>(y)) {
    memo_row_ = MapRow(y, h);
    memo_y_bits_ = std::bit_cast<uint64_t>(y);
    memo_height_ = h;
  }
  return memo_row_;
}

int Screen::PixelColumn(double x) const { return Round(PixelColumnExact(x)); }
int Screen::PixelRow(double y) const { return Round(PixelRowExact(y)); }

int Screen::Colour(int colour) const { return geometry().colours == 4 ? colour & 3 : colour & 15; }

void Screen::Plot(int column, int row, int colour) {
  if (column < 0 || row < 0 || column >= width() || row >= height()) return;
  state_->pixels[static_cast<size_t>(row) * width() + column] = static_cast<uint8_t>(colour);
}

int Screen::PixelAt(int column, int row) const {
  if (column < 0 || row < 0 || column >= width() || row >= height()) return -1;
  return state_->pixels[static_cast<size_t>(row) * width() + column];
}

void Screen::SetPixel(int column, int row, int colour) {
  Plot(column, row, Colour(colour));
  Touch();
}

void Screen::PixelLine(int x0, int y0, int x1, int y1, int colour) {
  const int w = width(), h = height();
  uint8_t* pixels = state_->pixels;
  const uint8_t c = static_cast<uint8_t>(colour);
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  // Every pixel lies between the ends, so ends on the screen need no test per pixel.
  const bool inside = x0 >= 0 && y0 >= 0 && x0 < w && y0 < h && x1 >= 0 && y1 >= 0 && x1 < w && y1 < h;
  for (;;) {
    if (inside || (x0 >= 0 && y0 >= 0 && x0 < w && y0 < h)) pixels[static_cast<size_t>(y0) * w + x0] = c;
    if (x0 == x1 && y0 == y1) break;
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
  // A point beyond single precision maps to no pixel at all.
  if (!std::isfinite(px0) || !std::isfinite(py0) || !std::isfinite(px1) || !std::isfinite(py1)) return;
  // Clip in pixel space first, so a line towards a far point costs only its visible part.
  double t0 = 0, t1 = 1, dx = px1 - px0, dy = py1 - py0;
  const double low_x = -0.5, high_x = width() - 0.5, low_y = -0.5, high_y = height() - 0.5;
  // With both ends on the screen the clip keeps t0 = 0 and t1 = 1 exactly
  // (the ratios are <= 0 or >= 1), so its divisions are left out.
  const bool inside = px0 >= low_x && px0 <= high_x && px1 >= low_x && px1 <= high_x && py0 >= low_y &&
                      py0 <= high_y && py1 >= low_y && py1 <= high_y;
  if (!inside && !ClipToBox(px0, py0, dx, dy, low_x, high_x, low_y, high_y, t0, t1)) return;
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

const Screen::DiscShape* Screen::FindShape(double rx, int w, int h) const {
  const DiscShape* last = last_shape_;
  if (last != nullptr && last->rx == rx && last->frame_width == w && last->frame_height == h) return last;
  for (const DiscShape& shape : discs_)
    if (shape.rx == rx && shape.frame_width == w && shape.frame_height == h) return &shape;
  return nullptr;
}

const Screen::DiscShape* Screen::MakeShape(double rx, double ry) {
  const int w = width();
  const int max_dx = static_cast<int>(std::floor(rx + 0.5));
  const int max_dy = static_cast<int>(std::floor(ry + 0.5));
  DiscShape& shape = discs_[next_disc_];
  next_disc_ = (next_disc_ + 1) % kDiscShapes;
  shape.rx = rx;
  shape.ry = ry;
  shape.frame_width = w;
  shape.frame_height = height();
  shape.dx.clear();
  shape.dy.clear();
  shape.linear.clear();
  shape.inside.clear();
  shape.inside_linear.clear();
  // The outline on a grid one pixel larger than it all round.
  const int grid_w = 2 * max_dx + 3, grid_h = 2 * max_dy + 3;
  const int mid_x = max_dx + 1, mid_y = max_dy + 1;
  std::vector<uint8_t> grid(static_cast<size_t>(grid_w) * grid_h, 0);
  auto plot4 = [&](int dx, int dy) {
    for (int ox : {dx, -dx})
      for (int oy : {dy, -dy}) {
        uint8_t& cell = grid[static_cast<size_t>(mid_y + oy) * grid_w + mid_x + ox];
        if (cell) continue;
        cell = 1;
        shape.dx.push_back(static_cast<int16_t>(ox));
        shape.dy.push_back(static_cast<int16_t>(oy));
        shape.linear.push_back(oy * w + ox);
      }
  };
  // Sampling along both axes keeps the outline closed for the fill.
  for (int dx = 0; dx <= max_dx; ++dx) {
    double f = std::min(1.0, dx / rx);
    plot4(dx, Round(ry * std::sqrt(1 - f * f)));
  }
  for (int dy = 0; dy <= max_dy; ++dy) {
    double f = ry > 0 ? std::min(1.0, dy / ry) : 1.0;
    plot4(Round(rx * std::sqrt(1 - f * f)), dy);
  }
  shape.reach_x = 0;
  shape.reach_y = 0;
  for (size_t i = 0; i < shape.dx.size(); ++i) {
    shape.reach_x = std::max(shape.reach_x, std::abs(static_cast<int>(shape.dx[i])));
    shape.reach_y = std::max(shape.reach_y, std::abs(static_cast<int>(shape.dy[i])));
  }
  // What a fill from the centre reaches inside the outline (4-connected, as
  // Fill is); nothing when the centre is on the outline or the fill gets out.
  shape.centre_on_outline = grid[static_cast<size_t>(mid_y) * grid_w + mid_x] != 0;
  if (!shape.centre_on_outline) {
    std::vector<int> stack = {mid_y * grid_w + mid_x};
    grid[stack.back()] = 2;
    bool closed = true;
    while (!stack.empty() && closed) {
      int at = stack.back();
      stack.pop_back();
      int gx = at % grid_w, gy = at / grid_w;
      if (gx == 0 || gy == 0 || gx == grid_w - 1 || gy == grid_h - 1) {
        closed = false;
        break;
      }
      for (int next : {at - 1, at + 1, at - grid_w, at + grid_w})
        if (grid[next] == 0) {
          grid[next] = 2;
          stack.push_back(next);
        }
    }
    for (int gy = 1; closed && gy < grid_h - 1; ++gy)
      for (int gx = 1; gx < grid_w - 1; ++gx) {
        if (grid[static_cast<size_t>(gy) * grid_w + gx] != 2) continue;
        int end = gx;
        while (grid[static_cast<size_t>(gy) * grid_w + end + 1] == 2) ++end;
        shape.inside.push_back({static_cast<int16_t>(gy - mid_y), static_cast<int16_t>(gx - mid_x),
                                static_cast<int16_t>(end - mid_x)});
        gx = end;
      }
  }
  // One by one is quicker than span by span when the spans are a few pixels.
  constexpr size_t kFewPixels = 64;
  size_t inside_pixels = 0;
  for (const DiscShape::Span& span : shape.inside) inside_pixels += span.to_dx - span.from_dx + 1;
  if (inside_pixels <= kFewPixels)
    for (const DiscShape::Span& span : shape.inside)
      for (int dx = span.from_dx; dx <= span.to_dx; ++dx) shape.inside_linear.push_back(span.dy * w + dx);
  return &shape;
}

Screen::CircleSize Screen::SizeOf(double radius) {
  const int w = width(), h = height();
  if (!physical_ && circle_scale_width_ != w) {
    circle_scale_ = w / (window_x2_ - window_x1_);
    circle_scale_width_ = w;
  }
  CircleSize size;
  size.rx = std::abs(radius * (physical_ ? 1.0 : circle_scale_));
  // The vertical radius follows from rx and the mode, so a kept shape has it.
  size.shape = FindShape(size.rx, w, h);
  if (size.shape != nullptr) {
    size.ry = size.shape->ry;
    return size;
  }
  // A pixel of a 4:3 display is 4/W wide and 3/H high.
  size.ry = size.rx * (4.0 * h) / (3.0 * w);
  if (size.rx < 0.5 && size.ry < 0.5) return size;
  if (size.rx <= kMaxDiscReach && size.ry <= kMaxDiscReach) size.shape = MakeShape(size.rx, size.ry);
  return size;
}

void Screen::Circle(double x, double y, double radius, int colour) {
  const ModeGeometry& g = geometry();
  const int w = g.width, h = g.height;
  const int c = colour & (g.colours - 1);
  uint8_t* pixels = state_->pixels;
  last_disc_ = nullptr;
  double centre_x = PixelColumnExact(x), centre_y = PixelRowExact(y);
  if (!(std::abs(centre_x) <= 1e9 && std::abs(centre_y) <= 1e9)) return;  // NaN too
  const int cx = Round(centre_x), cy = Round(centre_y);
  const CircleSize size = SizeOf(radius);
  const double rx = size.rx, ry = size.ry;
  auto plot = [&](int px, int py) {
    if (px >= 0 && py >= 0 && px < w && py < h) pixels[static_cast<size_t>(py) * w + px] = static_cast<uint8_t>(c);
  };
  const DiscShape* shape = size.shape;
  if (shape == nullptr && rx < 0.5 && ry < 0.5) {
    plot(cx, cy);
    Touch();
    return;
  }
  if (shape != nullptr) {
    if (shape->FitsAt(cx, cy)) {
      // Locals, so the byte stores cannot be taken to change them.
      uint8_t* const centre = pixels + static_cast<size_t>(cy) * w + cx;
      const uint8_t ink = static_cast<uint8_t>(c);
      const int32_t* offset = shape->linear.data();
      const int32_t* const end = offset + shape->linear.size();
      for (; offset != end; ++offset) centre[*offset] = ink;
    } else {
      for (size_t i = 0; i < shape->dx.size(); ++i) plot(cx + shape->dx[i], cy + shape->dy[i]);
    }
    last_disc_ = shape;
    last_shape_ = shape;
    last_disc_x_ = cx;
    last_disc_y_ = cy;
    last_disc_colour_ = static_cast<uint8_t>(c);
    Touch();
    return;
  }
  auto plot4 = [&](int dx, int dy) {
    plot(cx + dx, cy + dy);
    plot(cx - dx, cy + dy);
    plot(cx + dx, cy - dy);
    plot(cx - dx, cy - dy);
  };
  // Sampling along both axes keeps the outline closed for the fill.
  int max_dx = static_cast<int>(std::floor(rx + 0.5));
  for (int dx = 0; dx <= max_dx && dx <= w + std::abs(cx); ++dx) {
    double f = std::min(1.0, dx / rx);
    plot4(dx, Round(ry * std::sqrt(1 - f * f)));
  }
  int max_dy = static_cast<int>(std::floor(ry + 0.5));
  for (int dy = 0; dy <= max_dy && dy <= h + std::abs(cy); ++dy) {
    double f = ry > 0 ? std::min(1.0, dy / ry) : 1.0;
    plot4(Round(rx * std::sqrt(1 - f * f)), dy);
  }
  Touch();
}

inline bool Screen::DiscShape::InsideHas(const uint8_t* centre, uint8_t colour) const {
  if (!inside_linear.empty()) {
    bool found = false;
    for (const int32_t *offset = inside_linear.data(), *end = offset + inside_linear.size(); offset != end; ++offset)
      found |= centre[*offset] == colour;
    return found;
  }
  for (const Span& span : inside)
    if (HasPixel(centre + span.dy * frame_width + span.from_dx, span.to_dx - span.from_dx + 1, colour)) return true;
  return false;
}

inline void Screen::DiscShape::PaintInside(uint8_t* centre, uint8_t colour) const {
  if (!inside_linear.empty()) {
    for (const int32_t *offset = inside_linear.data(), *end = offset + inside_linear.size(); offset != end; ++offset)
      centre[*offset] = colour;
    return;
  }
  for (const Span& span : inside)
    Paint(centre + span.dy * frame_width + span.from_dx, span.to_dx - span.from_dx + 1, colour);
}

// The fill of the disc of the circle drawn last, when that outline is whole
// on the screen in the border colour and nothing inside it is: the area is
// then exactly what the fill reached inside the outline when it was made.
bool Screen::FillDisc(int start_x, int start_y, uint8_t colour, uint8_t border) {
  const DiscShape* shape = last_disc_;
  const int w = width();
  if (shape == nullptr || shape->inside.empty() || start_x != last_disc_x_ ||
      start_y != last_disc_y_ || border != last_disc_colour_ || shape->frame_width != w ||
      !shape->FitsAt(start_x, start_y))
    return false;
  uint8_t* const centre = state_->pixels + static_cast<size_t>(start_y) * w + start_x;
  for (const int32_t *offset = shape->linear.data(), *end = offset + shape->linear.size(); offset != end;
       ++offset)
    if (centre[*offset] != border) return false;
  if (shape->InsideHas(centre, border)) return false;
  shape->PaintInside(centre, colour);
  return true;
}

// The two circles and fills of TwiceFilledCircles at once, where that is
// the same: the first fill then covers the whole inside (the outline is
// closed and nothing inside stops it), and the second covers what the
// first did, or nothing when both colours are one; a centre on the outline
// fills nothing either time. False, with nothing drawn, where something
// inside has the colour `first`.
bool Screen::StampDisc(const DiscShape& shape, uint8_t* centre, uint8_t first, uint8_t second) {
  if (shape.InsideHas(centre, first)) return false;
  for (const int32_t *offset = shape.linear.data(), *end = offset + shape.linear.size(); offset != end; ++offset)
    centre[*offset] = second;
  shape.PaintInside(centre, second);
  return true;
}

void Screen::TwiceFilledCircles(std::span<const Point> centres, double radius, int first, int second) {
  if (centres.empty()) return;
  const ModeGeometry& g = geometry();
  const int w = g.width, h = g.height;
  const uint8_t mask = static_cast<uint8_t>(g.colours - 1);
  const uint8_t first_colour = static_cast<uint8_t>(first & mask), second_colour = static_cast<uint8_t>(second & mask);
  // The four steps where a disc is not stamped find this same kept shape
  // (same radius, window and mode), so they make none that could replace it.
  const DiscShape* const shape = SizeOf(radius).shape;
  const bool stamps = shape != nullptr && (shape->centre_on_outline || !shape->inside.empty());
  // Every centre mapped before any is drawn, so that the divisions overlap.
  disc_centres_.resize(centres.size());
  int32_t* const at = disc_centres_.data();
  for (size_t i = 0; i < centres.size(); ++i) {
    const double column = physical_ ? centres[i].x : MapColumn(centres[i].x, w);
    const double row = physical_ ? centres[i].y : MapRow(centres[i].y, h);
    at[i] = -1;
    if (!stamps || !(std::abs(column) <= 1e9 && std::abs(row) <= 1e9)) continue;
    const int cx = Round(column), cy = Round(row);
    if (shape->FitsAt(cx, cy)) at[i] = cy * w + cx;
  }
  // The small disc's tables in locals, so the pixel stores cannot be taken
  // to change them.
  uint8_t* const pixels = state_->pixels;
  const int32_t* const inside = stamps ? shape->inside_linear.data() : nullptr;
  const int32_t* const inside_end = stamps ? inside + shape->inside_linear.size() : nullptr;
  const int32_t* const outline = stamps ? shape->linear.data() : nullptr;
  const int32_t* const outline_end = stamps ? outline + shape->linear.size() : nullptr;
  for (size_t i = 0; i < centres.size(); ++i) {
    if (at[i] >= 0) {
      uint8_t* const centre = pixels + at[i];
      if (inside != inside_end) {  // a small disc: StampDisc, inline
        bool found = false;
        for (const int32_t* offset = inside; offset != inside_end; ++offset) found |= centre[*offset] == first_colour;
        if (!found) {
          for (const int32_t* offset = outline; offset != outline_end; ++offset) centre[*offset] = second_colour;
          for (const int32_t* offset = inside; offset != inside_end; ++offset) centre[*offset] = second_colour;
          continue;
        }
      } else if (StampDisc(*shape, centre, first_colour, second_colour)) {
        continue;
      }
    }
    const double x = centres[i].x, y = centres[i].y;
    Circle(x, y, radius, first);
    Fill(x, y, first, first);
    Circle(x, y, radius, second);
    Fill(x, y, second, second);
  }
  last_shape_ = shape;
  last_disc_ = nullptr;
  Touch();
}

void Screen::ShapedMarks(std::span<const Point> centres, double radius, MarkShape shape, int first, int colour,
                         int ground) {
  if (shape == MarkShape::kDisc) return TwiceFilledCircles(centres, radius, first, colour);
  const ModeGeometry& g = geometry();
  const int w = g.width, h = g.height;
  const uint8_t ink = static_cast<uint8_t>(colour & (g.colours - 1));
  const CircleSize size = SizeOf(radius);
  // The disc's box, as far as the screen could show it.
  constexpr double kMaxReach = 4 * kMaxFrameWidth;
  const double reach_x = std::min(std::floor(size.rx + 0.5), kMaxReach);
  const double reach_y = std::min(std::floor(size.ry + 0.5), kMaxReach);
  const double wide_x = std::max(1.0, std::floor(size.rx / 3 + 0.5));
  const double wide_y = std::max(1.0, std::floor(size.ry / 3 + 0.5));
  // The hole of a ring, in world units along x as the radius is.
  const double hole = size.rx > wide_x ? radius * (size.rx - wide_x) / size.rx : 0;
  const double diagonal = std::hypot(reach_x, reach_y);
  uint8_t* const pixels = state_->pixels;
  for (const Point& centre : centres) {
    TwiceFilledCircles({&centre, 1}, radius, first, shape == MarkShape::kRing ? colour : ground);
    if (shape == MarkShape::kRing) {
      if (hole > 0) TwiceFilledCircles({&centre, 1}, hole, first, ground);
      continue;
    }
    const double column = PixelColumnExact(centre.x), row = PixelRowExact(centre.y);
    if (!(std::abs(column) <= 1e9 && std::abs(row) <= 1e9)) continue;
    const int cx = Round(column), cy = Round(row);
    const int top = static_cast<int>(std::max<double>(0, cy - reach_y));
    const int bottom = static_cast<int>(std::min<double>(h - 1, cy + reach_y));
    const int left = static_cast<int>(std::max<double>(0, cx - reach_x));
    const int right = static_cast<int>(std::min<double>(w - 1, cx + reach_x));
    for (int py = top; py <= bottom; ++py) {
      const double dy = py - cy;
      for (int px = left; px <= right; ++px) {
        const double dx = px - cx;
        const bool on = shape == MarkShape::kSquare
                            ? std::abs(dx) > reach_x - wide_x || std::abs(dy) > reach_y - wide_y
                            // Within half the width of a line from corner to corner.
                            : std::min(std::abs(dx * reach_y - dy * reach_x), std::abs(dx * reach_y + dy * reach_x)) <=
                                  std::min(wide_x, wide_y) / 2 * diagonal;
        if (on) pixels[static_cast<size_t>(py) * w + px] = ink;
      }
    }
  }
  last_disc_ = nullptr;
  Touch();
}

// Scan-line flood fill. Every span filled runs from border to border (or
// the screen edge), so a span is known as done by any one of its pixels: by
// its colour when that is the border, else by a seen bit. A seed remembers
// the span it came from, which needs no second look from below.
void Screen::FillSpans(int start_x, int start_y, uint8_t colour, uint8_t border) {
  const int w = width(), h = height();
  uint8_t* pixels = state_->pixels;
  const bool marks = colour != border;
  constexpr int kWords = kMaxFrameWidth / 64;
  if (marks && fill_seen_.empty()) fill_seen_.assign(static_cast<size_t>(kWords) * kMaxFrameHeight, 0);
  uint64_t* seen = fill_seen_.data();
  auto is_seen = [&](int px, int py) {
    return (seen[py * kWords + px / 64] >> (px % 64)) & 1;
  };
  int low_row = start_y, high_row = start_y;
  fill_stack_.clear();
  // No span above or below the start.
  fill_stack_.push_back({static_cast<int16_t>(start_x), static_cast<int16_t>(start_y), 1, 0, 0});
  // Seeds for the open runs of row `py` within [left, right], coming from `from_row`'s span.
  auto seeds = [&](int py, int left, int right, int parent_left, int parent_right, int from_row) {
    const uint8_t* row = pixels + static_cast<size_t>(py) * w;
    for (int i = left;;) {
      i = FirstNotOf(row, i, right + 1, border);
      if (i > right) return;
      if (!marks || !is_seen(i, py))
        fill_stack_.push_back({static_cast<int16_t>(i), static_cast<int16_t>(py), static_cast<int16_t>(parent_left),
                               static_cast<int16_t>(parent_right), static_cast<int16_t>(from_row)});
      i = FirstOf(row, i + 1, right + 1, border);
    }
  };
  while (!fill_stack_.empty()) {
    const FillSeed seed = fill_stack_.back();
    fill_stack_.pop_back();
    const int py = seed.y, px = seed.x;
    uint8_t* row = pixels + static_cast<size_t>(py) * w;
    if (row[px] == border || (marks && is_seen(px, py))) continue;
    const int left = AfterLastOf(row, px, border);
    const int right = FirstOf(row, px + 1, w, border) - 1;
    Paint(row + left, right - left + 1, colour);
    if (marks) {
      uint64_t* words = seen + py * kWords;
      for (int word = left / 64; word <= right / 64; ++word) {
        int from = std::max(left, word * 64) - word * 64, to = std::min(right, word * 64 + 63) - word * 64;
        uint64_t bits = to - from == 63 ? ~uint64_t{0} : ((uint64_t{1} << (to - from + 1)) - 1) << from;
        words[word] |= bits;
      }
      low_row = std::min(low_row, py);
      high_row = std::max(high_row, py);
    }
    for (int ny : {py - 1, py + 1}) {
      if (ny < 0 || ny >= h) continue;
      if (seed.parent_left <= seed.parent_right && ny == seed.parent_row) {
        // The span this one was seeded from lies there and is done.
        if (left < seed.parent_left) seeds(ny, left, seed.parent_left - 1, left, right, py);
        if (right > seed.parent_right) seeds(ny, seed.parent_right + 1, right, left, right, py);
      } else {
        seeds(ny, left, right, left, right, py);
      }
    }
  }
  if (marks)
    std::memset(seen + low_row * kWords, 0, sizeof(uint64_t) * kWords * (high_row - low_row + 1));
}

void Screen::Fill(double x, double y, int colour, int border) {
  const ModeGeometry& g = geometry();
  const int w = g.width, h = g.height;
  const uint8_t c = static_cast<uint8_t>(colour & (g.colours - 1)), b = static_cast<uint8_t>(border & (g.colours - 1));
  double fx = PixelColumnExact(x), fy = PixelRowExact(y);
  if (!(fx > -0.5 && fx < w - 0.5 && fy > -0.5 && fy < h - 0.5)) return;
  const int start_x = Round(fx), start_y = Round(fy);
  if (state_->pixels[static_cast<size_t>(start_y) * w + start_x] == b) return;
  if (!FillDisc(start_x, start_y, c, b)) FillSpans(start_x, start_y, c, b);
  Touch();
}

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
      image.pixels[static_cast<size_t>(i) * image.width + x] = static_cast<uint8_t>(std::max(value, 0));
    }
  }
  return image;
}

bool Screen::PutXor(double x, double y, const Image& image) {
  const int w = width(), h = height();
  int left = PixelColumn(x), bottom = PixelRow(y);
  if (left < 0 || left + image.width > w || bottom >= h || bottom - image.height + 1 < 0 ||
      image.width <= 0 || image.height <= 0)
    return false;
  const uint8_t mask = static_cast<uint8_t>(geometry().colours - 1);
  for (int i = 0; i < image.height; ++i) {
    uint8_t* out = &state_->pixels[static_cast<size_t>(bottom - i) * w + left];
    const uint8_t* in = &image.pixels[static_cast<size_t>(i) * image.width];
    XorRow(out, in, static_cast<size_t>(image.width), mask);
  }
  Touch();
  return true;
}

void Screen::KeepPicture(Picture& picture) const {
  picture.mode = state_->mode;
  picture.pixels.assign(state_->pixels, state_->pixels + static_cast<size_t>(width()) * height());
  picture.characters.assign(std::begin(state_->characters), std::end(state_->characters));
  picture.attributes.assign(std::begin(state_->attributes), std::end(state_->attributes));
}

bool Screen::PutPicture(const Picture& picture) {
  const size_t frame = static_cast<size_t>(width()) * height();
  if (picture.mode != state_->mode || picture.pixels.size() != frame ||
      picture.characters.size() != sizeof state_->characters || picture.attributes.size() != sizeof state_->attributes)
    return false;
  std::memcpy(state_->pixels, picture.pixels.data(), frame);
  std::memcpy(state_->characters, picture.characters.data(), sizeof state_->characters);
  std::memcpy(state_->attributes, picture.attributes.data(), sizeof state_->attributes);
  last_disc_ = nullptr;  // its circle is gone with the frame it was on
  Touch();
  return true;
}

void Screen::Locate(int row, int column) {
  state_->cursor_row = row;
  state_->cursor_column = column;
}

void Screen::SetTextColours(int foreground, int background) {
  state_->foreground = foreground & 15;
  state_->background = background & 15;
}

void Screen::DrawGlyph(int row, int column, uint8_t character, int foreground, int background) {
  const int cell = geometry().cell_height;
  const int w = width();
  const unsigned char* glyph = cell == 16   ? &kFont8x16[character * 16]
                               : cell == 14 ? &kFont8x14[character * 14]
                                            : &kFont8x8[character * 8];
  const uint64_t ink = kEveryByte * static_cast<uint8_t>(foreground);
  const uint64_t paper = kEveryByte * static_cast<uint8_t>(background);
  int x0 = 8 * (column - 1), y0 = cell * (row - 1);
  uint8_t* out = &state_->pixels[static_cast<size_t>(y0) * w + x0];
  const uint64_t change = ink ^ paper;
  for (int dy = 0; dy < cell; ++dy, out += w) StoreEight(out, paper ^ (change & kLit[glyph[dy]]));
}

void Screen::PutCell(int row, int column, uint8_t character, int foreground, int background) {
  if (row < 1 || column < 1 || row > geometry().rows || column > geometry().columns) return;
  size_t cell = static_cast<size_t>(row - 1) * kMaxTextColumns + (column - 1);
  state_->characters[cell] = character;
  state_->attributes[cell] = static_cast<uint8_t>((background & 15) << 4 | (foreground & 15));
  DrawGlyph(row, column, character, Colour(foreground), Colour(background));
  Touch();
}

void Screen::Write(std::string_view text) {
  const ModeGeometry& g = geometry();
  const int foreground = IsText() ? state_->foreground : g.colours - 1;
  const int background = IsText() ? state_->background : 0;
  const int row = state_->cursor_row;
  int column = state_->cursor_column;
  // The cells of the grid that the text reaches; the rest is cut.
  if (row >= 1 && row <= g.rows) {
    const uint8_t attribute = static_cast<uint8_t>((background & 15) << 4 | (foreground & 15));
    const int ink = Colour(foreground), paper = Colour(background);
    const int first = std::max(column, 1);
    const int last = static_cast<int>(std::min<int64_t>(g.columns, int64_t{column} + std::ssize(text) - 1));
    for (int c = first; c <= last; ++c) {
      const uint8_t character = static_cast<uint8_t>(text[c - column]);
      const size_t cell = static_cast<size_t>(row - 1) * kMaxTextColumns + (c - 1);
      state_->characters[cell] = character;
      state_->attributes[cell] = attribute;
      DrawGlyph(row, c, character, ink, paper);
    }
    if (first <= last) Touch();
  }
  state_->cursor_column = column + static_cast<int>(text.size());
}

void Screen::WriteLine(std::string_view text) {
  Write(text);
  state_->cursor_row += 1;
  state_->cursor_column = 1;
}

uint8_t Screen::CharacterAt(int row, int column) const {
  if (row < 1 || column < 1 || row > kMaxTextRows || column > kMaxTextColumns) return 0;
  return state_->characters[static_cast<size_t>(row - 1) * kMaxTextColumns + (column - 1)];
}

uint8_t Screen::AttributeAt(int row, int column) const {
  if (row < 1 || column < 1 || row > kMaxTextRows || column > kMaxTextColumns) return 0;
  return state_->attributes[static_cast<size_t>(row - 1) * kMaxTextColumns + (column - 1)];
}

}  // namespace platform
