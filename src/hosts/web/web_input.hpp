// The browser host's bookkeeping that needs no browser: the 70 Hz tick clock
// over a wall clock, and the page's key events waiting for the next tick.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/host.hpp"
#include "platform/keyboard.hpp"

namespace invtro {

// Display ticks on a wall clock in milliseconds. A tick is due every
// 1000/70 ms from the origin; a clock that fell far behind (a hidden tab the
// browser stopped running) starts again from now instead of racing to catch up.
struct TickClock {
  double originMs = 0;
  std::uint64_t ticks = 0;  // ticks begun since the origin
  bool started = false;
};
inline constexpr double kTickMs = 1000.0 / kTicksPerSecond;
inline constexpr double kMaxLagMs = 250.0;
// Counts the next tick and returns how long to wait for it from `nowMs`.
double NextTickDelayMs(TickClock& clock, double nowMs);

// The page's key events since the last tick, and which keys are down. A
// release of a key this page never saw pressed (the key that started the
// show) is dropped: it belongs to the page, not to the show.
struct PendingKeys {
  std::vector<std::pair<Key, KeyAction>> events;
  std::array<bool, static_cast<std::size_t>(Key::Count)> held{};
};
void NotePress(PendingKeys& keys, Key key, bool repeat);
void NoteRelease(PendingKeys& keys, Key key);
// Everything held goes up (the page lost the focus, so its releases go elsewhere).
void ReleaseAll(PendingKeys& keys);

}  // namespace invtro
