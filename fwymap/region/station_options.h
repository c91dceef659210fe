// The station's own optional settings, in FWYMAP.CFG of the station
// directory: lines of `key = value`. Without the file every feature is off.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace freeway {

inline constexpr const char* kStationOptionsName = "FWYMAP.CFG";

enum class MarkStyle { kClassic, kShapes };

struct StationOptions {
  int RefreshMinutes = 0;        // 0: no fetch by itself
  std::string PublishDirectory;  // "": nothing published
  MarkStyle Marks = MarkStyle::kClassic;
  bool Kiosk = false;            // a wall display: straight to the map, no stray way out
  int HistoryDays = 0;           // 0: no history kept
};

constexpr int kMaxRefreshMinutes = 24 * 60;
constexpr int kMaxHistoryDays = 3650;
// A few lines of settings; anything larger is no settings file.
constexpr uint64_t kStationOptionsFileBytes = 64 * 1024;

// Reads the file when there is one; "" or a message naming the file, the
// line and what is wrong. On a message `options` holds the defaults.
std::string ReadStationOptions(StationOptions& options);

// The same for the text of a file named `file_name` in messages.
std::string ParseStationOptions(std::string_view text, const std::string& file_name,
                                StationOptions& options);

}  // namespace freeway
