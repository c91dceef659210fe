// The PC screen: one frame of palette indexes in one of the video modes,
// a text grid over it, the world window and the drawing operations.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

// BIOS video modes the emulated adapter knows.
enum class VideoMode : int32_t {
  kText80 = 0x03,     // 80 x 25 colour text
  kCga320 = 0x04,     // 320 x 200, 4 colours
  kEga640x350 = 0x10, // 640 x 350, 16 colours
  kVga640x480 = 0x12, // 640 x 480, 16 colours
};

struct ModeGeometry {
  int width = 640;   // frame size in pixels
  int height = 400;
  int columns = 80;  // text grid
  int rows = 25;
  int cell_height = 16;  // text cells are 8 pixels wide
  int colours = 16;
};

ModeGeometry GeometryOf(VideoMode mode);

constexpr int kMaxFrameWidth = 640;
constexpr int kMaxFrameHeight = 480;
constexpr int kMaxTextColumns = 80;
constexpr int kMaxTextRows = 30;

// The state of the screen as one plain record, so that a child program run
// through the shell can draw on its parent's screen through shared memory.
struct ScreenState {
  uint32_t magic = 0x50534352;
  VideoMode mode = VideoMode::kText80;
  uint32_t accepted_modes = 0xF;  // bit per mode: text, CGA, EGA, VGA
  uint32_t frame_serial = 0;      // changes whenever the frame does
  int32_t cursor_row = 1;         // from 1
  int32_t cursor_column = 1;
  int32_t foreground = 7;         // text mode colours
  int32_t background = 0;
  uint8_t pixels[kMaxFrameWidth * kMaxFrameHeight] = {};
  // The character last written to each cell, for readers of the text.
  uint8_t characters[kMaxTextRows * kMaxTextColumns] = {};
  uint8_t attributes[kMaxTextRows * kMaxTextColumns] = {};
};

// A saved rectangle: rows from the bottom row upward.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height palette indexes
};

// The whole of a mode's screen as a drawing left it: the frame and the
// text cells, kept to be put back as it was.
struct Picture {
  VideoMode mode = VideoMode::kText80;
  std::vector<uint8_t> pixels;      // the mode's width * height
  std::vector<uint8_t> characters;  // the whole text record
  std::vector<uint8_t> attributes;
};

// The stored form of an image in the 16-colour modes: width and height
// (16 bits each, little-endian), then each row as four plane rows.
std::vector<uint8_t> EncodePlanarImage(const Image& image);
// False when the bytes do not hold a whole image of that form.
bool DecodePlanarImage(const uint8_t* bytes, size_t size, Image& image);

// Red, green and blue of a palette index as the mode shows it.
uint32_t PaletteRgb(VideoMode mode, int index);

class Screen {
 public:
  // Draws on `state` when given (a shared screen), else on storage of its own.
  explicit Screen(ScreenState* state = nullptr);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  ScreenState& state() { return *state_; }
  const ScreenState& state() const { return *state_; }

  // The adapter: which modes it accepts (bits: 1 text, 2 CGA, 4 EGA, 8 VGA).
  void SetAcceptedModes(uint32_t mask) { state_->accepted_modes = mask; }
  // Switches the mode and clears the screen; false when the adapter refuses.
  bool SetMode(VideoMode mode);
  VideoMode mode() const { return state_->mode; }
  // Follows the mode of the state, which a child program may have changed.
  const ModeGeometry& geometry() const {
    if (geometry_mode_ != state_->mode) {
      geometry_ = GeometryOf(state_->mode);
      geometry_mode_ = state_->mode;
    }
    return geometry_;
  }
  int width() const { return geometry().width; }
  int height() const { return geometry().height; }
  bool IsText() const { return state_->mode == VideoMode::kText80; }

  // Clears the whole screen (text mode: to the current background colour).
  void Clear();

  // World window; corners are sorted; zero width or height is refused.
  bool SetWindow(double x1, double y1, double x2, double y2) {
    // The window set already, as the detector plot sets it before each mark.
    if (x1 < x2 && y1 < y2 && std::bit_cast<uint64_t>(x1) == std::bit_cast<uint64_t>(window_x1_) &&
        std::bit_cast<uint64_t>(y1) == std::bit_cast<uint64_t>(window_y1_) &&
        std::bit_cast<uint64_t>(x2) == std::bit_cast<uint64_t>(window_x2_) &&
        std::bit_cast<uint64_t>(y2) == std::bit_cast<uint64_t>(window_y2_)) {
      physical_ = false;
      return true;
    }
    return ChangeWindow(x1, y1, x2, y2);
  }
  void SetPixelWindow();
  double PixelColumnExact(double x) const;
  double PixelRowExact(double y) const;
  int PixelColumn(double x) const;
  int PixelRow(double y) const;

  // Drawing in world coordinates, clipped at the screen edges.
  void Line(double x1, double y1, double x2, double y2, int colour);
  void Rectangle(double x1, double y1, double x2, double y2, int colour);
  // Radius in world units along x; the vertical radius follows the pixel shape.
  void Circle(double x, double y, double radius, int colour);
  // Fills the area around the point bounded by `border` and the screen edges.
  void Fill(double x, double y, int colour, int border);
  struct Point {  // in world coordinates
    double x = 0, y = 0;
  };
  // For each centre in turn, what a circle and the fill from its centre in
  // `first`, then the same circle and fill in `second`, leave: whatever lay
  // inside, one disc of `second`. The centres are mapped first, all of
  // them; a disc whole on the screen is then stamped at once where nothing
  // inside it has the colour `first` (the first fill would stop there).
  void TwiceFilledCircles(std::span<const Point> centres, double radius, int first, int second);
  // Marks that differ in shape as well as colour, for readers who cannot
  // tell the colours apart: for each centre in turn, on the disc that
  // TwiceFilledCircles(centre, radius, first, ...) leaves in `ground`, a
  // shape in `colour` within the disc's box: the disc itself, a ring (the
  // disc with a hole of `ground`), the box's outline, or its two diagonals.
  // Ring, outline and diagonals are a third of the radius wide, at least a
  // pixel. kDisc is TwiceFilledCircles in `colour`.
  enum class MarkShape { kDisc, kRing, kSquare, kCross };
  void ShapedMarks(std::span<const Point> centres, double radius, MarkShape shape, int first, int colour,
                   int ground);
  Image Save(double x1, double y1, double x2, double y2) const;
  // Lower-left corner at the point; false (nothing drawn) unless the whole
  // image lies on the screen.
  bool PutXor(double x, double y, const Image& image);

  // Copies the frame and the text cells into `picture`, its storage reused.
  void KeepPicture(Picture& picture) const;
  // Puts a kept picture back whole, in one copy; false, nothing changed,
  // unless the screen is in the picture's mode.
  bool PutPicture(const Picture& picture);

  // Pixels by screen column and row (row 0 at the top).
  int PixelAt(int column, int row) const;
  void SetPixel(int column, int row, int colour);

  // Text: the cursor at row, column (from 1), then the text; each character
  // fills its cell. Text past the last column is cut; rows past the grid are dropped.
  void Locate(int row, int column);
  void Write(std::string_view text);
  // Write, then the cursor to the start of the next row.
  void WriteLine(std::string_view text);
  void SetTextColours(int foreground, int background);
  // One cell, with its own colours (the forms layer draws this way).
  void PutCell(int row, int column, uint8_t character, int foreground, int background);
  uint8_t CharacterAt(int row, int column) const;
  uint8_t AttributeAt(int row, int column) const;

  // Marks the frame as changed for whoever presents it.
  void Touch() { ++state_->frame_serial; }

 private:
  // A circle's outline as offsets from its centre pixel, kept per radius so
  // the detector marks, thousands of one size, are not worked out again, and
  // the pixels a fill from the centre covers while that outline is whole.
  struct DiscShape {
    double rx = -1;
    double ry = -1;
    int frame_width = 0;  // `linear` is for rows of this many pixels
    int frame_height = 0;
    int reach_x = 0;
    int reach_y = 0;
    std::vector<int16_t> dx, dy;  // distinct outline pixels
    std::vector<int32_t> linear;  // dy * frame_width + dx of each
    struct Span {
      int16_t dy, from_dx, to_dx;
    };
    std::vector<Span> inside;  // empty when a fill would not stay inside
    std::vector<int32_t> inside_linear;  // the same pixels one by one, for a small disc
    bool centre_on_outline = false;

    // Centred at pixel cx, cy of its frame, the outline lies whole on it.
    bool FitsAt(int cx, int cy) const {
      return cx - reach_x >= 0 && cx + reach_x < frame_width && cy - reach_y >= 0 && cy + reach_y < frame_height;
    }
    // Whether a pixel inside the disc centred at `centre` has `colour`.
    bool InsideHas(const uint8_t* centre, uint8_t colour) const;
    void PaintInside(uint8_t* centre, uint8_t colour) const;
  };
  static constexpr int kMaxDiscReach = 64;  // pixels; larger circles are drawn directly
  static constexpr int kDiscShapes = 4;

  void DrawGlyph(int row, int column, uint8_t character, int foreground, int background);
  void Plot(int column, int row, int colour);
  void PixelLine(int x0, int y0, int x1, int y1, int colour);
  int Colour(int colour) const;
  bool ChangeWindow(double x1, double y1, double x2, double y2);
  // The world window's mapping, without the memo.
  double MapColumn(double x, int w) const { return (x - window_x1_) * (w - 1) / (window_x2_ - window_x1_); }
  double MapRow(double y, int h) const { return (window_y2_ - y) * (h - 1) / (window_y2_ - window_y1_); }
  // A circle's radii on the screen, and its kept outline unless it is under
  // half a pixel or larger than any kept one.
  struct CircleSize {
    double rx = 0, ry = 0;
    const DiscShape* shape = nullptr;
  };
  CircleSize SizeOf(double radius);
  const DiscShape* FindShape(double rx, int w, int h) const;
  const DiscShape* MakeShape(double rx, double ry);
  bool FillDisc(int start_x, int start_y, uint8_t colour, uint8_t border);
  bool StampDisc(const DiscShape& shape, uint8_t* centre, uint8_t first, uint8_t second);
  void FillSpans(int start_x, int start_y, uint8_t colour, uint8_t border);

  ScreenState* state_;
  std::unique_ptr<ScreenState> own_;  // storage when not shared
  mutable ModeGeometry geometry_{};
  mutable VideoMode geometry_mode_ = VideoMode::kText80;
  bool physical_ = true;  // no window set since the mode was entered
  double window_x1_ = 0, window_y1_ = 0, window_x2_ = 1, window_y2_ = 1;
  // The last point mapped on each axis (a circle and the fill of its disc
  // map the same point), and the circle scale: each is a division.
  mutable uint64_t memo_x_bits_ = 0, memo_y_bits_ = 0;
  mutable double memo_column_ = 0, memo_row_ = 0;
  mutable int memo_width_ = 0, memo_height_ = 0;  // 0: nothing kept
  double circle_scale_ = 1;
  int circle_scale_width_ = 0;  // 0: not worked out for this window
  // A pixel to fill from, and the span of the row it was found from.
  struct FillSeed {
    int16_t x, y;
    int16_t parent_left, parent_right;  // none when left > right
    int16_t parent_row;
  };
  std::vector<FillSeed> fill_stack_;
  std::vector<uint64_t> fill_seen_;   // a bit a pixel, while a fill's colour is not its border
  std::vector<int32_t> disc_centres_;  // pixel index of each centre to stamp at, or -1
  DiscShape discs_[kDiscShapes];
  int next_disc_ = 0;
  const DiscShape* last_shape_ = nullptr;  // the one asked for last
  // The circle drawn last, for the fill of its disc.
  const DiscShape* last_disc_ = nullptr;
  int last_disc_x_ = 0, last_disc_y_ = 0;
  uint8_t last_disc_colour_ = 0;
};

}  // namespace platform
