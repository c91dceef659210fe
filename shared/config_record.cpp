/*
 * Reads the first record of the settings file and cuts it into fields by fixed position.
 * ReadConfigRecord reports a failure as a code and a text and leaves the record at its defaults;
 * only a full-length record goes on from there to SplitConfigRecord.
 */
#include "shared/config_record.h"

#include <cerrno>

#include "platform/host/files.h"
#include "shared/result_message.h"

namespace shared {

ConfigRecord SplitConfigRecord(const std::string& record) {
  std::string bytes = record;
  // A shorter record is padded with blanks, so the substr calls and bytes[35] below stay within
  // it.
  bytes.resize(kConfigRecordLength, ' ');
  ConfigRecord config;
  config.PortName = bytes.substr(0, 4);
  config.BaudText = bytes.substr(4, 4);
  config.PhoneNumber = bytes.substr(12, 13);
  config.RequestCode = bytes.substr(29, 6);
  config.MouseFlag = bytes[35];
  return config;
}

ConfigReading ReadConfigRecord() {
  ConfigReading reading;
  errno = 0;
  std::optional<std::string> record =
      platform::ReadFixedRecord(kConfigName, kConfigRecordLength, 1, kConfigFileBytes);
  if (!record) {
    // Kept at once, since building the strings below may change errno.
    int error_number = errno;
    reading.ErrorCode = error_number == ENOENT ? kConfigMissingCode : FileErrorCode(error_number);
    reading.ErrorText = error_number == ENOENT
                            ? std::string(kConfigName) + " not found"
                            : std::string(kConfigName) + " cannot be read: " + platform::ErrorText(error_number);
    return reading;
  }
  // Refused here because SplitConfigRecord would pad it and hide the loss.
  if (record->size() < static_cast<size_t>(kConfigRecordLength)) {
    reading.ErrorCode = kConfigShortCode;
    reading.ErrorText = std::string(kConfigName) + " holds " + std::to_string(record->size()) +
                        " bytes, fewer than the 36 of its record";
    return reading;
  }
  reading.Record = SplitConfigRecord(*record);
  return reading;
}

}  // namespace shared
