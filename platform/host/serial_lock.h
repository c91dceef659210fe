// The lock by which serial programs on Linux keep out of each other's way:
// the UUCP lock file in the lock directory (see LockDirectory) naming the
// device. The serial port takes it, and flock on the open device beside it.
#pragma once
#include <string>

namespace platform {

// "LCK..ttyUSB0" for /dev/ttyUSB0, "LCK..pts_3" for /dev/pts/3.
std::string LockFileName(const std::string& device);

enum class LockResult { kTaken, kHeld, kNoLocking };

// Takes the lock file of `device` (its real path) with this process's id,
// removing the lock of a process that has ended (never a lock another
// program made meanwhile); a lock naming a live process is held, whatever
// its date. Lock
// files are read without waiting, in the ASCII and the older binary form.
// kHeld: a live process has it, or something that is no plain lock file
// stands at its name, and `holder` says who or what. kNoLocking: the
// directory cannot be used (not there, not writable) and no lock is there;
// the port goes on without a lock file.
LockResult TakeLockFile(const std::string& device, std::string& lock_path, std::string& holder);
// Removes the lock file if it still names this process.
void ReleaseLockFile(std::string& lock_path);

}  // namespace platform
