// The command shell: runs a command line and waits until it ends.
#pragma once
#include <functional>
#include <string>

#include "platform/pc/pc.h"

namespace platform {

struct ShellReport {
  enum class Status {
    kRan,          // the command ran (its own result is in exit_code)
    kNotFound,     // no such command: the shell said so and returned
    kOutOfMemory,  // the shell itself could not be started for lack of memory
    kFailed,       // the shell itself could not be started for another reason
    kTimedOut,     // still running at its time limit: ended, with every process it started
  };
  Status status = Status::kRan;
  int exit_code = 0;
};

// "CLS" is the shell's own; any other command is looked up in the current
// directory, then the directory of the running program, then PATH, and run
// with the words of the line as its arguments (no other interpretation). A
// program in a place someone else could change (the file, or the directory
// holding it, not owned by this user or root, or writable by others) is
// passed over for the next place, and said so on standard error once.
// While it runs, the station's screen and keys are its own: the child draws
// on the shared screen, keys typed go to its standard input, and the window
// stays alive. No timed event runs meanwhile. With a time limit (seconds on
// the host's steady clock, so a sped-up clock shortens it too) the command
// runs in a process group of its own, and a command still running at the
// limit is ended with its whole group (SIGKILL: whatever it held, a port
// among them, is free again; files it locked by name are left behind).
// Such a group never outlives the program: it is ended the same way when
// the program exits, is ended by a hang-up, terminate, interrupt or quit
// signal, or dies. `meanwhile`, when given, runs at every look while the
// command runs (a clock that must keep going, say).
ShellReport RunCommand(Pc& pc, const std::string& line, double limit_seconds = 0,
                       const std::function<void()>& meanwhile = {});

// Where a command would be found, by the same rules; "" when nowhere.
std::string FindCommand(const std::string& name);

// The directory of the running program.
std::string ProgramDirectory();

}  // namespace platform
