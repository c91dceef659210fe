#include "platform/host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

namespace platform {

namespace {

// Opens without waiting (a FIFO would wait for its other end), then makes
// sure that what was opened is a plain file; its reads and writes block as
// usual afterwards. -1 with errno set when not.
int OpenPlain(const std::string& path, int flags, struct stat& info) {
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  int error = 0;
  if (fstat(fd, &info) != 0) error = errno;
  else if (!S_ISREG(info.st_mode)) error = kNotPlainFile;
  // F_SETFL takes only the status flags of these, and none but O_NONBLOCK is set.
  else if (fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno;
  if (error != 0) {
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// An existing plain file of at most max_bytes, opened for reading, and its
// size: -1 with errno set when it is missing, not a plain file, or larger.
int OpenPlainForReading(const std::string& path, uint64_t max_bytes, uint64_t* size = nullptr) {
  // Looked at before it is opened: opening a device can already act on it.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return -1;
  if (!S_ISREG(info.st_mode)) {
    errno = kNotPlainFile;
    return -1;
  }
  int fd = OpenPlain(path, O_RDONLY, info);
  if (fd >= 0 && static_cast<uint64_t>(info.st_size) > max_bytes) {
    close(fd);
    errno = kFileTooLarge;
    return -1;
  }
  if (size != nullptr) *size = static_cast<uint64_t>(info.st_size);
  return fd;
}

std::FILE* Stream(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, mode);
  if (file == nullptr) {
    int error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

// The directory that holds `path`, flushed so that a rename in it is on the
// disk too. File systems that cannot flush a directory say so with EINVAL;
// that is no failure of the rename.
int SyncDirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  close(fd);
  return error;
}

}  // namespace

DirectoryNames ReadDirectoryNames() {
  DirectoryNames directory;
  DIR* dir = opendir(".");
  if (dir == nullptr) return directory;
  while (dirent* entry = readdir(dir)) directory.names.emplace_back(entry->d_name);
  closedir(dir);
  return directory;
}

std::string ResolveName(const std::string& name, const DirectoryNames& directory) {
  if (name.find('/') != std::string::npos) return name;
  const std::string* found = nullptr;
  for (const std::string& entry : directory.names) {
    if (strcasecmp(entry.c_str(), name.c_str()) != 0) continue;
    if (found == nullptr || std::strcmp(entry.c_str(), found->c_str()) < 0) found = &entry;
  }
  return found == nullptr ? name : *found;
}

std::string ResolveName(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  return ResolveName(name, ReadDirectoryNames());
}

std::FILE* OpenForReading(const std::string& name, uint64_t max_bytes) {
  return Stream(OpenPlainForReading(ResolveName(name), max_bytes), "rb");
}

std::optional<size_t> ReadFileStart(const std::string& name, const DirectoryNames& directory,
                                    uint64_t max_bytes, uint8_t* buffer, size_t size) {
  uint64_t file_size = 0;
  int fd = OpenPlainForReading(ResolveName(name, directory), max_bytes, &file_size);
  if (fd < 0) return std::nullopt;
  // A file read up to its size needs no read that finds its end; one that
  // shows no size (as a kernel's files do) is read until a read finds none.
  const size_t wanted = file_size > 0 ? static_cast<size_t>(std::min<uint64_t>(size, file_size)) : size;
  size_t got = 0;
  int error = 0;
  while (got < wanted) {
    ssize_t read_now = read(fd, buffer + got, size - got);
    if (read_now < 0 && errno == EINTR) continue;
    if (read_now < 0) error = errno;
    if (read_now <= 0) break;
    got += static_cast<size_t>(read_now);
  }
  close(fd);
  if (error != 0) {
    errno = error;
    return std::nullopt;
  }
  return got;
}

std::FILE* CreateForWriting(const std::string& name) {
  std::string path = ResolveName(name);
  struct stat info {};
  int flags = O_WRONLY | O_TRUNC | O_NOFOLLOW;
  if (lstat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return nullptr;
    // New: nothing may have taken the name since it was looked at.
    flags |= O_CREAT | O_EXCL;
  } else if (S_ISLNK(info.st_mode)) {
    // A link to a plain file is written through, as it always was; a link
    // to nothing would create its target wherever that is.
    if (stat(path.c_str(), &info) != 0) return nullptr;
    flags &= ~O_NOFOLLOW;
  }
  if ((flags & O_CREAT) == 0 && !S_ISREG(info.st_mode)) {
    errno = kNotPlainFile;
    return nullptr;
  }
  return Stream(OpenPlain(path, flags, info), "wb");
}

std::FILE* CreateNew(const std::string& name) {
  std::string path = ResolveName(name);
  auto unbuffered = [](int fd) {
    std::FILE* file = Stream(fd, "ab");
    if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
  };
  // Someone may change the entry between the look and the open: the open
  // then fails or finds another file, and the look is made once more.
  for (int attempt = 0; attempt < 3; ++attempt) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) return nullptr;
      int fd = OpenPlain(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND, info);
      if (fd >= 0) return unbuffered(fd);
      if (errno != EEXIST) return nullptr;
      continue;
    }
    if (S_ISREG(info.st_mode)) {
      // The station's own file, emptied where it stands (a directory that
      // takes no new entries still keeps it); a file with other names too
      // is one a link leads to, and only its name here is removed.
      int fd = OpenPlain(path, O_WRONLY | O_NOFOLLOW | O_APPEND, info);
      if (fd < 0) {
        if (errno == ELOOP) continue;
        return nullptr;
      }
      if (info.st_nlink == 1) {
        if (ftruncate(fd, 0) == 0) return unbuffered(fd);
        int error = errno;
        close(fd);
        errno = error;
        return nullptr;
      }
      close(fd);
    } else if (S_ISLNK(info.st_mode)) {
      // A link to a device, a FIFO or a directory is refused as that is;
      // a link to a file, or to nothing, gives way to a new file.
      struct stat target {};
      if (stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
        errno = kNotPlainFile;
        return nullptr;
      }
    } else {
      errno = kNotPlainFile;
      return nullptr;
    }
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return nullptr;
  }
  errno = EEXIST;
  return nullptr;
}

std::FILE* OpenForAppending(const std::string& name) {
  struct stat info {};
  std::FILE* file = Stream(OpenPlain(ResolveName(name), O_WRONLY | O_APPEND | O_NOFOLLOW, info), "ab");
  if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

bool LockedByOther(std::FILE* file) {
  int fd = fileno(file);
  if (flock(fd, LOCK_SH | LOCK_NB) != 0) return errno == EWOULDBLOCK;
  flock(fd, LOCK_UN);
  return false;
}

bool LockFile(std::FILE* file) { return flock(fileno(file), LOCK_EX | LOCK_NB) == 0; }

int ReplaceFile(const std::string& name, const std::string& temp_name, std::string_view bytes) {
  std::string target = ResolveName(name);
  struct stat info {};
  // The rename replaces a link itself, never what it points to.
  if (lstat(target.c_str(), &info) == 0) {
    if (!S_ISLNK(info.st_mode) && !S_ISREG(info.st_mode)) return kNotPlainFile;
  } else if (errno != ENOENT) {
    return errno;
  }
  if (unlink(temp_name.c_str()) != 0 && errno != ENOENT) return errno;
  int fd = open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int error = WriteAll(fd, bytes);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temp_name.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temp_name.c_str());
    return error;
  }
  return SyncDirectoryOf(target);
}

std::optional<std::string> ReadWholeFile(const std::string& name, uint64_t max_bytes) {
  uint64_t size = 0;
  int fd = OpenPlainForReading(ResolveName(name), max_bytes, &size);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> whole;
  int error = 0;
  try {
    // Room for the file as it was looked at and one byte more: a file that
    // grew since then reads on, and one byte past the bound tells it is too large.
    const uint64_t past_bound = max_bytes == UINT64_MAX ? max_bytes : max_bytes + 1;
    std::string bytes(static_cast<size_t>(size) + 1, '\0');
    size_t got = 0;
    for (;;) {
      if (got == bytes.size()) {
        if (got > max_bytes) {
          error = kFileTooLarge;
          break;
        }
        bytes.resize(static_cast<size_t>(std::min<uint64_t>(past_bound, 2 * static_cast<uint64_t>(got))));
      }
      ssize_t read_now = read(fd, bytes.data() + got, bytes.size() - got);
      if (read_now < 0 && errno == EINTR) continue;
      if (read_now < 0) error = errno;
      if (read_now <= 0) break;
      got += static_cast<size_t>(read_now);
    }
    if (error == 0) {
      bytes.resize(got);
      whole = std::move(bytes);
    }
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  close(fd);
  if (error != 0) errno = error;
  return whole;
}

std::optional<std::string> ReadFixedRecord(const std::string& name, int length, int number,
                                           uint64_t max_bytes) {
  std::FILE* file = OpenForReading(name, max_bytes);
  if (file == nullptr) return std::nullopt;
  std::string record(static_cast<size_t>(length), '\0');
  size_t got = 0;
  errno = 0;
  if (std::fseek(file, static_cast<long>(length) * (number - 1), SEEK_SET) == 0)
    got = std::fread(record.data(), 1, record.size(), file);
  int error = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
  std::fclose(file);
  if (error != 0) {
    errno = error;
    return std::nullopt;
  }
  record.resize(got);
  return record;
}

FileStamp StampOf(const std::string& name) {
  FileStamp stamp;
  struct stat info {};
  if (stat(ResolveName(name).c_str(), &info) != 0) return stamp;
  stamp.exists = true;
  stamp.inode = info.st_ino;
  stamp.modified_ns = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  stamp.size = info.st_size;
  return stamp;
}

PathKind KindOf(const std::string& path, bool follow_links) {
  PathKind kind;
  struct stat info {};
  const int got = follow_links ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
  if (got != 0) {
    kind.error = errno;
    return kind;
  }
  kind.exists = true;
  kind.plain = S_ISREG(info.st_mode);
  kind.device = static_cast<uint64_t>(info.st_dev);
  kind.inode = static_cast<uint64_t>(info.st_ino);
  return kind;
}

int ChangeDirectory(const std::string& path) { return chdir(path.c_str()) == 0 ? 0 : errno; }

int CheckDirectory(const std::string& path, bool writable) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  if (writable && access(path.c_str(), W_OK | X_OK) != 0) return errno;
  return 0;
}

std::string ErrorText(int error_number) {
  if (error_number == kNotPlainFile) return "not a plain file";
  if (error_number == kFileTooLarge) return "far larger than a file of its kind";
  return std::strerror(error_number);
}

}  // namespace platform
