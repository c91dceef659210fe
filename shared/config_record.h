// BREVANOR.INI: the station's settings record, 36 bytes used as stored.
#pragma once
#include <cstdint>
#include <string>

namespace shared {

inline constexpr const char* kConfigName = "BREVANOR.INI";
constexpr int kConfigRecordLength = 36;
// A file of fixed records of which the first is used; anything far larger
// is no settings file.
constexpr uint64_t kConfigFileBytes = 64 * 1024;

// Codes of a settings file that cannot be used; "file not found" and
// "input past end of file" are the PC's own numbers for these.
constexpr int kConfigMissingCode = 53;
constexpr int kConfigShortCode = 62;

struct ConfigRecord {
  std::string PortName;     // bytes 1-4, "COM1" or "COM2"
  std::string BaudText;     // bytes 5-8, the speed in digits
  std::string PhoneNumber;  // bytes 13-25, all 13 are dialled
  std::string RequestCode;  // bytes 30-35, all 6 are sent
  char MouseFlag = ' ';     // byte 36, "N" or "n": no mouse
};

// The fields of a 36-byte record; nothing in them is checked.
ConfigRecord SplitConfigRecord(const std::string& record);

struct ConfigReading {
  ConfigRecord Record;
  int ErrorCode = 0;  // 0, or the code of why the file could not be used
  std::string ErrorText;  // what is wrong, for a message on the screen
};

// Record 1 of BREVANOR.INI (letter case ignored). A missing file is never
// created; a file shorter than one record is refused.
ConfigReading ReadConfigRecord();

}  // namespace shared
