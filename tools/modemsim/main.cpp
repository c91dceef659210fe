// modemsim: a Hayes modem and the data centre behind it, on a pseudo-terminal.
#include <cstdio>

#include "shared/about.h"
#include "tools/modemsim/options.h"
#include "tools/modemsim/simulator.h"

// Exit status 2 means a bad command line, 1 a simulator that failed to start or failed while
// running.
int main(int argc, char** argv) {
  if (shared::AnswerAboutRequest(argc, argv, "modemsim", modemsim::HelpText())) return 0;
  modemsim::Options options;
  if (auto error = modemsim::ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "modemsim: %s\nTry 'modemsim --help'.\n", error->c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(modemsim::HelpText().c_str(), stdout);
    return 0;
  }
  modemsim::Simulator sim;
  if (auto error = modemsim::StartSimulator(sim, options)) {
    std::fprintf(stderr, "modemsim: %s\n", error->c_str());
    // Stopping follows a failed start as well, so StopSimulator must cope with a simulator that is
    // only partly set up.
    modemsim::StopSimulator(sim);
    return 1;
  }
  modemsim::RunSimulator(sim);
  modemsim::StopSimulator(sim);
  // RunSimulator returns nothing; a failure is read from the simulator afterwards.
  if (!sim.failure.empty()) {
    std::fprintf(stderr, "modemsim: %s\n", sim.failure.c_str());
    return 1;
  }
  return 0;
}
