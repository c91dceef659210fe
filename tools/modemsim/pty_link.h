// The pseudo-terminal that stands in for the serial port, linked into the
// station directory under the port's name.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace modemsim {

struct PtyLink {
  int master_fd = -1;
  // Held open by the simulator itself, so that the master side never sees a
  // hang-up when the fetch program closes the port between runs.
  int slave_fd = -1;
  // inotify on the device: the simulator's only way to see the port being
  // opened and closed by others, as a real modem sees DTR.
  int watch_fd = -1;
  std::string device_path;
  std::string link_path;
};

enum class PortChange { Opened, Closed };

// Makes the pseudo-terminal raw and links it as dir/name. A link already
// there is replaced; any other kind of file is not. `note` tells of a replaced
// link. Returns an error message.
std::optional<std::string> OpenPtyLink(PtyLink& link, const std::string& dir, const std::string& name,
                                       int line_bps, std::string& note);
// Makes a new device, points the link at it, then closes the old one under
// the program that has it open.
std::optional<std::string> RenewPty(PtyLink& link, int line_bps);
// Removes the link, if it still leads to this simulator's device.
void ClosePtyLink(PtyLink& link);
// Opens and closes of the device by other programs since the last call,
// in the order they happened.
std::vector<PortChange> ReadPortChanges(PtyLink& link);
// Drops what was written for a program that has gone; once it has closed
// the port, also the exclusive-use flag it may have left on the device (a
// new user keeps the flag it sets).
void ForgetLastUser(PtyLink& link, bool closed);

}  // namespace modemsim
