// The display tick on a monotonic clock: the stand-in for the vertical
// retrace, 70 a second, whatever the monitor's own rate. The window and the
// page count their ticks with it; the headless host's clock is virtual.
#pragma once

#include <cstdint>

#include "platform/door.hpp"

namespace invtro {

inline constexpr double kTickMs = 1000.0 / kTicksPerSecond;
// Behind by more than this (a stalled machine, a hidden tab the browser
// stopped running): the clock starts again from now instead of racing
// through the missed ticks.
inline constexpr double kMaxLagMs = 250.0;

struct TickClock {
  double originMs = 0;
  std::uint64_t ticks = 0;  // ticks counted since the origin
  bool started = false;
};

// The ticks that have come due by `nowMs` and were not counted yet; counts
// them. The first call starts the clock, with its first tick due at once.
std::uint64_t TakeDueTicks(TickClock& clock, double nowMs);
// How long from `nowMs` until the next tick is due (0 when it is).
double MsUntilNextTick(const TickClock& clock, double nowMs);

}  // namespace invtro
