#include "hosts/web/web_input.hpp"

namespace invtro {

void NotePress(PendingKeys& keys, Key key, bool repeat) {
  auto& owned = keys.pageOwned[static_cast<std::size_t>(key)];
  if (owned && repeat) return;
  owned = false;  // a fresh press: its release went unseen
  auto& held = keys.held[static_cast<std::size_t>(key)];
  // A repeat of a key pressed before the page had the focus is its first press here.
  keys.events.push_back({key, repeat && held ? KeyAction::Repeat : KeyAction::Press});
  held = true;
}

void NoteRelease(PendingKeys& keys, Key key) {
  keys.pageOwned[static_cast<std::size_t>(key)] = false;
  auto& held = keys.held[static_cast<std::size_t>(key)];
  if (!held) return;
  held = false;
  keys.events.push_back({key, KeyAction::Release});
}

void KeepUntilReleased(PendingKeys& keys, Key key) {
  keys.pageOwned[static_cast<std::size_t>(key)] = true;
}

void ReleaseAll(PendingKeys& keys) {
  for (std::size_t i = 0; i < keys.held.size(); ++i) {
    if (keys.held[i]) NoteRelease(keys, static_cast<Key>(i));
  }
  // Its release goes elsewhere too; held on return, its repeat is a press.
  keys.pageOwned.fill(false);
}

}  // namespace invtro
