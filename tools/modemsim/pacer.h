// Paces the bytes of the simulated line: a pseudo-terminal has no line speed
// of its own, so without this a message would arrive all at once.
#pragma once

#include <cstddef>

#include "tools/modemsim/hayes.h"

namespace modemsim {

// Asynchronous framing: start bit, 8 data bits, stop bit.
constexpr int kBitsPerByte = 10;
// Bytes that are due go out together, so the process wakes at most this often.
constexpr Nanos kPacerBatchNs = 20 * kNanosPerMilli;
// After a stall (the process stopped, the terminal not reading) the line does
// not make up for more than this much lost time at once.
constexpr Nanos kPacerCatchUpNs = 500 * kNanosPerMilli;

struct Pacer {
  Nanos byte_ns = kBitsPerByte * kNanosPerSecond / 2400;
  Nanos line_free_ns = 0;  // when the byte on the line (if any) has been received in full
};

void PacerSetSpeed(Pacer& pacer, int line_bps);
// Bytes were queued on an idle line at `now_ns`: the first one starts now.
void PacerStart(Pacer& pacer, Nanos now_ns);
// How many of `pending` bytes have crossed the line by `now_ns`.
std::size_t PacerDue(const Pacer& pacer, Nanos now_ns, std::size_t pending);
// `count` bytes were handed to the terminal.
void PacerSent(Pacer& pacer, Nanos now_ns, std::size_t count);
// When to look again with bytes still pending.
Nanos PacerNextWake(const Pacer& pacer, Nanos now_ns);

}  // namespace modemsim
