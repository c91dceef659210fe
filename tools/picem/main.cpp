// picem: shows a PCX picture on the station's screen in the 640 x 480
// 16-colour mode, then gives the screen back in the mode it found.
//
//   picem [/s] [/w:milliseconds] picture.pcx
//
//   /s    stretch the picture over the whole screen (else centred, own size)
//   /w:N  show it for N milliseconds; a key ends it sooner. Without /w the
//         picture stays until a key is pressed.
//
// Run by the station, it draws on the station's screen; run alone, it opens
// a window of its own. A picture that cannot be read (missing, no plain
// file, far too large for a picture) returns at once.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/files.h"
#include "platform/host/start.h"
#include "platform/pc/pc.h"
#include "shared/about.h"
#include "tools/picem/pcx_size.h"

namespace {

constexpr const char* kUsage = "usage: picem [/s] [/w:milliseconds] picture.pcx\n";
constexpr const char* kHelp =
    "Usage: picem [/s] [/w:milliseconds] picture.pcx\n"
    "Shows a PCX picture on the station's screen in the 640 x 480 16-colour mode,\n"
    "then gives the screen back in the mode it found. Run by the station, it\n"
    "draws on the station's screen; run alone, it opens a window of its own.\n"
    "\n"
    "  /s         stretch the picture over the whole screen (else centred)\n"
    "  /w:N       show it for N milliseconds; a key ends it sooner (without /w,\n"
    "             until a key)\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "A picture that cannot be read returns at once.\n";

// Far more than a picture of the largest side takes in the file.
constexpr uint64_t kLargestFileBytes = 16 * 1024 * 1024;

struct Options {
  bool stretch = false;
  int wait_ms = -1;  // -1: until a key
  std::string path;
};

// Options are DOS style ("/s", "/w:1500"); any other word is the picture,
// so absolute paths are pictures too.
bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    bool option = word.size() >= 2 && (word[0] == '/' || word[0] == '-');
    char letter = option ? static_cast<char>(std::tolower(static_cast<unsigned char>(word[1]))) : 0;
    if (option && letter == 's' && word.size() == 2) {
      options.stretch = true;
    } else if (option && letter == 'w' && word.size() > 3 && word[2] == ':' &&
               std::isdigit(static_cast<unsigned char>(word[3]))) {
      char* end = nullptr;
      long ms = std::strtol(word.c_str() + 3, &end, 10);
      if (*end != '\0' || ms > 3600000) return false;
      options.wait_ms = static_cast<int>(ms);
    } else if (options.path.empty()) {
      options.path = word;
    } else {
      return false;
    }
  }
  return !options.path.empty();
}

// The nearest of the mode's 16 palette colours.
int NearestIndex(platform::VideoMode mode, uint32_t rgb) {
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 16; ++i) {
    uint32_t p = platform::PaletteRgb(mode, i);
    long dr = static_cast<long>((rgb >> 16) & 0xFF) - static_cast<long>((p >> 16) & 0xFF);
    long dg = static_cast<long>((rgb >> 8) & 0xFF) - static_cast<long>((p >> 8) & 0xFF);
    long db = static_cast<long>(rgb & 0xFF) - static_cast<long>(p & 0xFF);
    long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

void DrawPicture(platform::Screen& screen, SDL_Surface* picture, bool stretch) {
  const int width = screen.width(), height = screen.height();
  std::unordered_map<uint32_t, int> index_of;
  // Neighbouring pixels mostly share their colour: the last one is kept at hand.
  uint32_t last_rgb = 0;
  int last_index = -1;
  const auto* pixels = static_cast<const uint8_t*>(picture->pixels);
  // Centred at its own size unless stretched; what falls outside is cut.
  // Each screen column's picture column, worked out once for every row.
  const int offset_x = (width - picture->w) / 2, offset_y = (height - picture->h) / 2;
  std::vector<int> source_x(static_cast<size_t>(width));
  for (int column = 0; column < width; ++column) {
    const int x = stretch ? column * picture->w / width : column - offset_x;
    source_x[static_cast<size_t>(column)] = x < 0 || x >= picture->w ? -1 : x;
  }
  // The mode's palette indexes go straight into the frame, touched once.
  uint8_t* const frame = screen.state().pixels;
  for (int row = 0; row < height; ++row) {
    const int y = stretch ? row * picture->h / height : row - offset_y;
    if (y < 0 || y >= picture->h) continue;
    const uint8_t* const source = pixels + static_cast<size_t>(y) * picture->pitch;
    uint8_t* const target = frame + static_cast<size_t>(row) * width;
    for (int column = 0; column < width; ++column) {
      const int x = source_x[static_cast<size_t>(column)];
      if (x < 0) continue;
      uint32_t argb;
      std::memcpy(&argb, source + static_cast<size_t>(x) * 4, 4);
      const uint32_t rgb = argb & 0xFFFFFF;
      if (last_index < 0 || rgb != last_rgb) {
        auto found = index_of.find(rgb);
        if (found == index_of.end()) found = index_of.emplace(rgb, NearestIndex(screen.mode(), rgb)).first;
        last_rgb = rgb;
        last_index = found->second;
      }
      target[column] = static_cast<uint8_t>(last_index);
    }
  }
  screen.Touch();
}

int Show(const Options& options) {
  errno = 0;
  std::optional<std::string> bytes = platform::ReadWholeFile(options.path, kLargestFileBytes);
  if (!bytes) {
    std::fprintf(stderr, "picem: %s: %s\n", options.path.c_str(), platform::ErrorText(errno).c_str());
    return 1;
  }
  if (!picem::PcxSizeIsSound(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size())) {
    std::fprintf(stderr, "picem: %s: the picture's size is not sound\n", options.path.c_str());
    return 1;
  }
  size_t dot = options.path.find_last_of('.');
  std::string type = dot == std::string::npos ? "" : options.path.substr(dot + 1);
  SDL_Surface* loaded = IMG_LoadTyped_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())),
                                         1, type.c_str());
  bytes.reset();
  if (loaded == nullptr) {
    std::fprintf(stderr, "picem: %s: %s\n", options.path.c_str(), IMG_GetError());
    return 1;
  }
  SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (picture == nullptr) {
    std::fprintf(stderr, "picem: %s: %s\n", options.path.c_str(), SDL_GetError());
    return 1;
  }

  auto host = platform::StartPc(platform::PcRole::kStation);
  if (host == nullptr) {
    SDL_FreeSurface(picture);
    return 1;
  }
  platform::Pc& pc = host->pc();
  platform::Screen& screen = pc.screen();
  const platform::VideoMode found_mode = screen.mode();
  if (!screen.SetMode(platform::VideoMode::kVga640x480) &&
      !screen.SetMode(platform::VideoMode::kEga640x350)) {
    std::fprintf(stderr, "picem: the display has no 16-colour graphics mode\n");
    SDL_FreeSurface(picture);
    return 1;
  }
  DrawPicture(screen, picture, options.stretch);
  SDL_FreeSurface(picture);
  pc.Pump();

  // Each wait for a key ends at the picture's time at the latest, so the
  // picture is shown no longer than asked.
  const double until = pc.clock().SteadySeconds() + options.wait_ms / 1000.0;
  while (!pc.backend().CloseRequested()) {
    if (!pc.TakeKey().empty()) break;
    int wait_ms = platform::Pc::kPollWaitMs;
    if (options.wait_ms >= 0) {
      const double left = until - pc.clock().SteadySeconds();
      if (left <= 0) break;
      wait_ms = std::clamp(static_cast<int>(std::ceil(left * 1000)), 1, wait_ms);
    }
    pc.Yield(wait_ms);
  }
  screen.SetMode(found_mode);
  pc.Pump();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (shared::AnswerAboutRequest(argc, argv, "picem", kHelp)) return 0;
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  try {
    return Show(options);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "picem: %s: not enough memory for the picture\n", options.path.c_str());
    return 1;
  }
}
