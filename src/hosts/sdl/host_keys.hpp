// The keys the window keeps for itself. Alt+Enter and F11 toggle desktop
// fullscreen, F12 writes a screenshot; none of them reaches the show's
// keyboard, and neither does the Alt that goes with Enter.
//
// An Alt press is therefore held back until the next key says what it was
// for: Enter makes it the host's (its release is swallowed too); any other
// key, or the Alt's own release, hands it to the show first, in order. F11
// and F12 act on the press only (a held key makes one screenshot) and leave
// a held-back Alt as it is.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/keyboard.hpp"

namespace invtro {

struct HostKeyInput {
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  bool down = false;
  bool repeat = false;
  bool altHeld = false;  // SDL's modifier state: covers an Alt pressed before the window had focus
};

enum class HostCommand : std::uint8_t { ToggleFullscreen, Screenshot };

struct HostKeyResult {
  std::vector<KeyEvent> showKeys;  // for the show, in this order
  std::optional<HostCommand> command;
};

HostKeyInput HostKeyInputOf(const SDL_KeyboardEvent& event);

class HostKeyFilter {
 public:
  HostKeyResult Filter(const HostKeyInput& input);

 private:
  enum class AltState : std::uint8_t { Up, HeldBack, Delivered, Host };
  std::array<AltState, 2> alt_{};       // left, right
  std::array<bool, 2> enterIsHosts_{};  // Return, keypad Enter: pressed with Alt
};

}  // namespace invtro
