// fwymap: the interactive program of the station.
#include "platform/pc.h"

int main() {
  auto host = platform::StartPc(platform::PcRole::kStation);
  if (host == nullptr) return 1;
  return 0;
}
