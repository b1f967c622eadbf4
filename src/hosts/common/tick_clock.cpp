/*
 * Ticks are counted from a fixed origin, not by adding up intervals, so late or uneven calls build
 * up no drift.
 */
#include "hosts/common/tick_clock.hpp"

namespace invtro {

std::uint64_t TakeDueTicks(TickClock& clock, double nowMs) {
  const double nextDue = clock.originMs + static_cast<double>(clock.ticks) * kTickMs;
  if (!clock.started || nowMs - nextDue > kMaxLagMs) {
    clock.originMs = nowMs;
    clock.ticks = 0;
    clock.started = true;
  }
  const double elapsed = nowMs - clock.originMs;
  // The tick at the origin itself is the + 1: at 70 a second, 30 ms gives 2 + 1 = 3 ticks in all.
  const auto dueByNow = static_cast<std::uint64_t>(elapsed / kTickMs) + 1;
  if (dueByNow <= clock.ticks) return 0;
  const std::uint64_t due = dueByNow - clock.ticks;
  clock.ticks = dueByNow;
  return due;
}

double MsUntilNextTick(const TickClock& clock, double nowMs) {
  if (!clock.started) return 0;
  const double nextDue = clock.originMs + static_cast<double>(clock.ticks) * kTickMs;
  return nextDue > nowMs ? nextDue - nowMs : 0;
}

}  // namespace invtro
