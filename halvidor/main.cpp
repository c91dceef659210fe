// halvidor: fetches the detector states from the data centre. Every outcome
// is the one line of BREVANOR.MSG (a second fetch in a busy station only
// logs); the exit code is always 0.
#include "halvidor/fetch.h"
#include "platform/host/serial.h"
#include "platform/host/start.h"
#include "platform/pc/pc.h"
#include "shared/about.h"

namespace {

constexpr const char* kHelp =
    "Usage: halvidor\n"
    "Fetches the detector states from the data centre through the modem that\n"
    "BREVANOR.INI of the current directory names, and leaves there the outcome\n"
    "(BREVANOR.MSG), every step (HALVIDOR.LOG) and, for an accepted reply, the\n"
    "states (SENSOR.STA). Esc ends a fetch. The exit status is always 0: the\n"
    "outcome is the line of BREVANOR.MSG (man halvidor).\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  // Only these words alone are options: any other command line is a fetch.
  if (shared::AnswerAboutRequest(argc, argv, "halvidor", kHelp)) return 0;
  auto host = platform::StartConsolePc();
  if (host == nullptr) return 0;
  platform::TermiosPort port;
  halvidor::FetchState fetch(host->pc(), port);
  halvidor::RunFetch(fetch);
  return 0;
}
