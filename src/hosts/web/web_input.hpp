// The browser host's bookkeeping that needs no browser: the page's key
// events waiting for the next tick.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/keyboard.hpp"

namespace invtro {

// The page's key events since the last tick, and which keys are down. A
// release of a key this page never saw pressed is dropped: it belongs to the
// page, not to the show.
struct PendingKeys {
  std::vector<KeyEvent> events;
  std::array<bool, static_cast<std::size_t>(Key::Count)> held{};
  // Held for the page (the key that started the show): its repeats and its
  // release never reach the show, which sees it only once pressed again.
  std::array<bool, static_cast<std::size_t>(Key::Count)> pageOwned{};
};
void NotePress(PendingKeys& keys, Key key, bool repeat);
void NoteRelease(PendingKeys& keys, Key key);
// `key` is down and the page's own until it is released.
void KeepUntilReleased(PendingKeys& keys, Key key);
// Everything held goes up (the page lost the focus, so its releases go elsewhere).
void ReleaseAll(PendingKeys& keys);

}  // namespace invtro
