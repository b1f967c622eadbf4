/*
 * Turns SDL controller events into key presses and releases by comparing a pad's whole current
 * state with what was last recorded for it, instead of translating each event by itself. Take
 * finds the pad the event belongs to, Update reads its buttons and stick, and Set records each
 * change and adjusts the count of pads holding that key.
 */
#include "hosts/sdl/sdl_gamepads.hpp"

namespace invtro {
namespace {

// The stick counts as pushed past half its travel, and as back once under a
// quarter, so a stick resting near the line does not chatter.
constexpr Sint16 kStickOn = 16384;
constexpr Sint16 kStickOff = 8192;

}  // namespace

SdlGamepads::SdlGamepads() {
  open_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlGamepads::~SdlGamepads() {
  // SdlHost calls SDL_Quit in its destructor's body, before its members are destroyed, so there
  // this returns early and closes no controller twice.
  if (!open_ || SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

std::vector<KeyEvent> SdlGamepads::Take(const SDL_Event& event) {
  std::vector<KeyEvent> out;
  if (!open_) return out;
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // Here `which` is a device index; in the removed, button and axis events it is the instance
      // id that keys pads_.
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (controller == nullptr) break;
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      if (pads_.contains(id)) {
        SDL_GameControllerClose(controller);  // reported twice; keep the first
        break;
      }
      Pad& pad = pads_[id];
      pad.controller = controller;
      Update(pad, out);  // plugged in with a button held
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const auto it = pads_.find(event.cdevice.which);
      if (it == pads_.end()) break;
      // Released before the erase, or holders_ would go on counting the lost pad and the key would
      // stay down.
      for (std::size_t key = 0; key < kKeys.size(); ++key) Set(it->second, key, false, out);
      SDL_GameControllerClose(it->second.controller);
      pads_.erase(it);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const auto it = pads_.find(event.cbutton.which); it != pads_.end()) {
        Update(it->second, out);
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (const auto it = pads_.find(event.caxis.which); it != pads_.end()) Update(it->second, out);
      break;
    default:
      break;
  }
  return out;
}

void SdlGamepads::Update(Pad& pad, std::vector<KeyEvent>& out) {
  SDL_GameController* c = pad.controller;
  const auto button = [c](SDL_GameControllerButton b) {
    return SDL_GameControllerGetButton(c, b) != 0;
  };
  // Up on the stick is negative.
  const Sint16 y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
  // held joins d-pad and stick, so either one lowers the stick's threshold: at -10000 the stick
  // keeps a held Up but does not start one.
  const bool wasUp = pad.held[0];
  const bool wasDown = pad.held[1];
  const bool stickUp = wasUp ? y < -kStickOff : y <= -kStickOn;
  const bool stickDown = wasDown ? y > kStickOff : y >= kStickOn;
  // Same order as kKeys, since Set uses the index for both.
  const std::array<bool, kKeys.size()> now = {
      button(SDL_CONTROLLER_BUTTON_DPAD_UP) || stickUp,
      button(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || stickDown,
      button(SDL_CONTROLLER_BUTTON_A),
      button(SDL_CONTROLLER_BUTTON_B),
      button(SDL_CONTROLLER_BUTTON_START),
  };
  for (std::size_t key = 0; key < kKeys.size(); ++key) Set(pad, key, now[key], out);
}

void SdlGamepads::Set(Pad& pad, std::size_t key, bool down, std::vector<KeyEvent>& out) {
  // Repeated states stop here, so a pad counts at most once in holders_[key].
  if (pad.held[key] == down) return;
  pad.held[key] = down;
  int& holders = holders_[key];
  holders += down ? 1 : -1;
  if (down && holders == 1) out.push_back({kKeys[key], KeyAction::Press});
  if (!down && holders == 0) out.push_back({kKeys[key], KeyAction::Release});
}

}  // namespace invtro
