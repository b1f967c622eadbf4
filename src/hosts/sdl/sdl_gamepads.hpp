// Game controllers in the window, as the show's keys: the d-pad and the left
// stick are Up and Down, A (south) Enter, B (east) Backspace, Start Esc.
// Each becomes a key press and a release, so it takes the keyboard's path to
// the scan codes (the cursor block's E0h included) like a real key.
//
// Controllers come and go while the show runs: SDL reports the ones present
// at start-up as added too. One that goes away lets go of what it held. A key
// held on two pads at once is pressed once and released when the last one
// lets go.
#pragma once

#include <SDL.h>

#include <array>
#include <map>
#include <vector>

#include "platform/keyboard.hpp"

namespace invtro {

class SdlGamepads {
 public:
  // Starts SDL's game controller subsystem (SDL itself must be up); without
  // it there are simply no pads.
  SdlGamepads();
  // Safe after SDL_Quit, which has closed everything already.
  ~SdlGamepads();
  SdlGamepads(const SdlGamepads&) = delete;
  SdlGamepads& operator=(const SdlGamepads&) = delete;

  // The show's key events for one SDL event; none for events of other kinds.
  std::vector<KeyEvent> Take(const SDL_Event& event);

 private:
  // The show's keys a pad can hold, in one order.
  static constexpr std::array<Key, 5> kKeys = {Key::Up, Key::Down, Key::Enter, Key::Backspace,
                                               Key::Esc};
  struct Pad {
    SDL_GameController* controller = nullptr;
    std::array<bool, kKeys.size()> held{};
  };

  // Reads the pad's buttons and stick and reports what changed.
  void Update(Pad& pad, std::vector<KeyEvent>& out);
  void Set(Pad& pad, std::size_t key, bool down, std::vector<KeyEvent>& out);

  bool open_ = false;
  std::map<SDL_JoystickID, Pad> pads_;
  std::array<int, kKeys.size()> holders_{};  // pads holding each key
};

}  // namespace invtro
