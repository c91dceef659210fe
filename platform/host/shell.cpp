#include "platform/host/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <strings.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <vector>

namespace platform {

namespace {

// While a child runs, the window is kept alive and its keys passed on this often.
constexpr int kChildLookMs = 10;

bool IsProgram(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Splits at blanks and tabs.
std::vector<std::string> Split(const std::string& text, const char* separators) {
  std::vector<std::string> words;
  size_t start = text.find_first_not_of(separators);
  while (start != std::string::npos) {
    size_t end = text.find_first_of(separators, start);
    words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? end : text.find_first_not_of(separators, end);
  }
  return words;
}

// The process group of the limited command now running (0: none). It is
// ended on every way out of the program, so that nothing it holds (the
// station's lock, the port) outlives the program that started it.
volatile sig_atomic_t running_group = 0;
constexpr int kEndingSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};
struct sigaction previous_actions[sizeof kEndingSignals / sizeof kEndingSignals[0]];

void EndRunningGroup() {
  if (running_group > 0) kill(-static_cast<pid_t>(running_group), SIGKILL);
}

// Ends the group, then lets the signal do what it did before (end the
// program, or ask it to close).
void EndGroupOnSignal(int signal_number) {
  EndRunningGroup();
  for (size_t i = 0; i < std::size(kEndingSignals); ++i)
    if (kEndingSignals[i] == signal_number) sigaction(signal_number, &previous_actions[i], nullptr);
  raise(signal_number);
}

// While a group runs, the ending signals end it first.
void GuardGroup(pid_t group) {
  static bool at_exit = false;
  if (!at_exit) at_exit = std::atexit(EndRunningGroup) == 0;
  running_group = group;
  struct sigaction action {};
  action.sa_handler = EndGroupOnSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kEndingSignals); ++i)
    sigaction(kEndingSignals[i], &action, &previous_actions[i]);
}

void ReleaseGroup() {
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    struct sigaction now {};
    sigaction(kEndingSignals[i], nullptr, &now);
    // A handler that ran has put the earlier one back already.
    if (now.sa_handler == EndGroupOnSignal) sigaction(kEndingSignals[i], &previous_actions[i], nullptr);
  }
  running_group = 0;
}

// What a place must be for its programs to run with this user's rights:
// owned by this user or root, and writable by nobody else. "" when it is
// so; else why not.
std::string NotTrusted(const std::string& path, const char* what) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::string(what) + " " + path + " cannot be looked at";
  if (info.st_uid != geteuid() && info.st_uid != 0)
    return std::string(what) + " " + path + " belongs to user " + std::to_string(info.st_uid) +
           ", not to this user or root";
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return std::string(what) + " " + path + " can be written by others";
  return "";
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Why the program at `candidate` (in directory `dir`) is not to be run: it,
// the directory that holds its name, or (for a link) the directory of the
// file it leads to, could have been put there or changed by another user.
std::string Untrusted(const std::string& dir, const std::string& candidate) {
  std::string why = NotTrusted(dir, "the directory");
  if (why.empty()) why = NotTrusted(candidate, "the program");
  if (why.empty()) {
    char real[PATH_MAX];
    if (realpath(candidate.c_str(), real) == nullptr) return "the program " + candidate + " cannot be looked at";
    std::string real_dir = DirectoryOf(real);
    if (real_dir != dir) why = NotTrusted(real_dir, "the directory");
  }
  return why;
}

// The places already said to be passed over, so each is said once.
std::set<std::string> passed_over;

}  // namespace

std::string ProgramDirectory() {
  char path[PATH_MAX];
  ssize_t got = readlink("/proc/self/exe", path, sizeof path - 1);
  if (got <= 0) return ".";
  std::string self(path, static_cast<size_t>(got));
  size_t slash = self.rfind('/');
  return slash == std::string::npos ? "." : self.substr(0, slash);
}

std::string FindCommand(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsProgram(name) ? name : std::string();
  std::vector<std::string> dirs = {".", ProgramDirectory()};
  if (const char* path = std::getenv("PATH")) {
    // An empty entry of PATH is the current directory, already first.
    for (const std::string& dir : Split(path, ":")) dirs.push_back(dir);
  }
  for (const std::string& dir : dirs) {
    std::string candidate = dir + "/" + name;
    if (!IsProgram(candidate)) continue;
    // Never hands this user's rights to a program someone else could have
    // put or changed there: the next place is looked at instead.
    std::string why = Untrusted(dir, candidate);
    if (why.empty()) return candidate;
    if (passed_over.insert(candidate).second)
      std::fprintf(stderr, "Not running %s: %s; looking further\n", candidate.c_str(), why.c_str());
  }
  return {};
}

ShellReport RunCommand(Pc& pc, const std::string& line, double limit_seconds,
                       const std::function<void()>& meanwhile) {
  ShellReport report;
  std::vector<std::string> words = Split(line, " \t");
  if (words.empty()) return report;
  if (strcasecmp(words[0].c_str(), "CLS") == 0) {
    pc.screen().Clear();
    pc.Pump();
    return report;
  }
  std::string program = FindCommand(words[0]);
  if (program.empty()) {
    std::fprintf(stderr, "%s: Bad command or file name\n", words[0].c_str());
    report.status = ShellReport::Status::kNotFound;
    return report;
  }
  int keys[2];
  if (pipe2(keys, O_CLOEXEC) != 0) {
    report.status = errno == ENOMEM || errno == ENFILE || errno == EMFILE
                        ? ShellReport::Status::kOutOfMemory
                        : ShellReport::Status::kFailed;
    return report;
  }
  const pid_t parent = getpid();
  pid_t child = fork();
  if (child < 0) {
    report.status = errno == ENOMEM || errno == EAGAIN ? ShellReport::Status::kOutOfMemory
                                                       : ShellReport::Status::kFailed;
    close(keys[0]);
    close(keys[1]);
    return report;
  }
  const bool limited = limit_seconds > 0;
  if (child == 0) {
    if (limited) setpgid(0, 0);
    // A parent killed outright takes the child with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(keys[0], STDIN_FILENO);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(keys[0]);
  // Set on both sides: the group exists whichever of the two runs first.
  if (limited) {
    setpgid(child, child);
    GuardGroup(child);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_seconds);
  fcntl(keys[1], F_SETFL, O_NONBLOCK);
  // A child that ignores its keys must not stop us on a full pipe.
  void (*old_pipe)(int) = std::signal(SIGPIPE, SIG_IGN);
  // The child's end wakes the wait at once (where the system offers a handle
  // on the child); otherwise it is seen at the next look.
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  int status = 0;
  for (;;) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) break;
    if (limited && std::chrono::steady_clock::now() >= deadline) {
      kill(-child, SIGKILL);
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      report.status = ShellReport::Status::kTimedOut;
      break;
    }
    pc.Pump();
    if (meanwhile) meanwhile();
    for (std::string key = pc.keyboard().Take(); !key.empty(); key = pc.keyboard().Take()) {
      ssize_t ignored = write(keys[1], key.data(), key.size());
      (void)ignored;
    }
    // The child runs in real time whatever clock the PC has: wait on the host.
    pollfd end{ended, POLLIN, 0};
    poll(&end, ended >= 0 ? 1 : 0, kChildLookMs);
  }
  if (limited) ReleaseGroup();
  if (ended >= 0) close(ended);
  close(keys[1]);
  std::signal(SIGPIPE, old_pipe);
  pc.screen().Touch();
  pc.Pump();
  // Nothing looked at the buttons while the child ran: a click then (during
  // a fetch, say) must not act on the screen that samples them next.
  pc.backend().ForgetPresses();
  report.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return report;
}

}  // namespace platform
