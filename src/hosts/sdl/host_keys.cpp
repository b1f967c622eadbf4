/*
 * Splits SDL's key events between commands for the window and keys for the show. Filter remembers
 * between calls what became of each Alt and each Enter, so it has to see presses, repeats and
 * releases in the order they came. An Alt's release goes to the show only if its press went before
 * it, at the latest in the same result.
 */
#include "hosts/sdl/host_keys.hpp"

#include "hosts/sdl/sdl_keymap.hpp"

namespace invtro {
namespace {

// The index picks the slot in alt_ and, through AltKey, the key to send.
std::optional<std::size_t> AltIndex(SDL_Scancode scancode) {
  if (scancode == SDL_SCANCODE_LALT) return 0;
  if (scancode == SDL_SCANCODE_RALT) return 1;
  return std::nullopt;
}

std::optional<std::size_t> EnterIndex(SDL_Scancode scancode) {
  if (scancode == SDL_SCANCODE_RETURN) return 0;
  if (scancode == SDL_SCANCODE_KP_ENTER) return 1;
  return std::nullopt;
}

Key AltKey(std::size_t index) {
  return index == 0 ? Key::LeftAlt : Key::RightAlt;
}

}  // namespace

HostKeyInput HostKeyInputOf(const SDL_KeyboardEvent& event) {
  return {event.keysym.scancode, event.type == SDL_KEYDOWN, event.repeat != 0,
          (event.keysym.mod & KMOD_ALT) != 0};
}

HostKeyResult HostKeyFilter::Filter(const HostKeyInput& input) {
  HostKeyResult result;
  const bool press = input.down && !input.repeat;

  if (input.scancode == SDL_SCANCODE_F11 || input.scancode == SDL_SCANCODE_F12) {
    if (press) {
      result.command = input.scancode == SDL_SCANCODE_F11 ? HostCommand::ToggleFullscreen
                                                          : HostCommand::Screenshot;
    }
    return result;
  }

  if (const auto alt = AltIndex(input.scancode)) {
    AltState& state = alt_[*alt];
    const Key key = AltKey(*alt);
    if (press) {
      if (state == AltState::Up) state = AltState::HeldBack;
    } else if (input.down) {
      if (state == AltState::Delivered) result.showKeys.push_back({key, KeyAction::Repeat});
    } else {
      // A release the show saw no press for (the Alt went down before the
      // window had focus, or it was the host's) stays with the host.
      if (state == AltState::HeldBack) result.showKeys.push_back({key, KeyAction::Press});
      // A lone tap of Alt reaches the show here as a press and a release in one result.
      if (state == AltState::HeldBack || state == AltState::Delivered) {
        result.showKeys.push_back({key, KeyAction::Release});
      }
      state = AltState::Up;
    }
    return result;
  }

  if (const auto enter = EnterIndex(input.scancode)) {
    bool altDown = input.altHeld;
    // An Alt in state Host still counts as down, so a second Enter under the same Alt toggles
    // again.
    for (const AltState state : alt_) altDown = altDown || state != AltState::Up;
    if (press && altDown) {
      enterIsHosts_[*enter] = true;
      // A Delivered Alt stays as it is: the show has its press and still needs its release.
      for (AltState& state : alt_) {
        if (state == AltState::HeldBack) state = AltState::Host;
      }
      result.command = HostCommand::ToggleFullscreen;
      return result;
    }
    // Holds until this Enter comes up, even if Alt was let go first; otherwise the show would get
    // repeats or a release without a press.
    if (enterIsHosts_[*enter]) {
      if (!input.down) enterIsHosts_[*enter] = false;
      return result;
    }
  }

  // Any other key: a held-back Alt was not for the host after all.
  for (std::size_t i = 0; i < alt_.size(); ++i) {
    // Done before the key is looked up, so a scancode with no key for the show hands the Alt over
    // too.
    if (alt_[i] == AltState::HeldBack) {
      result.showKeys.push_back({AltKey(i), KeyAction::Press});
      alt_[i] = AltState::Delivered;
    }
  }
  if (const auto key = KeyFromSdlScancode(input.scancode)) {
    const KeyAction action = !input.down    ? KeyAction::Release
                             : input.repeat ? KeyAction::Repeat
                                            : KeyAction::Press;
    result.showKeys.push_back({*key, action});
  }
  return result;
}

}  // namespace invtro
