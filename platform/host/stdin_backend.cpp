/*
 * Feeds the keyboard from standard input. The constructor makes the descriptor non-blocking and,
 * on a terminal, turns off line editing and echo. Pump reads one chunk of what has arrived, and
 * Wait polls first, then pumps. When a read finds the end, closed_ is set for good: Pump then
 * returns at once and Wait only sleeps.
 */
#include "platform/host/stdin_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

namespace platform {

namespace {

termios saved_termios{};
bool termios_saved = false;

// The destructor, exit and the signal handler all come here, so it may run more than once; it just
// sets the same saved state again.
void RestoreTerminal() {
  if (termios_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

void RestoreAndDie(int signal_number) {
  RestoreTerminal();
  // The default action must be back first, or the raised signal would only call this handler again
  // instead of ending the process.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Terminal sequences of the keys the programs know, in the keyboard's form.
std::string FromTerminal(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == 27 && i + 2 < bytes.size() && bytes[i + 1] == '[') {
      char code = bytes[i + 2];
      int scan = code == 'A' ? kScanUp : code == 'B' ? kScanDown : code == 'C' ? kScanRight
               : code == 'D' ? kScanLeft : 0;
      if (scan != 0) {
        out += ExtendedKey(scan);
        i += 2;
        continue;
      }
    }
    // Enter on the terminal arrives as a newline, since input translation stays on, and goes on as
    // a carriage return.
    out += bytes[i] == '\n' ? '\r' : bytes[i];
  }
  return out;
}

}  // namespace

StdinBackend::StdinBackend() {
  terminal_ = isatty(STDIN_FILENO) == 1;
  if (terminal_ && tcgetattr(STDIN_FILENO, &saved_termios) == 0) {
    termios_saved = true;
    termios raw = saved_termios;
    raw.c_lflag &= ~(ICANON | ECHO);
    // With VMIN 1 a non-blocking read tells "nothing yet" (EAGAIN) from a
    // terminal that has gone (0 or EIO), so a poll on it never spins.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    std::atexit(RestoreTerminal);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, RestoreAndDie);
  }
  saved_flags_ = fcntl(STDIN_FILENO, F_GETFL);
  if (saved_flags_ == -1) {
    closed_ = true;
  } else {
    fcntl(STDIN_FILENO, F_SETFL, saved_flags_ | O_NONBLOCK);
  }
}

StdinBackend::~StdinBackend() {
  if (saved_flags_ != -1) fcntl(STDIN_FILENO, F_SETFL, saved_flags_);
  RestoreTerminal();
}

void StdinBackend::Pump(Keyboard& keyboard, const ScreenState&) {
  if (closed_) return;
  char buffer[256];
  ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (got <= 0) {  // the end of the input, or its terminal has gone
    closed_ = true;
    return;
  }
  std::string bytes(buffer, static_cast<size_t>(got));
  keyboard.PushBytes(terminal_ ? FromTerminal(bytes) : bytes);
}

// At its end the input stays readable, which would end a caller's poll at once, so it is no longer
// offered.
int StdinBackend::InputHandle() const { return closed_ ? -1 : STDIN_FILENO; }

void StdinBackend::Wait(Keyboard& keyboard, const ScreenState& screen, int wait_ms) {
  if (closed_) {
    timespec ts{wait_ms / 1000, (wait_ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
    return;
  }
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  poll(&fd, 1, wait_ms);
  Pump(keyboard, screen);
}

}  // namespace platform
