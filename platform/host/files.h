// Files in the current directory, named as on the PC: letter case is ignored.
// A station file is a plain file: a FIFO, a device or a directory under its
// name is refused at once, and nothing here opens a file in a way that can
// wait. Failures set errno, to the system's own code or to one of these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Refusals of this layer, reported through errno beside the system's codes.
constexpr int kNotPlainFile = 0x10001;  // a FIFO, a device, a directory, a socket
constexpr int kFileTooLarge = 0x10002;  // larger than the reader's bound

// The entry of the directory that matches name ignoring letter case; the
// name itself when none does. Of two or more spellings, the first in byte
// order, whatever the spelling asked for, so that every reader and writer
// of a name takes the same file. Names with a directory part are used as given.
std::string ResolveName(const std::string& name);

// The names in the current directory, read at one moment: a step that opens
// many files (the strips of the area map) looks them all up in one reading
// of the directory, which costs more than opening a file.
struct DirectoryNames {
  std::vector<std::string> names;
};
DirectoryNames ReadDirectoryNames();
// As ResolveName, among the names read.
std::string ResolveName(const std::string& name, const DirectoryNames& directory);

// Opens an existing plain file of at most max_bytes for reading; nullptr
// (errno set) when it is missing, not a plain file, or larger. Never creates
// a file and never waits.
std::FILE* OpenForReading(const std::string& name, uint64_t max_bytes);

// Opens the file for writing from its start, emptied: the entry that matches
// its name, or a new one. Refuses what is not a plain file, and a link to
// nothing (writing would make a file wherever it points).
std::FILE* CreateForWriting(const std::string& name);

// Makes the file new and empty under the spelling that is there, never
// writing through a link: a link at its name (or a file with other names
// too) is removed and a file created exclusively in its place; the
// station's own plain file is emptied where it stands. Refuses a FIFO, a
// device or a directory, and a link to one. Unbuffered, and
// every write goes to the file's end: a line written in one fwrite is
// never split by a second writer.
std::FILE* CreateNew(const std::string& name);
// An existing plain file (never through a link) opened so that every write
// goes to its end, unbuffered: each fwrite is one append. nullptr (errno
// set) when missing or no plain file.
std::FILE* OpenForAppending(const std::string& name);

// Whether another process holds an exclusive flock on the open file.
bool LockedByOther(std::FILE* file);
// Takes an exclusive flock on the open file, without waiting; false when
// another process has it.
bool LockFile(std::FILE* file);

// Replaces the file whole or not at all: `bytes` go to temp_name (beside
// it, in the same directory), created new and exclusively (a copy of an
// earlier run, or a link in its place, is removed, never followed), flushed
// to the disk, then renamed over the entry that matches name (a link there
// is replaced, not written through), and the directory flushed after it.
// Readers see the old file or the new one, never a part. On a failure the
// old file stays and no copy is left. Returns 0 or the errno.
int ReplaceFile(const std::string& name, const std::string& temp_name, std::string_view bytes);

// The whole file, or nothing (errno set) when it cannot be read, is not a
// plain file, holds more than max_bytes, or finds no memory (ENOMEM).
std::optional<std::string> ReadWholeFile(const std::string& name, uint64_t max_bytes);

// The first bytes of a file, as many as `size` holds, read in one go into
// `buffer`: the number read (fewer at the end of the file), or nothing
// (errno set) when it is missing, not a plain file, holds more than
// max_bytes or cannot be read. Its name is looked up in `directory`.
std::optional<size_t> ReadFileStart(const std::string& name, const DirectoryNames& directory,
                                    uint64_t max_bytes, uint8_t* buffer, size_t size);

// Record `number` (from 1) of a file of fixed records of `length` bytes, of
// at most max_bytes. A record cut short by the end of the file is returned
// as far as it goes.
std::optional<std::string> ReadFixedRecord(const std::string& name, int length, int number,
                                           uint64_t max_bytes);

// What tells whether a file was rewritten: its entry, time and size.
struct FileStamp {
  bool exists = false;
  uint64_t inode = 0;
  int64_t modified_ns = 0;
  int64_t size = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& name);

// What stands at a path: as it is (a link not followed) or as it leads.
struct PathKind {
  bool exists = false;
  bool plain = false;  // a plain file
  uint64_t device = 0, inode = 0;
  int error = 0;       // the errno where it could not be looked at
};
PathKind KindOf(const std::string& path, bool follow_links);

// Makes `path` the current directory: 0 or the errno.
int ChangeDirectory(const std::string& path);

// 0 when the path names a directory (links followed) that this program may
// create files in (when `writable`); else ENOENT, ENOTDIR, EACCES and the like.
int CheckDirectory(const std::string& path, bool writable);

// The text of an errno (or of a refusal above) for messages.
std::string ErrorText(int error_number);

}  // namespace platform
