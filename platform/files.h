// Files in the current directory, named as on the PC: letter case is ignored.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The entry of the directory that matches name ignoring letter case; the
// name itself when none does. Names with a directory part are used as given.
std::string ResolveName(const std::string& name);

// Opens an existing file for reading; nullptr (errno set) when it is missing.
// Never creates a file.
std::FILE* OpenForReading(const std::string& name);

// Creates the file anew for writing, replacing the entry that matches its name.
std::FILE* CreateForWriting(const std::string& name);
// The same, every write then going to the end of the file: two programs
// writing one log add whole lines after each other, never over each other.
std::FILE* CreateForAppending(const std::string& name);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& name);

// Record `number` (from 1) of a file of fixed records of `length` bytes.
// A record cut short by the end of the file is returned as far as it goes.
std::optional<std::string> ReadFixedRecord(const std::string& name, int length, int number);

// The text of errno for messages.
std::string ErrorText(int error_number);

}  // namespace platform
