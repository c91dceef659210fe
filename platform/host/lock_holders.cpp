/*
 * Finds a lock's holder by matching the file's device and inode against the kernel's lock table,
 * then has ProcessText add the process's name. A failed lookup still gives words fit for a
 * message.
 */
#include "platform/host/lock_holders.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {

std::string ProcessText(long pid) {
  std::string name;
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::getline(comm, name);
  return "process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")");
}

std::string FlockHolder(const std::string& path) {
  struct stat info{};
  if (stat(path.c_str(), &info) == 0) {
    // Lines such as "1: FLOCK  ADVISORY  WRITE 4242 00:1a:5 0 EOF": the
    // holder's id, then the file system's device (hex) and the inode.
    char wanted[64];
    // Device 0:26 with inode 5 becomes "00:1a:5", the table's own form, so whole strings can be
    // compared.
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long>(info.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
      std::istringstream fields(line);
      std::string number, kind, mode, access, pid, where;
      // A blocked waiter's line has "->" before the kind, which shifts the fields, so it fails the
      // match below.
      fields >> number >> kind >> mode >> access >> pid >> where;
      if (kind == "FLOCK" && where == wanted) return ProcessText(std::atol(pid.c_str()));
    }
  }
  return "another program";
}

}  // namespace platform
