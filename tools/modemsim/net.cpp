/*
 * Opens the TCP sockets for both directions, listening on the loopback address and connecting out
 * to a host. Every descriptor it hands out is non-blocking and closed on exec, and belongs to the
 * caller; -1 means failure. An outgoing call takes two steps: StartConnect begins it, and
 * FinishConnect tells how it ended once the socket is writable.
 */
#include "tools/modemsim/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace modemsim {

int ListenLoopback(int port, int& bound_port, std::string& error) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("cannot make a socket: ") + std::strerror(errno);
    return -1;
  }
  const int yes = 1;
  // Lets a restarted program bind the port while old connections linger in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
    error = "cannot serve on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  // With port 0 the system picks a free port, so the real number has to be read back from the
  // socket.
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  bound_port = ntohs(address.sin_port);
  return fd;
}

int AcceptClient(int listen_fd, std::string& address) {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  // On Linux an accepted socket does not inherit the listener's non-blocking flag, so both flags
  // are given again.
  const int fd = accept4(listen_fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  char text[INET_ADDRSTRLEN] = "";
  if (fd >= 0 && peer.sin_family == AF_INET) inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
  address = text;
  return fd;
}

int StartConnect(const std::string& host, const std::string& port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port must be a number; a service name makes the lookup fail.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (status != 0) {
    error = "cannot find " + host + ": " + gai_strerror(status);
    return -1;
  }
  // IPv4 first: a name like "localhost" must reach a centre served on 127.0.0.1.
  const addrinfo* chosen = found;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      chosen = a;
      break;
    }
  }
  const int fd = socket(chosen->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // EINPROGRESS is the normal result on a non-blocking socket, not a failure.
  if (fd < 0 || (connect(fd, chosen->ai_addr, chosen->ai_addrlen) != 0 && errno != EINPROGRESS)) {
    error = "cannot connect to " + host + ":" + port + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    freeaddrinfo(found);
    return -1;
  }
  freeaddrinfo(found);
  return fd;
}

bool FinishConnect(int fd, std::string& error) {
  int problem = 0;
  socklen_t length = sizeof problem;
  // SO_ERROR holds the outcome of the connection attempt, and reading it clears it, so a second
  // call would not see the same error.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &problem, &length) != 0) problem = errno;
  if (problem == 0) return true;
  error = std::string("cannot connect: ") + std::strerror(problem);
  return false;
}

}  // namespace modemsim
