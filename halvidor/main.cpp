// halvidor: fetches the detector states from the data centre.
#include "platform/pc.h"

int main() {
  auto host = platform::StartPc(platform::PcRole::kConsole);
  return 0;
}
