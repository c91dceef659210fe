/*
 * Makes a pseudo-terminal, places a symbolic link to it in the station directory and reports when
 * the device is opened or closed. OpenPtyLink sets this up, ReadPortChanges drains the events,
 * RenewPty puts a new device behind the same link, and ClosePtyLink takes the link away and closes
 * the descriptors. They share their state in PtyLink, where -1 marks a closed descriptor.
 */
#include "tools/modemsim/pty_link.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace modemsim {
namespace {

// Reads errno, so the callers build the message before they clean up, which could change it.
std::string Problem(const std::string& what) { return what + ": " + std::strerror(errno); }

speed_t SpeedConstant(int line_bps) {
  switch (line_bps) {
    case 300: return B300;
    case 1200: return B1200;
    case 4800: return B4800;
    case 9600: return B9600;
    default: return B2400;
  }
}

// Works on a half-made device too, as it skips descriptors that are not open; a second call does
// nothing.
void CloseDevice(PtyLink& link) {
  for (int* fd : {&link.watch_fd, &link.slave_fd, &link.master_fd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

std::optional<std::string> MakeDevice(PtyLink& link, int line_bps) {
  link.master_fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (link.master_fd < 0) return Problem("cannot open a pseudo-terminal");
  char name[128];
  if (grantpt(link.master_fd) != 0 || unlockpt(link.master_fd) != 0 ||
      ptsname_r(link.master_fd, name, sizeof name) != 0) {
    std::string error = Problem("cannot set up the pseudo-terminal");
    CloseDevice(link);
    return error;
  }
  link.device_path = name;
  // Held open as long as the device is in use: on Linux, reads from the master fail with EIO once
  // no slave descriptor is left.
  link.slave_fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (link.slave_fd < 0) {
    std::string error = Problem("cannot open " + link.device_path);
    CloseDevice(link);
    return error;
  }
  // A new pseudo-terminal is cooked: it would echo our own output back and
  // turn CR into NL.
  termios settings{};
  tcgetattr(link.slave_fd, &settings);
  cfmakeraw(&settings);
  settings.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&settings, SpeedConstant(line_bps));
  cfsetospeed(&settings, SpeedConstant(line_bps));
  if (tcsetattr(link.slave_fd, TCSANOW, &settings) != 0) {
    std::string error = Problem("cannot make " + link.device_path + " raw");
    CloseDevice(link);
    return error;
  }
  // The watch starts after our own open above, so that open is not reported as a program using the
  // port.
  link.watch_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (link.watch_fd < 0 || inotify_add_watch(link.watch_fd, name, IN_OPEN | IN_CLOSE) < 0) {
    std::string error = Problem("cannot watch " + link.device_path);
    CloseDevice(link);
    return error;
  }
  return std::nullopt;
}

// Points the link at the device in one step, so that a program opening the
// port never finds it missing.
std::optional<std::string> PlaceLink(const PtyLink& link) {
  // Lies in the same directory as the link, because rename replaces a name in one step only within
  // a file system. A leftover of that name is removed first, since symlink does not overwrite.
  const std::string temporary = link.link_path + ".modemsim-" + std::to_string(getpid());
  unlink(temporary.c_str());
  if (symlink(link.device_path.c_str(), temporary.c_str()) != 0) {
    return Problem("cannot create the link " + link.link_path);
  }
  if (rename(temporary.c_str(), link.link_path.c_str()) != 0) {
    std::string error = Problem("cannot create the link " + link.link_path);
    unlink(temporary.c_str());
    return error;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> OpenPtyLink(PtyLink& link, const std::string& dir, const std::string& name,
                                       int line_bps, std::string& note) {
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0) return Problem("no station directory " + dir);
  if (!S_ISDIR(info.st_mode)) return dir + " is not a directory";
  if (access(dir.c_str(), W_OK) != 0) return Problem("cannot write in the station directory " + dir);
  link.link_path = dir + "/" + name;
  // lstat looks at the link itself, so a link whose device is gone is still found and replaced.
  if (lstat(link.link_path.c_str(), &info) == 0) {
    if (!S_ISLNK(info.st_mode)) return link.link_path + " exists and is not a link; it is left alone";
    char target[256] = {};
    const ssize_t length = readlink(link.link_path.c_str(), target, sizeof target - 1);
    note = "replacing the old link " + link.link_path + " -> " + std::string(target, length > 0 ? length : 0);
  }
  if (auto error = MakeDevice(link, line_bps)) return error;
  if (auto error = PlaceLink(link)) {
    CloseDevice(link);
    return error;
  }
  return std::nullopt;
}

std::optional<std::string> RenewPty(PtyLink& link, int line_bps) {
  // The link never dangles: a program that opens the port at once finds the
  // new device.
  PtyLink old = link;
  // MakeDevice overwrites the descriptors without closing them; from here on `old` is what holds
  // the former ones.
  if (auto error = MakeDevice(link, line_bps)) {
    CloseDevice(old);
    return error;
  }
  auto error = PlaceLink(link);
  // Closed only after the link has moved. If PlaceLink failed, the new device stays open in `link`
  // until ClosePtyLink.
  CloseDevice(old);
  return error;
}

void ClosePtyLink(PtyLink& link) {
  if (!link.link_path.empty() && !link.device_path.empty()) {
    char target[256] = {};
    const ssize_t length = readlink(link.link_path.c_str(), target, sizeof target - 1);
    // The link goes only if it still points to our device; another process may have put its own in
    // its place. readlink adds no terminator, hence the explicit length.
    if (length > 0 && link.device_path == std::string(target, length)) unlink(link.link_path.c_str());
  }
  CloseDevice(link);
}

std::vector<PortChange> ReadPortChanges(PtyLink& link) {
  std::vector<PortChange> changes;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t length = read(link.watch_fd, buffer, sizeof buffer);
    // The descriptor is non-blocking, so this ends the loop once the queue is empty.
    if (length <= 0) break;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_OPEN) changes.push_back(PortChange::Opened);
      if (event->mask & IN_CLOSE) changes.push_back(PortChange::Closed);
      // Events vary in size: `len` bytes of name may follow the fixed part.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return changes;
}

void ForgetLastUser(PtyLink& link, bool closed) {
  if (link.slave_fd < 0) return;
  // Drops what was sent to the port but not read, so the next program does not receive it.
  tcflush(link.slave_fd, TCIFLUSH);
  // Exclusive mode would outlast the program that set it, as our own descriptor keeps the device
  // open, and the next open could fail with EBUSY.
  if (closed) ioctl(link.slave_fd, TIOCNXCL);
}

}  // namespace modemsim
