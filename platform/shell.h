// The command shell: runs a command line and waits until it ends.
#pragma once
#include <string>

#include "platform/pc.h"

namespace platform {

struct ShellReport {
  enum class Status {
    kRan,          // the command ran (its own result is in exit_code)
    kNotFound,     // no such command: the shell said so and returned
    kOutOfMemory,  // the shell itself could not be started for lack of memory
    kFailed,       // the shell itself could not be started for another reason
  };
  Status status = Status::kRan;
  int exit_code = 0;
};

// "CLS" is the shell's own; any other command is looked up in the current
// directory, then the directory of the running program, then PATH, and run
// with the words of the line as its arguments (no other interpretation).
// While it runs, the station's screen and keys are its own: the child draws
// on the shared screen, keys typed go to its standard input, and the window
// stays alive. No timed event runs meanwhile.
ShellReport RunCommand(Pc& pc, const std::string& line);

// Where a command would be found; "" when nowhere.
std::string FindCommand(const std::string& name);

// The directory of the running program.
std::string ProgramDirectory();

}  // namespace platform
