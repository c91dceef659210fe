// One fetch at a time in a station directory: a lock that only the
// station's own user (and root) can take. It is a file of that user in the
// directory that nobody else may open, so no other user of the machine can
// hold it, as anyone can hold a flock on a directory they may read.
#pragma once
#include <string>

namespace platform {

inline constexpr const char* kStationLockName = "HALVIDOR.LCK";

enum class StationLockResult {
  kTaken,   // this run holds it until released
  kHeld,    // another run of the station's user holds it
  kNoLock,  // the directory takes no lock here: the run goes on without one
};

struct StationLockAnswer {
  StationLockResult result = StationLockResult::kNoLock;
  std::string holder;  // kHeld: who, "process 4242 (halvidor)"
  std::string note;    // kNoLock because of what stands at the name: what, for the log
};

// The open lock file; -1 when none is held.
struct StationLock {
  int handle = -1;
};

// Takes the lock in the current directory without waiting. The station's
// user is the directory's owner: the file is made (mode 0600) when missing
// (by root, then given to that user), never opened through a link, and used
// only when it is a plain file of that user; a mode that lets others read
// it is set back to 0600. A link, another user's file or anything else at
// its name is not the station's lock: the run goes on without one, and
// `note` says what stands there.
StationLockAnswer TakeStationLock(StationLock& lock);
void ReleaseStationLock(StationLock& lock);

}  // namespace platform
