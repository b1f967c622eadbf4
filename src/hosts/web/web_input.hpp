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
// release of a key this page never saw pressed (the key that started the
// show) is dropped: it belongs to the page, not to the show.
struct PendingKeys {
  std::vector<KeyEvent> events;
  std::array<bool, static_cast<std::size_t>(Key::Count)> held{};
};
void NotePress(PendingKeys& keys, Key key, bool repeat);
void NoteRelease(PendingKeys& keys, Key key);
// Everything held goes up (the page lost the focus, so its releases go elsewhere).
void ReleaseAll(PendingKeys& keys);

}  // namespace invtro
