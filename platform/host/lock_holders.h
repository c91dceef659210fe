// Who holds a lock, for the messages that name the holder.
#pragma once
#include <string>

namespace platform {

// "process 4242 (halvidor)", from /proc; without the name when it cannot be read.
std::string ProcessText(long pid);

// Who holds a flock on the file at `path` (links followed), from
// /proc/locks: "process 4242 (halvidor)"; "another program" when unknown.
std::string FlockHolder(const std::string& path);

}  // namespace platform
