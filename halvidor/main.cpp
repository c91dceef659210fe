// halvidor: fetches the detector states from the data centre. Every outcome
// is the one line of BREVANOR.MSG (a second fetch in a busy station only
// logs); the exit code is always 0.
#include "halvidor/fetch.h"
#include "platform/pc/pc.h"
#include "platform/host/start.h"
#include "platform/host/serial.h"

int main() {
  auto host = platform::StartConsolePc();
  if (host == nullptr) return 0;
  platform::TermiosPort port;
  halvidor::FetchState fetch(host->pc(), port);
  halvidor::RunFetch(fetch);
  return 0;
}
