// A directory held open from the start: files are written relative to it,
// so a link or another directory put in its place later is not followed.
#pragma once
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// The open directory; closed when the last copy goes.
class HeldDirectory {
 public:
  HeldDirectory() = default;
  bool IsOpen() const { return fd_ != nullptr; }
  int fd() const { return fd_ ? *fd_ : -1; }
  // Opens `path` (following a link there now, once); 0 or the errno.
  int Open(const std::string& path);

 private:
  std::shared_ptr<const int> fd_;
};

struct NamedBytes {
  std::string name;  // a plain name inside the directory
  std::string_view bytes;
};

// Replaces a set of files together: every file is first written whole as
// NAME.new (created new and exclusively, a link or an old copy there
// removed first, never followed) and flushed to the disk; only then are
// they renamed over their names, in the order given, and the directory
// flushed. A failure while writing (a full disk) renames none and leaves
// no copy: the set there stays the last whole one. Returns 0 or the errno,
// with `failed` the name it concerns.
int ReplaceFilesAt(const HeldDirectory& directory, std::span<const NamedBytes> files, std::string& failed);

}  // namespace platform
