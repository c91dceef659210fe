// The port's lock file against what others leave at its name: things that
// are no lock file, both forms of the process id, a live lock dated long
// ago, a directory this program cannot write, and several programs clearing
// one leftover at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/serial_lock.h"
#include "platform/host/environment.h"
#include "station_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDevice = "/dev/pts/977";

class LockDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = (dir_station_.path() / "lock").string();
    fs::create_directory(dir_);
    setenv(platform::kLockDirectoryVariable, dir_.c_str(), 1);
    lock_ = dir_ + "/" + platform::LockFileName(kDevice);
  }
  void TearDown() override { unsetenv(platform::kLockDirectoryVariable); }

  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& path) {
    return platform::ReadWholeFile(path, 1 << 20).value_or("<missing>");
  }
  static std::string Ascii(long pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
  }
  static std::string Binary(int32_t pid) { return std::string(reinterpret_cast<const char*>(&pid), 4); }
  static pid_t Ended() {
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    return gone;
  }
  // Only the lock file is left in the directory: no scratch copies.
  void OnlyTheLock() {
    for (const auto& entry : fs::directory_iterator(dir_))
      EXPECT_EQ(entry.path().string(), lock_) << "left in the lock directory";
  }

  test_support::StationDir dir_station_;
  std::string dir_;
  std::string lock_;
};

TEST_F(LockDir, WhatStandsAtTheName) {
  enum class Plant { kFifo, kDirectory, kLinkToLock, kAsciiLive, kBinaryLive, kAsciiEnded, kBinaryEnded,
                     kLiveDatedLongAgo };
  struct Case {
    const char* what;
    Plant plant;
    platform::LockResult result;
    std::string holder_part;  // a part of what the holder text says
  };
  const pid_t live = getppid();
  const std::string live_text = "process " + std::to_string(live);
  const Case cases[] = {
      {"FIFO", Plant::kFifo, platform::LockResult::kHeld, "is a FIFO, not a lock file"},
      {"directory", Plant::kDirectory, platform::LockResult::kHeld, "is a directory, not a lock file"},
      {"link to a lock", Plant::kLinkToLock, platform::LockResult::kHeld, "is a symbolic link, not a lock file"},
      {"ASCII, live", Plant::kAsciiLive, platform::LockResult::kHeld, live_text},
      {"binary, live", Plant::kBinaryLive, platform::LockResult::kHeld, live_text},
      {"ASCII, ended", Plant::kAsciiEnded, platform::LockResult::kTaken, ""},
      {"binary, ended", Plant::kBinaryEnded, platform::LockResult::kTaken, ""},
      {"live id, dated long before the boot", Plant::kLiveDatedLongAgo, platform::LockResult::kHeld, live_text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(lock_);
    switch (c.plant) {
      case Plant::kFifo: ASSERT_EQ(mkfifo(lock_.c_str(), 0644), 0); break;
      case Plant::kDirectory: fs::create_directory(lock_); break;
      case Plant::kLinkToLock:
        Put(dir_station_.path() / "elsewhere", Ascii(Ended()));
        fs::create_symlink(dir_station_.path() / "elsewhere", lock_);
        break;
      case Plant::kAsciiLive: Put(lock_, Ascii(live)); break;
      case Plant::kBinaryLive: Put(lock_, Binary(live)); break;
      case Plant::kAsciiEnded: Put(lock_, Ascii(Ended())); break;
      case Plant::kBinaryEnded: Put(lock_, Binary(Ended())); break;
      case Plant::kLiveDatedLongAgo: {
        Put(lock_, Ascii(live));
        // Dated before the boot, as after the clock was set forward: its
        // process still runs, and holds it.
        timespec old[2] = {{time(nullptr) - 86400 * 400, 0}, {time(nullptr) - 86400 * 400, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, lock_.c_str(), old, 0), 0);
        break;
      }
    }
    std::string path, holder;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::TakeLockFile(kDevice, path, holder), c.result) << holder;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    if (c.result == platform::LockResult::kHeld) {
      EXPECT_NE(holder.find(c.holder_part), std::string::npos) << holder;
      EXPECT_NE(holder.find(lock_), std::string::npos) << holder;
      EXPECT_TRUE(path.empty());
      if (c.plant == Plant::kLinkToLock) {
        EXPECT_TRUE(fs::exists(dir_station_.path() / "elsewhere"));
      }
    } else {
      EXPECT_EQ(path, lock_);
      EXPECT_EQ(Get(lock_), Ascii(getpid()));
      platform::ReleaseLockFile(path);
      EXPECT_FALSE(fs::exists(lock_));
    }
    fs::remove_all(lock_);
    OnlyTheLock();
  }
}

// A user who may not write the lock directory still sees a live lock in it.
TEST_F(LockDir, UnwritableDirectoryStillHonoursALiveLock) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a step as another user";
  chmod(dir_station_.path().c_str(), 0755);
  Put(lock_, Ascii(getpid()));
  chmod(lock_.c_str(), 0644);
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    std::string path, holder;
    platform::LockResult held = platform::TakeLockFile(kDevice, path, holder);
    // An ended holder in the same directory: no lock, and the port may go on.
    _exit(held == platform::LockResult::kHeld ? 0 : 1 + static_cast<int>(held));
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a live lock was not honoured by a user who cannot write the directory";
  EXPECT_EQ(Get(lock_), Ascii(getpid()));
}

// Several programs find one leftover at once: at no moment do two of them
// hold the port.
TEST_F(LockDir, OneHolderWhenManyClearALeftover) {
  constexpr int kRounds = 40;
  constexpr int kTakers = 6;
  const std::string marker = dir_station_.path() / "holding";
  int doubled = 0;
  for (int round = 0; round < kRounds; ++round) {
    Put(lock_, Ascii(Ended()));
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t takers[kTakers];
    for (pid_t& taker : takers) {
      taker = fork();
      if (taker == 0) {
        close(start[1]);
        char go = 0;
        if (read(start[0], &go, 1) < 0) _exit(9);
        std::string path, holder;
        if (platform::TakeLockFile(kDevice, path, holder) != platform::LockResult::kTaken) _exit(0);
        int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) _exit(2);  // another one holds it as well
        usleep(20000);
        close(fd);
        unlink(marker.c_str());
        platform::ReleaseLockFile(path);
        _exit(1);
      }
    }
    close(start[0]);
    close(start[1]);  // all of them go at once
    int took = 0;
    bool two = false;
    for (pid_t taker : takers) {
      int status = 0;
      waitpid(taker, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      took += WEXITSTATUS(status) == 1;
      two = two || WEXITSTATUS(status) == 2;
    }
    doubled += two;
    EXPECT_GE(took, 1) << "round " << round << ": nobody took the leftover";
    fs::remove(lock_);
  }
  EXPECT_EQ(doubled, 0) << "rounds of " << kRounds << " in which two held the port";
  OnlyTheLock();
}

}  // namespace
