// A fresh directory for one test: the test works in it, and it is removed
// at the end. Most station files are read and written in the current
// directory, as on the PC.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"

namespace test_support {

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
    return platform::ReadWholeFile((dir_ / name).string()).value_or("");
  }
  void Remove(const std::string& name) const { std::filesystem::remove(dir_ / name); }
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path old_;
  std::filesystem::path dir_;
};

}  // namespace test_support
