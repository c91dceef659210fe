#include "platform/host/sdl_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host/png.h"

namespace platform {

struct SdlBackend::Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  std::vector<uint32_t> argb = std::vector<uint32_t>(640 * 480);
  SDL_Rect picture{};  // where the frame is shown in the window
  int dot = 1;  // window pixels of one dot of the pointer
  int x_connection = -1;  // the X server's socket, when the window is on one
};

namespace {

constexpr int kAreaWidth = 640, kAreaHeight = 480;
// A wall display's pointer goes when the mouse has been still this long.
constexpr uint64_t kStillPointerMs = 3000;
constexpr const char* kComposeTableVariable = "XCOMPOSEFILE";

// An arrow pointer, drawn over the shown picture: '#' outline, '.' fill.
constexpr const char* kArrow[] = {
    "#", "##", "#.#", "#..#", "#...#", "#....#", "#.....#", "#......#", "#.......#",
    "#........#", "#.....####", "#..#..#", "#.# #..#", "##  #..#", "#    #..#", "     #..#", "      ##"};

// The numeric keypad as on a PC: digits and the point with NumLock on (or
// Shift held with it off), else the keys printed below them: arrows, Home,
// End, Page Up and Down, Insert and Delete. Its 5 gives nothing then.
std::string KeypadKey(const SDL_Keysym& key) {
  struct PadKey {
    SDL_Keycode sym;
    char digit;
    int scan_code;  // 0: none
  };
  static constexpr PadKey kPad[] = {
      {SDLK_KP_0, '0', 82}, {SDLK_KP_1, '1', 79}, {SDLK_KP_2, '2', kScanDown},
      {SDLK_KP_3, '3', 81}, {SDLK_KP_4, '4', kScanLeft}, {SDLK_KP_5, '5', 0},
      {SDLK_KP_6, '6', kScanRight}, {SDLK_KP_7, '7', 71}, {SDLK_KP_8, '8', kScanUp},
      {SDLK_KP_9, '9', 73}, {SDLK_KP_PERIOD, '.', 83}};
  for (const PadKey& pad : kPad) {
    if (key.sym != pad.sym) continue;
    bool digits = ((key.mod & KMOD_NUM) != 0) != ((key.mod & KMOD_SHIFT) != 0);
    if (digits) return std::string(1, pad.digit);
    return pad.scan_code == 0 ? std::string() : ExtendedKey(pad.scan_code);
  }
  switch (key.sym) {
    case SDLK_KP_DIVIDE: return "/";
    case SDLK_KP_MULTIPLY: return "*";
    case SDLK_KP_MINUS: return "-";
    case SDLK_KP_PLUS: return "+";
    default: return {};
  }
}

std::string KeyOf(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return "\r";
    case SDLK_ESCAPE: return "\x1b";
    case SDLK_BACKSPACE: return "\b";
    case SDLK_TAB: return (key.mod & KMOD_SHIFT) ? ExtendedKey(kScanShiftTab) : "\t";
    case SDLK_UP: return ExtendedKey(kScanUp);
    case SDLK_DOWN: return ExtendedKey(kScanDown);
    case SDLK_LEFT: return ExtendedKey(kScanLeft);
    case SDLK_RIGHT: return ExtendedKey(kScanRight);
    case SDLK_HOME: return ExtendedKey(71);
    case SDLK_END: return ExtendedKey(79);
    case SDLK_PAGEUP: return ExtendedKey(73);
    case SDLK_PAGEDOWN: return ExtendedKey(81);
    case SDLK_INSERT: return ExtendedKey(82);
    case SDLK_DELETE: return ExtendedKey(83);
    case SDLK_F11: return ExtendedKey(133);
    case SDLK_F12: return ExtendedKey(134);
    default: break;
  }
  if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) return ExtendedKey(59 + (key.sym - SDLK_F1));
  if (std::string pad = KeypadKey(key); !pad.empty()) return pad;
  if ((key.mod & KMOD_CTRL) && key.sym >= SDLK_a && key.sym <= SDLK_z)
    return std::string(1, static_cast<char>(key.sym - SDLK_a + 1));
  // Printable keys from the key itself (a US layout), not from text input,
  // which needs an input method and a focused window.
  if (key.sym >= 32 && key.sym < 127) {
    char c = static_cast<char>(key.sym);
    bool shift = (key.mod & KMOD_SHIFT) != 0;
    if (c >= 'a' && c <= 'z') {
      if (shift != ((key.mod & KMOD_CAPS) != 0)) c = static_cast<char>(c - 'a' + 'A');
    } else if (shift) {
      static constexpr char kPlain[] = "1234567890-=[]\\;',./`";
      static constexpr char kShifted[] = "!@#$%^&*()_+{}|:\"<>?~";
      for (size_t i = 0; kPlain[i] != '\0'; ++i)
        if (kPlain[i] == c) c = kShifted[i];
    }
    return std::string(1, c);
  }
  return {};
}

}  // namespace

WindowArea PictureArea(int out_w, int out_h, bool fit) {
  WindowArea area;
  if (fit) {
    area.w = std::min(out_w, out_h * kAreaWidth / kAreaHeight);
    area.h = area.w * kAreaHeight / kAreaWidth;
  } else {
    int scale = std::max(1, std::min(out_w / kAreaWidth, out_h / kAreaHeight));
    area.w = kAreaWidth * scale;
    area.h = kAreaHeight * scale;
  }
  area.w = std::max(area.w, 1);
  area.h = std::max(area.h, 1);
  area.x = (out_w - area.w) / 2;
  area.y = (out_h - area.h) / 2;
  return area;
}

WindowArea PicturePlace(const WindowArea& area, int shown_w, int shown_h) {
  return {area.x, area.y + (kAreaHeight - shown_h) / 2 * area.h / kAreaHeight,
          shown_w * area.w / kAreaWidth, shown_h * area.h / kAreaHeight};
}

std::unique_ptr<SdlBackend> SdlBackend::Open(const WindowSettings& settings, std::string* error) {
  // The frame is a 640 x 480 picture copied once a change: the software
  // renderer does that with a fraction of the memory and start-up time of
  // an OpenGL driver.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The station takes keys, never composed text: the X input method need
  // not read the locale's table of compose sequences (thousands of lines,
  // a good part of the start) unless the user names a table of their own.
  // The programs the station runs are given the environment as it was.
  const bool own_compose_table = std::getenv(kComposeTableVariable) == nullptr;
  if (own_compose_table) setenv(kComposeTableVariable, "/dev/null", 1);
  // A wall display's window is not closed by a request (a window manager's
  // close, Alt+F4): only the signals that end a program still quit it.
  if (settings.close_is_stray) SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  const int started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (own_compose_table) unsetenv(kComposeTableVariable);
  if (started != 0) {
    if (error != nullptr) *error = SDL_GetError();
    return nullptr;
  }
  // Without a reachable display SDL falls back to drivers that show nothing;
  // a station nobody can see must say so instead of running on.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      (asked == nullptr || std::strcmp(asked, driver) != 0)) {
    if (error != nullptr) *error = std::string("no display reachable (SDL chose ") + driver + ")";
    SDL_Quit();
    return nullptr;
  }
  std::unique_ptr<SdlBackend> backend(new SdlBackend(settings));
  backend->window_ = std::make_unique<Window>();
  Window& w = *backend->window_;
  SDL_Rect display{};
  const bool bounds_known = SDL_GetDisplayBounds(0, &display) == 0;
  if (settings.fullscreen && bounds_known) {
    // The window is made as large as the display and put at its corner:
    // without a window manager nobody acts on the full-screen request,
    // and the window takes the screen as it was made.
    w.window = SDL_CreateWindow("Pelorix", display.x, display.y, display.w, display.h,
                                SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS |
                                    SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    // A whole scale of 640 x 480 (the largest within nine tenths of the
    // desktop unless given), or with fit the largest 4:3 size there.
    SDL_Rect usable{0, 0, kAreaWidth * 10 / 9, kAreaHeight * 10 / 9};
    SDL_GetDisplayUsableBounds(0, &usable);
    WindowArea area = PictureArea(usable.w * 9 / 10, usable.h * 9 / 10, settings.scale_fit);
    if (!settings.scale_fit && settings.scale > 0)
      area = {0, 0, kAreaWidth * settings.scale, kAreaHeight * settings.scale};
    Uint32 flags = SDL_WINDOW_SHOWN | (settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) |
                   (settings.scale_fit ? SDL_WINDOW_RESIZABLE : 0);
    w.window = SDL_CreateWindow("Pelorix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, area.w,
                                area.h, flags);
  }
  if (w.window != nullptr) w.renderer = SDL_CreateRenderer(w.window, -1, 0);
  if (w.renderer != nullptr)
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  kAreaWidth, kAreaHeight);
  if (w.texture == nullptr) {
    if (error != nullptr) *error = SDL_GetError();
    return nullptr;
  }
  SDL_ShowCursor(SDL_DISABLE);  // the emulated driver's pointer is drawn instead
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(w.window, &wm) == SDL_TRUE && wm.subsystem == SDL_SYSWM_X11)
    w.x_connection = ConnectionNumber(wm.info.x11.display);
#endif
  backend->pointer_.now().present = true;
  return backend;
}

SdlBackend::SdlBackend(const WindowSettings& settings) : settings_(settings) {}

SdlBackend::~SdlBackend() {
  if (window_ != nullptr) {
    if (window_->texture != nullptr) SDL_DestroyTexture(window_->texture);
    if (window_->renderer != nullptr) SDL_DestroyRenderer(window_->renderer);
    if (window_->window != nullptr) SDL_DestroyWindow(window_->window);
  }
  SDL_Quit();
}

void SdlBackend::ShowPointer(bool visible) {
  if (visible != pointer_visible_) must_present_ = true;
  pointer_visible_ = visible;
}

bool SdlBackend::PointerShows() const {
  if (!pointer_visible_) return false;
  return !settings_.hide_still_pointer || SDL_GetTicks64() - pointer_moved_ms_ < kStillPointerMs;
}

void SdlBackend::SaveScreenshot(const ScreenState& screen) {
  std::string dir = settings_.screenshot_dir.empty() ? "." : settings_.screenshot_dir;
  for (int n = 1; n < 10000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/screen-%04d.png", n);
    std::string path = dir + name;
    if (access(path.c_str(), F_OK) == 0) continue;
    std::string error;
    if (!SaveFramePng(screen, path, &error))
      std::fprintf(stderr, "screenshot %s: %s\n", path.c_str(), error.c_str());
    return;
  }
}

void SdlBackend::Pump(Keyboard& keyboard, const ScreenState& screen) {
  Window& w = *window_;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: close_requested_ = true; break;
      case SDL_WINDOWEVENT: must_present_ = true; break;
      case SDL_KEYUP:
        if (event.key.keysym.sym == SDLK_ESCAPE) escape_down_ = false;
        break;
      case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE) escape_down_ = true;
        if (event.key.keysym.sym == SDLK_PRINTSCREEN) {
          SaveScreenshot(screen);
        } else if (std::string key = KeyOf(event.key.keysym); !key.empty()) {
          keyboard.Push(key);
        }
        break;
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int x = 0, y = 0;
        Uint32 buttons = SDL_GetMouseState(&x, &y);
        ModeGeometry g = GeometryOf(screen.mode);
        int fx = (x - w.picture.x) * g.width / std::max(1, w.picture.w);
        int fy = (y - w.picture.y) * g.height / std::max(1, w.picture.h);
        PointerState& now = pointer_.now();
        now.x = std::clamp(fx, 0, g.width - 1);
        now.y = std::clamp(fy, 0, g.height - 1);
        now.left = (buttons & SDL_BUTTON_LMASK) != 0;
        now.right = (buttons & SDL_BUTTON_RMASK) != 0;
        if (event.type == SDL_MOUSEBUTTONDOWN)
          pointer_.Pressed(event.button.button == SDL_BUTTON_LEFT,
                           event.button.button == SDL_BUTTON_RIGHT);
        pointer_moved_ms_ = SDL_GetTicks64();
        if (pointer_visible_) must_present_ = true;
        break;
      }
      default: break;
    }
  }
  if (pointer_drawn_ && !PointerShows()) must_present_ = true;
  if (must_present_ || screen.frame_serial != shown_serial_ || screen.mode != shown_mode_)
    Present(screen);
}

void SdlBackend::Wait(Keyboard& keyboard, const ScreenState& screen, int wait_ms) {
  // SDL's own wait on X ends itself with an event sent to the window over a
  // second connection; the server may read that after the window is gone
  // at the end, and Xlib ends the program over the BadWindow. Nothing else
  // here needs waking, so the wait is on the connection itself.
  if (window_->x_connection >= 0) {
    SDL_PumpEvents();
    if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
      pollfd x{window_->x_connection, POLLIN, 0};
      poll(&x, 1, wait_ms);
    }
  } else {
    SDL_WaitEventTimeout(nullptr, wait_ms);
  }
  Pump(keyboard, screen);
}

void SdlBackend::Present(const ScreenState& screen) {
  Window& w = *window_;
  shown_serial_ = screen.frame_serial;
  shown_mode_ = screen.mode;
  must_present_ = false;
  ModeGeometry g = GeometryOf(screen.mode);
  int doubling = g.width == 320 ? 2 : 1;
  int shown_w = g.width * doubling, shown_h = g.height * doubling;
  // The mode's colour of each of the 256 pixel values, looked up once a frame.
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = 0xFF000000u | PaletteRgb(screen.mode, i);
  for (int y = 0; y < shown_h; ++y) {
    const uint8_t* source = screen.pixels + static_cast<size_t>(y / doubling) * g.width;
    uint32_t* target = w.argb.data() + static_cast<size_t>(y) * kAreaWidth;
    if (doubling == 1) {
      for (int x = 0; x < shown_w; ++x) target[x] = colours[source[x]];
    } else {
      for (int x = 0; x < shown_w; ++x) target[x] = colours[source[x / 2]];
    }
  }
  SDL_Rect source{0, 0, shown_w, shown_h};
  SDL_UpdateTexture(w.texture, &source, w.argb.data(), kAreaWidth * 4);
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(w.renderer, &out_w, &out_h);
  WindowArea area = PictureArea(out_w, out_h, settings_.scale_fit);
  WindowArea place = PicturePlace(area, shown_w, shown_h);
  w.picture = {place.x, place.y, place.w, place.h};
  w.dot = std::max(1, area.w / kAreaWidth);
  SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
  SDL_RenderClear(w.renderer);
  SDL_RenderCopy(w.renderer, w.texture, &source, &w.picture);
  pointer_drawn_ = PointerShows();
  if (pointer_drawn_) {
    const PointerState& now = pointer_.now();
    const int scale = w.dot;
    int px = w.picture.x + now.x * w.picture.w / g.width, py = w.picture.y + now.y * w.picture.h / g.height;
    for (int row = 0; row < static_cast<int>(sizeof kArrow / sizeof kArrow[0]); ++row) {
      for (int col = 0; kArrow[row][col] != '\0'; ++col) {
        char c = kArrow[row][col];
        if (c == ' ') continue;
        Uint8 v = c == '#' ? 0 : 255;
        SDL_SetRenderDrawColor(w.renderer, v, v, v, 255);
        SDL_Rect dot{px + col * scale, py + row * scale, scale, scale};
        SDL_RenderFillRect(w.renderer, &dot);
      }
    }
  }
  SDL_RenderPresent(w.renderer);
}

}  // namespace platform
