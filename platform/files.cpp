/*
 * Opens, creates and reads files whose names may differ in letter case from those on disk. Reading
 * takes whichever spelling ResolveName finds, while creating removes that file first and uses the
 * caller's spelling. Failures come back as a null file or nullopt.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

// An exact match wins, then the first entry in directory order that differs only in case. With no
// match the name comes back unchanged.
std::string ResolveName(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  if (access(name.c_str(), F_OK) == 0) return name;
  DIR* dir = opendir(".");
  if (dir == nullptr) return name;
  std::string found = name;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

std::FILE* OpenForReading(const std::string& name) {
  return std::fopen(ResolveName(name).c_str(), "rb");
}

std::FILE* CreateForWriting(const std::string& name) {
  std::string existing = ResolveName(name);
  // Otherwise DATA.TXT would stay beside a new data.txt.
  if (existing != name) unlink(existing.c_str());
  return std::fopen(name.c_str(), "wb");
}

std::FILE* CreateForAppending(const std::string& name) {
  std::FILE* file = CreateForWriting(name);
  if (file == nullptr) return nullptr;
  int fd = fileno(file);
  // F_SETFL replaces the status flags, so the present ones are read and kept.
  int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags | O_APPEND) == -1) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

std::optional<std::string> ReadWholeFile(const std::string& name) {
  std::FILE* file = OpenForReading(name);
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  // fread returns 0 at the end and on an error alike; only ferror, asked before closing, tells
  // them apart.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return bytes;
}

// Records count from 1: with length 128, number 3 starts at byte 256. A record cut off by the
// file's end comes back short, one beyond it empty.
std::optional<std::string> ReadFixedRecord(const std::string& name, int length, int number) {
  std::FILE* file = OpenForReading(name);
  if (file == nullptr) return std::nullopt;
  std::string record(static_cast<size_t>(length), '\0');
  size_t got = 0;
  if (std::fseek(file, static_cast<long>(length) * (number - 1), SEEK_SET) == 0)
    got = std::fread(record.data(), 1, record.size(), file);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  record.resize(got);
  return record;
}

std::string ErrorText(int error_number) { return std::strerror(error_number); }

}  // namespace platform
