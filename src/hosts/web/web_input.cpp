#include "hosts/web/web_input.hpp"

namespace invtro {

void NotePress(PendingKeys& keys, Key key, bool repeat) {
  auto& held = keys.held[static_cast<std::size_t>(key)];
  // A repeat of a key pressed before the page had the focus is its first press here.
  keys.events.push_back({key, repeat && held ? KeyAction::Repeat : KeyAction::Press});
  held = true;
}

void NoteRelease(PendingKeys& keys, Key key) {
  auto& held = keys.held[static_cast<std::size_t>(key)];
  if (!held) return;
  held = false;
  keys.events.push_back({key, KeyAction::Release});
}

void ReleaseAll(PendingKeys& keys) {
  for (std::size_t i = 0; i < keys.held.size(); ++i) {
    if (keys.held[i]) NoteRelease(keys, static_cast<Key>(i));
  }
}

}  // namespace invtro
