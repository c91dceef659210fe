// What the fuzz targets share: a working directory of their own (the readers
// under test open their station files in the current directory; on /dev/shm
// when there is one, so writing the input for every run costs no disk), and
// a PC on the memory screen for the readers whose results are drawn.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/pc/clock.h"
#include "platform/host/files.h"
#include "platform/pc/memory_backend.h"
#include "platform/pc/pc.h"

namespace fuzz {

inline std::filesystem::path& ScratchPath() {
  static std::filesystem::path path;
  return path;
}

inline void RemoveScratch() {
  std::error_code ignored;
  if (!ScratchPath().empty()) std::filesystem::remove_all(ScratchPath(), ignored);
}

// Made once, from the target's initialisation.
inline void MakeScratchDir() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                   ? std::filesystem::path("/dev/shm")
                                   : std::filesystem::temp_directory_path();
  std::string pattern = (base / "pelorix-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("pelorix fuzz: scratch directory");
    std::abort();
  }
  ScratchPath() = pattern;
  std::atexit(RemoveScratch);
}

// The scratch directory is the current one while this lives; the fuzzer's
// own paths (corpus, findings) stay relative to where it was started.
class InScratchDir {
 public:
  InScratchDir() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (previous_ < 0 || chdir(ScratchPath().c_str()) != 0) {
      std::perror("pelorix fuzz: into the scratch directory");
      std::abort();
    }
  }
  ~InScratchDir() {
    if (fchdir(previous_) != 0) std::abort();
    close(previous_);
  }
  InScratchDir(const InScratchDir&) = delete;
  InScratchDir& operator=(const InScratchDir&) = delete;

 private:
  int previous_ = -1;
};

// The file as the input gives it, replacing the one of the run before.
inline void PutFile(const char* name, std::string_view bytes) {
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    std::perror(name);
    std::abort();
  }
  std::fclose(file);
}

// The bound of the targets' own reads of what a run left.
constexpr uint64_t kAnyFileBytes = 64 << 20;

// An input that begins with this mark stands for a file far larger than the
// fuzzer writes: after the rest of the input come the next byte times
// 256 KiB of zeros, a hole that costs nothing to make. So the readers'
// bounds are reached.
constexpr std::string_view kLargeFileMark = "\xFF\xFE";

// The file of PutFile, grown as the mark asks; its size.
inline uint64_t PutSizedFile(const char* name, std::string_view bytes) {
  uint64_t hole = 0;
  if (bytes.size() >= 3 && bytes.substr(0, 2) == kLargeFileMark) {
    hole = static_cast<uint64_t>(static_cast<uint8_t>(bytes[2])) << 18;
    bytes.remove_prefix(3);
  }
  PutFile(name, bytes);
  if (hole != 0 && truncate(name, static_cast<off_t>(bytes.size() + hole)) != 0) {
    std::perror(name);
    std::abort();
  }
  return bytes.size() + hole;
}

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Stops the fuzzer with a report when a rule of the reader does not hold.
inline void Require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "pelorix fuzz: %s\n", what);
    std::abort();
  }
}

// A reader's answer: "" when all is well, else a message that names the file.
inline bool NamesFile(const std::string& problem, std::string_view name) {
  return problem.empty() || problem.rfind(name, 0) == 0;
}

// A file past its reader's bound is refused, and the file named.
inline bool RefusedAsTooLarge(const std::string& problem, std::string_view name) {
  return problem == std::string(name) + " cannot be read: " + platform::ErrorText(platform::kFileTooLarge);
}

// The installed region's extent, the world window of the area map.
constexpr double kRegionXMin = 346000, kRegionXMax = 434000;
constexpr double kRegionYMin = 3730000, kRegionYMax = 3796000;

struct MemoryPc {
  MemoryPc() : clock({2026, 12, 17, 5, 9, 5, 30, 0}), backend(clock), pc(clock, backend) {
    pc.screen().SetMode(platform::VideoMode::kVga640x480);
  }
  platform::FakeClock clock;
  platform::MemoryBackend backend;
  platform::Pc pc;
};

}  // namespace fuzz
