// A fresh directory for one test: the test works in it, and it is removed
// at the end. Most station files are read and written in the current
// directory, as on the PC.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/files.h"

namespace test_support {

// The bound of the tests' own reads: more than any file they write.
constexpr uint64_t kAnyFileBytes = 64 << 20;

class StationDir {
 public:
  StationDir() : old_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelorix-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary directory";
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  ~StationDir() {
    std::filesystem::current_path(old_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  StationDir(const StationDir&) = delete;
  StationDir& operator=(const StationDir&) = delete;

  void Write(const std::string& name, const std::string& bytes, bool executable = false) const {
    {
      std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    if (executable) std::filesystem::permissions(dir_ / name, std::filesystem::perms::owner_all);
  }
  // The file's bytes; "" when it is missing.
  std::string Read(const std::string& name) const {
    return platform::ReadWholeFile((dir_ / name).string(), kAnyFileBytes).value_or("");
  }
  void Remove(const std::string& name) const { std::filesystem::remove(dir_ / name); }
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path old_;
  std::filesystem::path dir_;
};

// Writes past `bytes` into any file fail as on a full disk (EFBIG) while
// this lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) ADD_FAILURE() << "no file size limit";
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_handler_)(int) = SIG_DFL;
};

}  // namespace test_support
