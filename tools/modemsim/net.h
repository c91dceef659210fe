// TCP for the bridge and for the data centre served on the loopback.
#pragma once

#include <string>

namespace modemsim {

// A listening socket on 127.0.0.1:port (0: any free port); -1 with `error`
// set on failure. `bound_port` receives the port in use.
int ListenLoopback(int port, int& bound_port, std::string& error);
// The next waiting connection, non-blocking; -1 when none. `address`
// receives the caller's address.
int AcceptClient(int listen_fd, std::string& address);
// Starts a non-blocking connection; -1 with `error` set when it fails at once.
int StartConnect(const std::string& host, const std::string& port, std::string& error);
// After the socket became writable: whether the connection is up.
bool FinishConnect(int fd, std::string& error);

}  // namespace modemsim
