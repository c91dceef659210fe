// BREVANOR.INI: the settings record as both programs read it, and the
// PortSpec, dial command and data request the fetch program makes of it
// (sent to a port that only records what it is given).
#include <string>
#include <vector>

#include "halvidor/fetch.h"
#include "platform/host/files.h"
#include "platform/host/serial.h"
#include "shared/config_record.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Each input is written as the settings file and read back two ways, as a raw record and as parsed
// settings, and both answers are checked against the bytes that went in. Settings that are
// accepted then drive opening, dialling and requesting, in that order, over a port that keeps each
// write in a list. That list is the evidence at the end: two exact strings after success, nothing
// at all after a failed opening.
class RecordingPort final : public platform::SerialPort {
 public:
  platform::SerialError Open(std::string_view name, std::string_view baud_text) override {
    // Both values are stored before either is judged, so a refused name or speed can still be seen
    // here while the open flag stays false.
    device = platform::SerialDevicePath(name);
    speed = platform::SerialSpeed(baud_text);
    if (device.empty()) return platform::SerialError::kBadName;
    if (speed == 0) return platform::SerialError::kBadArgument;
    open = true;
    return platform::SerialError::kNone;
  }
  platform::SerialError Waiting(size_t& count) override {
    count = 0;
    return platform::SerialError::kNone;
  }
  uint8_t TakeByte() override { return 0; }
  platform::SerialError Write(std::string_view bytes) override {
    // Copied into a string of its own, since the view need not outlive the call; one entry per
    // call lets the check at the end count the writes.
    written.emplace_back(bytes);
    return platform::SerialError::kNone;
  }
  platform::SerialError WaitForInput(int, int) override { return platform::SerialError::kNone; }
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }

  std::string device;
  int speed = 0;
  bool open = false;
  std::vector<std::string> written;
};

fuzz::MemoryPc* pc = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::MakeScratchDir();
  pc = new fuzz::MemoryPc;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InScratchDir here;
  std::string_view bytes = fuzz::Bytes(data, size);
  uint64_t file_size = fuzz::PutSizedFile("BREVANOR.INI", bytes);
  // Drops the same three bytes that PutSizedFile dropped, so offsets into the view match offsets
  // in the file. A third byte of 0 asks for no hole, and the file is then just the rest.
  if (bytes.substr(0, 2) == fuzz::kLargeFileMark && size >= 3) bytes.remove_prefix(3);
  size = bytes.size();

  // The map: byte 36 alone, under the other spelling of the name.
  std::optional<std::string> record =
      platform::ReadFixedRecord("Brevanor.ini", 36, 1, shared::kConfigFileBytes);
  shared::ConfigReading reading = shared::ReadConfigRecord();
  if (file_size > shared::kConfigFileBytes) {
    // Far larger than a settings file: refused by both, as a file that cannot be read.
    fuzz::Require(!record && reading.ErrorCode == 75 && !reading.ErrorText.empty(),
                  "a settings file past its bound was read");
    return 0;
  }
  // A file of 20 bytes gives a record of 20, one of 50 gives 36, and an empty file must still give
  // a record, of length 0.
  fuzz::Require(record && record->size() == std::min<uint64_t>(file_size, 36),
                "record 1 not as long as it should be");
  size = static_cast<size_t>(std::min<uint64_t>(file_size, 36));

  fuzz::Require((reading.ErrorCode == 0) == (size >= 36),
                "a record of 36 bytes refused, or a shorter one taken");
  if (reading.ErrorCode != 0) {
    fuzz::Require(!reading.ErrorText.empty(), "a refused settings file without a message");
    return 0;
  }
  const shared::ConfigRecord& config = reading.Record;
  // PortName takes bytes 0 to 3, BaudText 4 to 7, PhoneNumber 12 to 24, RequestCode 29 to 34 and
  // MouseFlag 35; bytes 8 to 11 and 25 to 28 are not compared.
  fuzz::Require(config.PortName == bytes.substr(0, 4) && config.BaudText == bytes.substr(4, 4) &&
                    config.PhoneNumber == bytes.substr(12, 13) && config.RequestCode == bytes.substr(29, 6) &&
                    config.MouseFlag == bytes[35],
                "a field not as stored");

  RecordingPort port;
  halvidor::FetchState fetch(pc->pc, port);
  fetch.Config = config;
  try {
    halvidor::OpenPort(fetch);
    halvidor::Dial(fetch);
    halvidor::SendRequest(fetch);
  } catch (const halvidor::FetchError& error) {
    // This port reports errors from Open alone, so a failure has to come before the first write.
    fuzz::Require(error.code() == 64 || error.code() == 5, "a port failure with an unknown code");
    fuzz::Require(port.written.empty(), "bytes sent to a port that did not open");
    return 0;
  }
  fuzz::Require(port.written.size() == 2 && port.written[0] == "ATDT" + config.PhoneNumber + "\r" &&
                    port.written[1] == "F" + config.RequestCode + "\r",
                "the dial command or the request not as the settings give them");
  return 0;
}
