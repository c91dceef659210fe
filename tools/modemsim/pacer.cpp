/*
 * Tracks a single moment, when the line falls free, and works out from it how many bytes are due;
 * the caller then reports what it handed over to PacerSent, which moves that moment on.
 */
#include "tools/modemsim/pacer.h"

#include <algorithm>

namespace modemsim {

void PacerSetSpeed(Pacer& pacer, int line_bps) {
  pacer.byte_ns = kBitsPerByte * kNanosPerSecond / line_bps;
}

void PacerStart(Pacer& pacer, Nanos now_ns) {
  pacer.line_free_ns = std::max(pacer.line_free_ns, now_ns);
}

std::size_t PacerDue(const Pacer& pacer, Nanos now_ns, std::size_t pending) {
  // The cap allows at most 121 bytes at once at 2400 bps: 504166666 ns at 4166666 ns a byte.
  const Nanos behind_ns = std::min(now_ns - pacer.line_free_ns, kPacerCatchUpNs + pacer.byte_ns);
  if (behind_ns < pacer.byte_ns) return 0;
  return std::min(pending, static_cast<std::size_t>(behind_ns / pacer.byte_ns));
}

void PacerSent(Pacer& pacer, Nanos now_ns, std::size_t count) {
  // A stalled line starts afresh instead of bursting out everything it owes.
  pacer.line_free_ns = std::max(pacer.line_free_ns, now_ns - kPacerCatchUpNs - pacer.byte_ns);
  pacer.line_free_ns += static_cast<Nanos>(count) * pacer.byte_ns;
}

Nanos PacerNextWake(const Pacer& pacer, Nanos now_ns) {
  return std::max(pacer.line_free_ns + pacer.byte_ns, now_ns + kPacerBatchNs);
}

}  // namespace modemsim
