#pragma once

#include <SDL.h>

#include <optional>

#include "platform/keyboard.hpp"

namespace invtro {

// The PC key behind an SDL scancode, if the PC keyboard has one.
std::optional<Key> KeyFromSdlScancode(SDL_Scancode scancode);

}  // namespace invtro
