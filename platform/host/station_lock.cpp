#include "platform/host/station_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/files.h"
#include "platform/host/lock_holders.h"

namespace platform {

StationLockAnswer TakeStationLock(StationLock& lock) {
  StationLockAnswer answer;
  ReleaseStationLock(lock);
  // The station's user is the directory's owner.
  struct stat directory {};
  if (stat(".", &directory) != 0) return answer;
  const std::string name = ResolveName(kStationLockName);
  // Read-only is enough for flock; O_NONBLOCK so that a FIFO at the name
  // cannot hold the open.
  int fd = open(name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    // What stands there is said; a directory this user may not write, with
    // nothing at the name, takes no lock.
    struct stat there {};
    if (lstat(name.c_str(), &there) == 0)
      answer.note = name + (S_ISLNK(there.st_mode) ? " is a symbolic link" : " is no plain file") +
                    ", not the station's lock";
    return answer;
  }
  struct stat info {};
  bool plain = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // Made by root in a user's station: the file is the station user's.
  if (plain && info.st_uid == 0 && geteuid() == 0 && directory.st_uid != 0 &&
      fchown(fd, directory.st_uid, directory.st_gid) == 0)
    info.st_uid = directory.st_uid;
  if (!plain || info.st_uid != directory.st_uid) {
    answer.note = plain ? name + " belongs to user " + std::to_string(info.st_uid) +
                              ", not to the station's user " + std::to_string(directory.st_uid)
                        : name + " is no plain file, not the station's lock";
    close(fd);
    return answer;
  }
  if ((info.st_mode & 077) != 0 && fchmod(fd, 0600) != 0) {
    answer.note = name + " can be read by other users, and its mode cannot be set back";
    close(fd);
    return answer;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      answer.result = StationLockResult::kHeld;
      answer.holder = FlockHolder(name);
    }
    close(fd);
    return answer;
  }
  lock.handle = fd;
  answer.result = StationLockResult::kTaken;
  return answer;
}

void ReleaseStationLock(StationLock& lock) {
  if (lock.handle >= 0) close(lock.handle);
  lock.handle = -1;
}

}  // namespace platform
