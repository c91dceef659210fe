#include "platform/host/serial_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/host/environment.h"
#include "platform/host/lock_holders.h"

namespace platform {

namespace {

// A lock file without a process id may be one another program is still
// writing; only an older one is taken for a leftover.
constexpr int kUnwrittenLockSeconds = 5;
// Rounds of "take, or look and clear a leftover": enough for several
// programs clearing the same leftover at once to settle who has it.
constexpr int kAttempts = 20;
constexpr useconds_t kContendedPauseUs = 5000;

// What stands at the lock file's name.
enum class Look {
  kNone,     // nothing: the name is free
  kLive,     // a live process's lock, or one still being written
  kOurs,     // names this process
  kStale,    // left by a process that has ended
  kForeign,  // not a plain file, or one that cannot be read: held, by whom unknown
};

struct LockLook {
  Look look = Look::kNone;
  long pid = 0;
  std::string what;  // for kForeign: what stands there
  int fd = -1;       // the file read, kept open for the take-over of a leftover
};

std::string KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no plain file";
}

// The process id a lock file holds: ASCII as HDB UUCP writes it ("%10d\n"),
// or the older binary form (the id as the machine's 4-byte integer). 0 when
// it holds none.
long PidOfText(const char* text, ssize_t got) {
  // Four bytes with a NUL among them are the binary form, whatever digits
  // the id's low bytes happen to spell ("13\0\0" is 13105, not 13).
  if (got == 4 && std::memchr(text, '\0', 4) != nullptr) {
    int32_t binary = 0;
    std::memcpy(&binary, text, sizeof binary);
    return binary > 0 ? binary : 0;
  }
  long pid = 0;
  ssize_t i = 0;
  while (i < got && text[i] == ' ') ++i;
  ssize_t digits_from = i;
  while (i < got && text[i] >= '0' && text[i] <= '9') {
    pid = pid * 10 + (text[i] - '0');
    if (pid > 1L << 30) return 0;
    ++i;
  }
  bool ascii = i > digits_from && (i == got || text[i] == '\n' || text[i] == ' ' || text[i] == '\0');
  if (ascii) return pid;
  if (got == 4) {
    int32_t binary = 0;
    std::memcpy(&binary, text, sizeof binary);
    return binary > 0 ? binary : 0;
  }
  return 0;
}

bool Alive(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// Looks at the lock file at `path` without ever waiting: only a plain file
// is opened, and never through a link.
LockLook LookAt(const std::string& path) {
  LockLook look;
  struct stat entry {};
  if (lstat(path.c_str(), &entry) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return look;  // no lock can stand there
    look.look = Look::kForeign;
    look.what = std::string("unreadable (") + std::strerror(errno) + ")";
    return look;
  }
  if (!S_ISREG(entry.st_mode)) {
    look.look = Look::kForeign;
    look.what = KindOf(entry.st_mode);
    return look;
  }
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    int error = errno;
    if (fd >= 0) close(fd);
    if (fd < 0 && error == ENOENT) return look;  // gone meanwhile
    look.look = Look::kForeign;
    look.what = fd < 0 ? std::string("unreadable (") + std::strerror(error) + ")" : KindOf(info.st_mode);
    return look;
  }
  char text[32] = {};
  ssize_t got = read(fd, text, sizeof text - 1);
  look.fd = fd;
  look.pid = got > 0 ? PidOfText(text, got) : 0;
  // A live process named in it holds it, whatever the file's date: the wall
  // clock may have been set forward since the lock was taken (a machine
  // without a clock battery, the time server late), so a date is no proof
  // that the lock is from before the boot.
  if (look.pid == getpid()) {
    look.look = Look::kOurs;
  } else if (look.pid > 0) {
    look.look = Alive(look.pid) ? Look::kLive : Look::kStale;
  } else {
    look.look = std::time(nullptr) - info.st_mtime < kUnwrittenLockSeconds ? Look::kLive : Look::kStale;
  }
  return look;
}

void Forget(LockLook& look) {
  if (look.fd >= 0) close(look.fd);
  look.fd = -1;
}

enum class Clearing { kCleared, kContended, kCannot };

// Removes the leftover that was read, and nothing else: whoever clears it
// holds its flock, and removes the name only while it still is that file.
// A program that took the name meanwhile keeps its lock.
Clearing ClearLeftover(const std::string& path, const LockLook& look) {
  if (flock(look.fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? Clearing::kContended : Clearing::kCannot;
  struct stat read_one {}, named {};
  Clearing result = Clearing::kContended;
  if (fstat(look.fd, &read_one) == 0 && lstat(path.c_str(), &named) == 0 && read_one.st_dev == named.st_dev &&
      read_one.st_ino == named.st_ino) {
    result = unlink(path.c_str()) == 0 || errno == ENOENT ? Clearing::kCleared : Clearing::kCannot;
  }
  flock(look.fd, LOCK_UN);
  return result;
}

std::string HolderOf(const LockLook& look, const std::string& path) {
  if (look.look == Look::kForeign)
    return "an unknown program: " + path + " is " + look.what + ", not a lock file";
  if (look.pid > 0) return ProcessText(look.pid) + ", lock file " + path;
  return "another program, lock file " + path;
}

// A new file beside the lock holding `text`, under a name nobody can
// foresee; its path, or empty when the directory takes no file.
std::string WriteScratch(const std::string& directory, const char* text, size_t length) {
  std::string name = directory + "/LTMP.XXXXXX";
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return "";
  bool written = fchmod(fd, 0644) == 0 && write(fd, text, length) == static_cast<ssize_t>(length);
  if (close(fd) != 0) written = false;
  if (!written) {
    unlink(name.c_str());
    return "";
  }
  return name;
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
  const std::string directory = LockDirectory();
  const std::string path = directory + "/" + LockFileName(device);
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
  // Written whole beside it, then linked into place: another program never
  // reads a lock file half written by this one.
  const std::string scratch = WriteScratch(directory, text, 11);
  LockResult result = LockResult::kHeld;
  holder = "another program, lock file " + path;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int link_error = EEXIST;
    if (!scratch.empty()) {
      if (link(scratch.c_str(), path.c_str()) == 0) {
        lock_path = path;
        result = LockResult::kTaken;
        break;
      }
      link_error = errno;
    }
    // Whether or not this program can lock, a lock already there counts.
    LockLook look = LookAt(path);
    if (look.look == Look::kNone) {
      Forget(look);
      if (scratch.empty() || link_error != EEXIST) {
        result = LockResult::kNoLocking;
        break;
      }
      continue;  // gone meanwhile
    }
    if (look.look == Look::kOurs) {
      Forget(look);
      lock_path = path;
      result = LockResult::kTaken;
      break;
    }
    if (look.look == Look::kLive || look.look == Look::kForeign) {
      holder = HolderOf(look, path);
      Forget(look);
      result = LockResult::kHeld;
      break;
    }
    // A leftover: cleared, then taken on the next round.
    Clearing cleared = ClearLeftover(path, look);
    Forget(look);
    if (cleared == Clearing::kCannot) {
      holder = "a leftover lock file that cannot be removed, " + path;
      result = LockResult::kHeld;
      break;
    }
    if (scratch.empty()) {
      result = LockResult::kNoLocking;
      break;
    }
    if (cleared == Clearing::kContended) usleep(kContendedPauseUs);
  }
  if (!scratch.empty()) unlink(scratch.c_str());
  return result;
}

void ReleaseLockFile(std::string& lock_path) {
  if (lock_path.empty()) return;
  LockLook look = LookAt(lock_path);
  if (look.look == Look::kOurs) unlink(lock_path.c_str());
  Forget(look);
  lock_path.clear();
}

}  // namespace platform
