#include "platform/serial_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// A lock file without a process id may be one another program is still
// writing; only an older one is taken for a leftover.
constexpr int kUnwrittenLockSeconds = 5;
constexpr int kAttempts = 3;

// The process id of a lock file: ASCII, as HDB UUCP writes it ("%10d\n").
// 0 when the file holds none; -1 when the file is gone.
long LockPid(const std::string& path, time_t& modified) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? -1 : 0;
  struct stat info{};
  modified = fstat(fd, &info) == 0 ? info.st_mtime : 0;
  char text[32] = {};
  ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  long pid = 0;
  for (ssize_t i = 0; i < got; ++i) {
    if (text[i] == ' ') continue;
    if (text[i] < '0' || text[i] > '9') break;
    pid = pid * 10 + (text[i] - '0');
    if (pid > 1L << 30) return 0;
  }
  return pid;
}

bool Alive(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

std::string Describe(long pid) {
  std::string name;
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::getline(comm, name);
  return "process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")");
}

}  // namespace

std::string LockFileName(const std::string& device) {
  std::string name = device;
  if (name.rfind("/dev/", 0) == 0) {
    name.erase(0, 5);
  } else if (size_t slash = name.rfind('/'); slash != std::string::npos) {
    name.erase(0, slash + 1);
  }
  for (char& c : name)
    if (c == '/') c = '_';
  return "LCK.." + name;
}

LockResult TakeLockFile(const std::string& device, std::string& lock_path, std::string& holder) {
  std::string path = std::string(kLockDirectory) + "/" + LockFileName(device);
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
  // Written whole beside it, then linked into place: another program never
  // reads a lock file half written by this one.
  std::string scratch = std::string(kLockDirectory) + "/LTMP." + std::to_string(getpid());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    unlink(scratch.c_str());
    int fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return LockResult::kNoLocking;
    bool written = write(fd, text, 11) == 11;
    close(fd);
    int linked = written ? link(scratch.c_str(), path.c_str()) : -1;
    int link_error = errno;
    unlink(scratch.c_str());
    if (!written) return LockResult::kNoLocking;
    if (linked == 0) {
      lock_path = path;
      return LockResult::kTaken;
    }
    if (link_error != EEXIST) return LockResult::kNoLocking;

    time_t modified = 0;
    long pid = LockPid(path, modified);
    if (pid < 0) continue;  // gone meanwhile
    if (pid == getpid()) {
      lock_path = path;
      return LockResult::kTaken;
    }
    if (pid > 0 && Alive(pid)) {
      holder = Describe(pid) + ", lock file " + path;
      return LockResult::kHeld;
    }
    if (pid == 0 && std::time(nullptr) - modified < kUnwrittenLockSeconds) {
      holder = "another program, lock file " + path;
      return LockResult::kHeld;
    }
    unlink(path.c_str());  // left by a process that has ended
  }
  holder = "another program, lock file " + path;
  return LockResult::kHeld;
}

void ReleaseLockFile(std::string& lock_path) {
  if (lock_path.empty()) return;
  time_t modified = 0;
  if (LockPid(lock_path, modified) == getpid()) unlink(lock_path.c_str());
  lock_path.clear();
}

std::string FlockHolder(const std::string& device) {
  struct stat info{};
  if (stat(device.c_str(), &info) == 0) {
    // Lines such as "1: FLOCK  ADVISORY  WRITE 4242 00:1a:5 0 EOF": the
    // holder's id, then the file system's device (hex) and the inode.
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long>(info.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
      std::istringstream fields(line);
      std::string number, kind, mode, access, pid, where;
      fields >> number >> kind >> mode >> access >> pid >> where;
      if (kind == "FLOCK" && where == wanted) return Describe(std::atol(pid.c_str()));
    }
  }
  return "another program";
}

}  // namespace platform
