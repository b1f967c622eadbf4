// The page's keys: DOM KeyboardEvent.code names (the physical key, whatever
// the layout) to the keyboard's Key values, so a browser key reaches the show
// as the same scan code bytes a PC keyboard sends.
#pragma once

#include <optional>
#include <string_view>

#include "platform/keyboard.hpp"

namespace invtro {

std::optional<Key> KeyFromDomCode(std::string_view code);
// Keys whose default action in a page would move or leave it (scrolling,
// going back, focus changes): the page keeps them to itself.
bool KeepsDefaultFromPage(Key key);

}  // namespace invtro
