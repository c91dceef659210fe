#include "platform/host/serial.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host/files.h"
#include "platform/host/lock_holders.h"
#include "platform/host/serial_lock.h"

namespace platform {

namespace {

struct SpeedEntry {
  int bits_per_second;
  speed_t code;
};

constexpr SpeedEntry kSpeeds[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},
    {200, B200},     {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200},
};

speed_t SpeedCode(int bits_per_second) {
  for (const SpeedEntry& entry : kSpeeds)
    if (entry.bits_per_second == bits_per_second) return entry.code;
  return B0;
}

SerialError OpenFailure(int error_number) {
  switch (error_number) {
    case ENOENT: case ENXIO: case ENODEV: case ENOTDIR: case ELOOP:
      return SerialError::kUnavailable;
    case EACCES: case EPERM: case EROFS:
      return SerialError::kPermission;
    case EBUSY:
      return SerialError::kNotReady;
    default:
      return SerialError::kIo;
  }
}

// A ttyS node can be there without a UART behind it.
bool NoHardwareBehind(int fd) {
  serial_struct info{};
  return ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN;
}

}  // namespace

std::string SerialErrorText(SerialError error) {
  switch (error) {
    case SerialError::kNone: return "no error";
    case SerialError::kBadArgument: return "the port cannot take that speed";
    case SerialError::kNotReady: return "the port did not become ready";
    case SerialError::kIo: return "input/output error on the port";
    case SerialError::kBadName: return "no such port name (COM1 or COM2)";
    case SerialError::kUnavailable: return "the port's device is not there";
    case SerialError::kOverflow: return "receive buffer overflow";
    case SerialError::kPermission: return "permission to open the port denied";
  }
  return "unknown port error";
}

std::string SerialDevicePath(std::string_view name) {
  const char* fallback = nullptr;
  std::string wanted(name);
  if (strcasecmp(wanted.c_str(), "COM1") == 0) fallback = "/dev/ttyS0";
  else if (strcasecmp(wanted.c_str(), "COM2") == 0) fallback = "/dev/ttyS1";
  else return "";
  // A link that points nowhere still names the port: opening it then fails
  // as a missing device instead of reaching for another one.
  std::string local = ResolveName(wanted);
  struct stat entry{};
  if (lstat(local.c_str(), &entry) == 0) return local;
  return fallback;
}

int SerialSpeed(std::string_view baud_text) {
  int value = 0;
  bool digits = false;
  for (char c : baud_text) {
    if (c == ' ' || c == '\t') continue;
    if (c < '0' || c > '9') return 0;
    digits = true;
    value = value * 10 + (c - '0');
    if (value > 1000000) return 0;
  }
  if (!digits || SpeedCode(value) == B0) return 0;
  return value;
}

SerialError TermiosPort::Open(std::string_view name, std::string_view baud_text) {
  Close();
  holder_.clear();
  std::string path = SerialDevicePath(name);
  if (path.empty()) return SerialError::kBadName;
  int speed = SerialSpeed(baud_text);
  if (speed == 0) return SerialError::kBadArgument;
  return OpenDevice(path, speed);
}

SerialError TermiosPort::OpenDevice(const std::string& path, int bits_per_second) {
  Close();
  holder_.clear();
  if (SpeedCode(bits_per_second) == B0) return SerialError::kBadArgument;
  // The locks name the device itself, not the link in the station.
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return OpenFailure(errno);
  std::string device = real;
  free(real);

  // The lock file first: a port in use is left as its holder has it, not
  // even opened.
  std::string holder;
  if (TakeLockFile(device, lock_path_, holder) == LockResult::kHeld) {
    holder_ = device + " is held by " + holder;
    return SerialError::kUnavailable;
  }
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int error_number = errno;
    ReleaseLockFile(lock_path_);
    if (error_number == EBUSY) {
      holder_ = device + " is held by another program, for its exclusive use";
      return SerialError::kUnavailable;
    }
    return OpenFailure(error_number);
  }
  auto fail = [this, fd](SerialError error) {
    close(fd);
    ReleaseLockFile(lock_path_);
    return error;
  };
  if (isatty(fd) != 1 || NoHardwareBehind(fd)) return fail(SerialError::kUnavailable);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    holder_ = device + " is held by " + FlockHolder(device);
    return fail(SerialError::kUnavailable);
  }
  // Later opens fail (except root's) until the port is closed.
  ioctl(fd, TIOCEXCL);
  fd_ = fd;
  SerialError error = Configure(bits_per_second);
  if (error != SerialError::kNone) Close();
  return error;
}

SerialError TermiosPort::Configure(int bits_per_second) {
  termios settings{};
  if (tcgetattr(fd_, &settings) != 0) return SerialError::kIo;
  cfmakeraw(&settings);
  settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  // HUPCL: closing the port drops DTR, which hangs a modem up (&D2)
  // whatever the device's default.
  settings.c_cflag |= CS8 | CLOCAL | CREAD | HUPCL;
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  // Reads never block (O_NONBLOCK); with VMIN 0 an empty read would look
  // like the end of input, so keep cfmakeraw's VMIN 1.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  speed_t code = SpeedCode(bits_per_second);
  if (cfsetispeed(&settings, code) != 0 || cfsetospeed(&settings, code) != 0) return SerialError::kBadArgument;
  if (tcsetattr(fd_, TCSANOW, &settings) != 0)
    return errno == EINVAL ? SerialError::kBadArgument : SerialError::kIo;
  termios taken{};
  if (tcgetattr(fd_, &taken) != 0) return SerialError::kIo;
  if (cfgetospeed(&taken) != code) return SerialError::kBadArgument;

  // A UART opened afresh holds nothing; a pseudo-terminal keeps what was
  // written while nobody had it open.
  tcflush(fd_, TCIFLUSH);
  uint8_t scrap[256];
  while (read(fd_, scrap, sizeof scrap) > 0) {
  }
  head_ = 0;
  count_ = 0;
  return SerialError::kNone;
}

SerialError TermiosPort::TakeIn() {
  if (fd_ < 0) return SerialError::kIo;
  while (count_ < buffer_.size()) {
    size_t tail = (head_ + count_) % buffer_.size();
    size_t room = tail >= head_ ? buffer_.size() - tail : head_ - tail;
    ssize_t got = read(fd_, buffer_.data() + tail, room);
    if (got > 0) {
      count_ += static_cast<size_t>(got);
      // A short read took all there was; the next wait takes the rest.
      if (static_cast<size_t>(got) < room && count_ < buffer_.size()) return SerialError::kNone;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return SerialError::kNone;
    return SerialError::kIo;  // end of input or EIO: the device went away
  }
  // The buffer is full: one byte more waiting is an overflow. What was
  // received is lost then, as it would be in the UART's buffer.
  uint8_t extra = 0;
  ssize_t got = read(fd_, &extra, 1);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
    return SerialError::kNone;
  if (got <= 0) return SerialError::kIo;
  uint8_t scrap[256];
  while (read(fd_, scrap, sizeof scrap) > 0) {
  }
  head_ = 0;
  count_ = 0;
  return SerialError::kOverflow;
}

SerialError TermiosPort::Waiting(size_t& count) {
  count = count_;
  return fd_ < 0 ? SerialError::kIo : SerialError::kNone;
}

uint8_t TermiosPort::TakeByte() {
  if (count_ == 0) return 0;
  uint8_t byte = buffer_[head_];
  head_ = (head_ + 1) % buffer_.size();
  --count_;
  return byte;
}

SerialError TermiosPort::Write(std::string_view bytes) {
  if (fd_ < 0) return SerialError::kIo;
  int waited_ms = 0;
  constexpr int kStepMs = 50;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = write(fd_, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (waited_ms >= kWriteWaitMs) return SerialError::kNotReady;
      pollfd ready{fd_, POLLOUT, 0};
      poll(&ready, 1, kStepMs);
      if ((ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return SerialError::kIo;
      waited_ms += kStepMs;
      continue;
    }
    return SerialError::kIo;
  }
  return SerialError::kNone;
}

SerialError TermiosPort::WaitForInput(int duration_ms, int wake_handle) {
  if (fd_ < 0) return SerialError::kIo;
  pollfd ready[2] = {{fd_, POLLIN, 0}, {wake_handle, POLLIN, 0}};
  int result = poll(ready, wake_handle >= 0 ? 2 : 1, duration_ms < 0 ? 0 : duration_ms);
  if (result < 0 && errno != EINTR) return SerialError::kIo;
  if ((ready[0].revents & (POLLERR | POLLNVAL)) != 0) return SerialError::kIo;
  if ((ready[0].revents & (POLLIN | POLLHUP)) == 0) return SerialError::kNone;
  SerialError error = TakeIn();
  if (error != SerialError::kNone) return error;
  // A hang-up with nothing left to read would wake every poll at once.
  if ((ready[0].revents & POLLHUP) != 0 && (ready[0].revents & POLLIN) == 0) return SerialError::kIo;
  return SerialError::kNone;
}

void TermiosPort::Close() {
  if (fd_ < 0) return;
  // A pseudo-terminal would keep the exclusive flag after the close.
  ioctl(fd_, TIOCNXCL);
  close(fd_);
  ReleaseLockFile(lock_path_);
  fd_ = -1;
  head_ = 0;
  count_ = 0;
}

SerialError WaitForKeyOrPort(Pc& pc, SerialPort& port, int wait_ms) {
  SerialError error = port.WaitForInput(wait_ms, pc.backend().InputHandle());
  pc.Pump();
  return error;
}

}  // namespace platform
