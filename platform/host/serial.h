// The PC's serial ports COM1 and COM2: raw, 8 data bits, no parity, 1 stop
// bit, no flow control, with a receive buffer of 4096 bytes of our own.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/pc.h"

namespace platform {

// Failures carry the codes of the fetch program's error table.
enum class SerialError : int {
  kNone = 0,
  kBadArgument = 5,   // a speed the port cannot take
  kNotReady = 24,     // the device did not take the bytes in time
  kIo = 57,           // input/output error, also a device that went away
  kBadName = 64,      // a name that is no port
  kUnavailable = 68,  // the port's device is not there, or another program has it
  kOverflow = 69,     // more than 4096 received bytes were waiting
  kPermission = 70,   // the device may not be opened
};

std::string SerialErrorText(SerialError error);

// What the fetch program needs of a port. A test puts a scripted one in
// place of the real device.
class SerialPort {
 public:
  static constexpr size_t kReceiveCapacity = 4096;

  virtual ~SerialPort() = default;
  // `name` is "COM1" or "COM2"; `baud_text` the speed in decimal digits,
  // blanks and tabs ignored. Input queued before the open is discarded. A
  // port that another program holds is kUnavailable, and Holder() says who.
  virtual SerialError Open(std::string_view name, std::string_view baud_text) = 0;
  // The number of received bytes waiting in the receive buffer: what the
  // waits below have taken in from the device.
  virtual SerialError Waiting(size_t& count) = 0;
  // The oldest waiting byte; only called when Waiting gave a count above 0.
  virtual uint8_t TakeByte() = 0;
  virtual SerialError Write(std::string_view bytes) = 0;
  // Sleeps until the device receives something, `wake_handle` (the
  // keyboard's input, when not -1) becomes readable, or `duration_ms` has
  // passed, and takes in what the device received. One wait for all of
  // them, so a wait costs nothing while nothing happens.
  virtual SerialError WaitForInput(int duration_ms, int wake_handle = -1) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Who holds the port when the last Open found it in use; else empty.
  virtual std::string Holder() const { return {}; }
};

// The device a port name stands for: a file of that name in the current
// directory (letter case ignored), usually a link to a tty or a
// pseudo-terminal; else /dev/ttyS0 or /dev/ttyS1. Empty for any other name.
std::string SerialDevicePath(std::string_view name);

// The speed of a BaudText field in bits per second, blanks and tabs ignored;
// 0 when it is not one the port can take.
int SerialSpeed(std::string_view baud_text);

// One wait on the PC's keyboard and a port together: it ends when a key
// comes, when the port receives something, or after `wait_ms`; the keys are
// then in the PC's buffer and the port's bytes in its own.
SerialError WaitForKeyOrPort(Pc& pc, SerialPort& port, int wait_ms);

// A port on a Linux tty through termios.
class TermiosPort final : public SerialPort {
 public:
  TermiosPort() = default;
  TermiosPort(const TermiosPort&) = delete;
  TermiosPort& operator=(const TermiosPort&) = delete;
  ~TermiosPort() override { Close(); }

  SerialError Open(std::string_view name, std::string_view baud_text) override;
  // The same for a device path and a speed in bits per second (for tools).
  SerialError OpenDevice(const std::string& path, int bits_per_second);
  SerialError Waiting(size_t& count) override;
  uint8_t TakeByte() override;
  SerialError Write(std::string_view bytes) override;
  SerialError WaitForInput(int duration_ms, int wake_handle = -1) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  std::string Holder() const override { return holder_; }

  // How long a write may wait for the device to take its bytes.
  static constexpr int kWriteWaitMs = 5000;

 private:
  SerialError TakeIn();
  SerialError Configure(int bits_per_second);

  int fd_ = -1;
  std::string lock_path_;  // our UUCP lock file, while the port is open
  std::string holder_;
  std::array<uint8_t, kReceiveCapacity> buffer_{};
  size_t head_ = 0;   // index of the oldest waiting byte
  size_t count_ = 0;  // bytes waiting
};

}  // namespace platform
