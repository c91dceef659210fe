// The station's fetch lock against what stands at its name, and against
// another user of the machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/host/station_lock.h"
#include "station_dir.h"

namespace fs = std::filesystem;
using platform::StationLockResult;

namespace {

constexpr uid_t kStranger = 65534;  // nobody

mode_t ModeOf(const std::string& name) {
  struct stat info {};
  return lstat(name.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Runs `step` in a child as the user nobody; its exit status.
template <typename Step>
int AsStranger(Step step) {
  pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kStranger) != 0 || setuid(kStranger) != 0) _exit(100);
    _exit(step());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST(StationLock, WhatStandsAtItsName) {
  enum class Plant { kNothing, kOwnFile, kOwnFileOpenToAll, kLink, kFifo, kDirectory, kHeldByAnother };
  struct Case {
    const char* what;
    Plant plant;
    StationLockResult result;
    const char* note_part;  // "" for no note
  };
  const Case cases[] = {
      {"nothing: made", Plant::kNothing, StationLockResult::kTaken, ""},
      {"the station's own", Plant::kOwnFile, StationLockResult::kTaken, ""},
      {"the station's own, readable by all", Plant::kOwnFileOpenToAll, StationLockResult::kTaken, ""},
      {"a link to a file", Plant::kLink, StationLockResult::kNoLock, "is a symbolic link"},
      {"a FIFO", Plant::kFifo, StationLockResult::kNoLock, "no plain file"},
      {"a directory", Plant::kDirectory, StationLockResult::kNoLock, "no plain file"},
      {"held by another run", Plant::kHeldByAnother, StationLockResult::kHeld, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::StationDir dir;
    const std::string name = platform::kStationLockName;
    pid_t holder = -1;
    int ready[2] = {-1, -1};
    switch (c.plant) {
      case Plant::kNothing: break;
      case Plant::kOwnFile: dir.Write(name, ""); break;
      case Plant::kOwnFileOpenToAll: dir.Write(name, ""); chmod(name.c_str(), 0666); break;
      case Plant::kLink:
        dir.Write("elsewhere", "kept");
        fs::create_symlink("elsewhere", name);
        break;
      case Plant::kFifo: ASSERT_EQ(mkfifo(name.c_str(), 0600), 0); break;
      case Plant::kDirectory: fs::create_directory(name); break;
      case Plant::kHeldByAnother:
        ASSERT_EQ(pipe(ready), 0);
        holder = fork();
        if (holder == 0) {
          platform::StationLock own;
          bool took = platform::TakeStationLock(own).result == StationLockResult::kTaken;
          ssize_t said = write(ready[1], took ? "y" : "n", 1);
          pause();
          _exit(said == 1 ? 0 : 1);
        }
        char took = 0;
        ASSERT_EQ(read(ready[0], &took, 1), 1);
        ASSERT_EQ(took, 'y');
        break;
    }
    platform::StationLock lock;
    platform::StationLockAnswer answer = platform::TakeStationLock(lock);
    EXPECT_EQ(answer.result, c.result) << answer.note;
    EXPECT_NE(answer.note.find(c.note_part), std::string::npos) << answer.note;
    if (*c.note_part == '\0') {
      EXPECT_EQ(answer.note, "");
    }
    EXPECT_EQ(lock.handle >= 0, c.result == StationLockResult::kTaken);
    if (c.result == StationLockResult::kTaken) {
      EXPECT_EQ(ModeOf(name), 0600u);
      // Held: another taker of this user is told so, with who holds it.
      pid_t other = fork();
      if (other == 0) {
        platform::StationLock second;
        platform::StationLockAnswer told = platform::TakeStationLock(second);
        bool named = told.holder == "process " + std::to_string(getppid()) + " (unit_tests)";
        _exit(told.result == StationLockResult::kHeld && named ? 0 : 1);
      }
      int status = 0;
      waitpid(other, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a second taker was not told who holds it";
    }
    if (c.plant == Plant::kHeldByAnother) {
      EXPECT_EQ(answer.holder, "process " + std::to_string(holder) + " (unit_tests)");
      kill(holder, SIGKILL);
      waitpid(holder, nullptr, 0);
      close(ready[0]);
      close(ready[1]);
    }
    if (c.plant == Plant::kLink) {
      EXPECT_EQ(dir.Read("elsewhere"), "kept");
    }
    platform::ReleaseStationLock(lock);
    EXPECT_EQ(lock.handle, -1);
  }
}

// Another user cannot take the lock, and cannot keep the station's user
// from it: not by a flock on the directory, not by a file of its own.
TEST(StationLock, AnotherUserCannotHoldIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a step as another user";
  test_support::StationDir dir;
  chmod(".", 0755);
  // The stranger flocks the directory, as anyone who may read it can.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t stranger = fork();
  if (stranger == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kStranger) != 0 || setuid(kStranger) != 0) _exit(100);
    int fd = open(".", O_RDONLY | O_DIRECTORY);
    ssize_t said = write(ready[1], fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? "y" : "n", 1);
    pause();
    _exit(said == 1 ? 0 : 1);
  }
  char flocked = 0;
  ASSERT_EQ(read(ready[0], &flocked, 1), 1);
  EXPECT_EQ(flocked, 'y');
  platform::StationLock lock;
  EXPECT_EQ(platform::TakeStationLock(lock).result, StationLockResult::kTaken);
  kill(stranger, SIGKILL);
  waitpid(stranger, nullptr, 0);
  close(ready[0]);
  close(ready[1]);

  // The lock there now: the stranger may not even open it.
  EXPECT_EQ(AsStranger([] {
              platform::StationLock theirs;
              platform::StationLockAnswer answer = platform::TakeStationLock(theirs);
              bool opened = open(platform::kStationLockName, O_RDONLY | O_NONBLOCK) >= 0;
              return answer.result == StationLockResult::kNoLock && !opened ? 0 : 1;
            }),
            0);
  platform::ReleaseStationLock(lock);

  // In a directory the stranger may write, a file of theirs at the name is
  // not the station's lock: the run goes on without one and says whose it is.
  dir.Remove(platform::kStationLockName);
  chmod(".", 0777);
  ASSERT_EQ(AsStranger([] {
              int fd = open(platform::kStationLockName, O_RDONLY | O_CREAT | O_EXCL, 0644);
              return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1;
            }),
            0);
  platform::StationLockAnswer answer = platform::TakeStationLock(lock);
  EXPECT_EQ(answer.result, StationLockResult::kNoLock);
  EXPECT_NE(answer.note.find("belongs to user 65534"), std::string::npos) << answer.note;
  platform::ReleaseStationLock(lock);
}

// Made by root in a user's station, the lock is the station user's.
TEST(StationLock, MadeByRootInAUsersStation) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  test_support::StationDir dir;
  ASSERT_EQ(chown(".", kStranger, kStranger), 0);
  platform::StationLock lock;
  EXPECT_EQ(platform::TakeStationLock(lock).result, StationLockResult::kTaken);
  struct stat info {};
  ASSERT_EQ(stat(platform::kStationLockName, &info), 0);
  EXPECT_EQ(info.st_uid, kStranger);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  platform::ReleaseStationLock(lock);
  EXPECT_EQ(AsStranger([] {
              platform::StationLock theirs;
              return platform::TakeStationLock(theirs).result == StationLockResult::kTaken ? 0 : 1;
            }),
            0);
}

}  // namespace
