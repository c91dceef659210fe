/*
 * Writes a set of files into a directory through one held descriptor, in two passes.
 * ReplaceFilesAt has WriteNewAt put each file's bytes beside its target, and the renames begin
 * only once every write has succeeded. Errors come back up as errno values, 0 meaning success.
 */
#include "platform/host/directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

int HeldDirectory::Open(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // The deleter closes the descriptor with the last shared copy; opening again gives up only this
  // object's share of the earlier one.
  fd_ = std::shared_ptr<const int>(new int(fd), [](const int* p) {
    close(*p);
    delete p;
  });
  return 0;
}

namespace {

int WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    // A write that takes nothing would make this loop run for ever, so it ends as an I/O error.
    if (wrote == 0) return EIO;
    bytes.remove_prefix(static_cast<size_t>(wrote));
  }
  return 0;
}

int WriteNewAt(int dir, const std::string& temp, std::string_view bytes) {
  if (unlinkat(dir, temp.c_str(), 0) != 0 && errno != ENOENT) return errno;
  int fd = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int error = WriteAllTo(fd, bytes);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

int ReplaceFilesAt(const HeldDirectory& directory, std::span<const NamedBytes> files, std::string& failed) {
  failed.clear();
  if (!directory.IsOpen()) return EBADF;
  const int dir = directory.fd();
  std::vector<std::string> temps;
  int error = 0;
  for (const NamedBytes& file : files) {
    // Listed before the write, so that the cleanup below also removes a half-written file.
    temps.push_back(file.name + ".new");
    error = WriteNewAt(dir, temps.back(), file.bytes);
    if (error != 0) {
      failed = file.name;
      break;
    }
  }
  for (size_t i = 0; error == 0 && i < files.size(); ++i) {
    if (renameat(dir, temps[i].c_str(), dir, files[i].name.c_str()) != 0) {
      error = errno;
      failed = files[i].name;
    }
  }
  if (error != 0) {
    // If the second of three renames fails, the first file stays replaced; its temporary name is
    // gone already, and the other two are removed here.
    for (const std::string& temp : temps) unlinkat(dir, temp.c_str(), 0);
    return error;
  }
  return fsync(dir) == 0 || errno == EINVAL ? 0 : errno;
}

}  // namespace platform
