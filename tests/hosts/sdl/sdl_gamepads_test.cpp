// Game controllers in the window: a virtual pad of SDL's own, plugged in and
// out while the host's loop runs, presses the show's keys through the
// keyboard's scan codes.
#include "hosts/sdl/sdl_gamepads.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "hosts/sdl/sdl_host.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {
namespace {

// A pad with every button and axis of SDL's standard layout, in its order.
int AttachPad() {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
  desc.name = "invtro test pad";
  return SDL_JoystickAttachVirtualEx(&desc);
}

struct Move {
  std::function<void(SDL_Joystick*)> act;
  std::vector<std::uint8_t> bytes;  // what the show's keyboard gets for it
};

Task<int> PlayMoves(SdlHost& host, VirtualPc& pc, const std::vector<Move>& moves,
                    std::vector<std::vector<std::uint8_t>>& got) {
  co_await WaitRetraceStart(pc, host);
  const int device = AttachPad();
  SDL_Joystick* stick = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
  if (stick == nullptr) co_return 1;
  for (const Move& move : moves) {
    move.act(stick);
    std::vector<std::uint8_t> bytes;
    // A few ticks even when nothing is due, then until it has come.
    for (int tick = 0; tick < 70 && (tick < 3 || bytes.size() < move.bytes.size()); ++tick) {
      co_await WaitRetraceStart(pc, host);
      while (pc.keyboard.count > 0) bytes.push_back(pc.keyboard.ReadPort());
    }
    got.push_back(bytes);
  }
  SDL_JoystickClose(stick);
  co_return 0;
}

TEST(SdlGamepadsTest, PadButtonsAndStickAreTheShowsKeysAndAPadThatGoesLetsGo) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // SDL drops a pad's presses while no window has the keyboard, as the
  // dummy driver's window never does.
  setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  std::string error;
  auto host = SdlHost::Create({}, error);
  ASSERT_TRUE(host) << error;
  VirtualPc pc;
  MaskKeyboardIrq(pc);  // every byte stays in the keyboard's buffer

  const auto button = [](SDL_GameControllerButton b, bool down) {
    return [=](SDL_Joystick* j) { SDL_JoystickSetVirtualButton(j, b, down ? 1 : 0); };
  };
  const auto stickY = [](Sint16 y) {
    return [=](SDL_Joystick* j) { SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, y); };
  };
  const std::vector<Move> moves = {
      // Plugged in: nothing held, nothing sent (the first move waits for it).
      {button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true), {0xE0, 0x50}},
      {button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false), {0xE0, 0xD0}},
      {stickY(30000), {0xE0, 0x50}},
      {stickY(12000), {}},  // still past a quarter: held
      {stickY(0), {0xE0, 0xD0}},
      {stickY(-30000), {0xE0, 0x48}},
      {stickY(0), {0xE0, 0xC8}},
      {button(SDL_CONTROLLER_BUTTON_A, true), {0x1C}},
      {button(SDL_CONTROLLER_BUTTON_A, false), {0x9C}},
      {button(SDL_CONTROLLER_BUTTON_B, true), {0x0E}},
      {button(SDL_CONTROLLER_BUTTON_B, false), {0x8E}},
      {button(SDL_CONTROLLER_BUTTON_START, true), {0x01}},
      {button(SDL_CONTROLLER_BUTTON_START, false), {0x81}},
      // The d-pad and the stick both on Up: one press, one release.
      {button(SDL_CONTROLLER_BUTTON_DPAD_UP, true), {0xE0, 0x48}},
      {stickY(-30000), {}},
      {button(SDL_CONTROLLER_BUTTON_DPAD_UP, false), {}},
      // Unplugged with Up still held on the stick: Up is let go.
      {[](SDL_Joystick*) { SDL_JoystickDetachVirtual(0); }, {0xE0, 0xC8}},
  };
  std::vector<std::vector<std::uint8_t>> got;
  Task<int> show = PlayMoves(*host, pc, moves, got);
  host->Run(show, pc);
  ASSERT_EQ(show.Result(), 0) << SDL_GetError();
  ASSERT_EQ(got.size(), moves.size());
  for (std::size_t i = 0; i < moves.size(); ++i) EXPECT_EQ(got[i], moves[i].bytes) << "move " << i;
  host.reset();
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
}

}  // namespace
}  // namespace invtro
