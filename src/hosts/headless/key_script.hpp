// Scripted keys for headless runs, by show frame.
//   "F:Key"    taps Key: down at frame F, up at F + 1.
//   "F-G:Key"  holds Key from frame F to G, with typematic repeats at the PC
//              default: the first after 500 ms (35 ticks), then 10.9 a second;
//              up at G + 1.
// Items are separated by commas or spaces. Key names are those of
// KeyFromName ("Up", "Down", "Enter", "Backspace", "Esc", "KP_Up", "A", ...).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.hpp"

namespace invtro {

struct ScriptedKeyEvent {
  std::uint32_t frame = 0;
  Key key = Key::Esc;
  KeyAction action = KeyAction::Press;
  friend bool operator==(const ScriptedKeyEvent&, const ScriptedKeyEvent&) = default;
};

inline constexpr std::uint32_t kTypematicDelayTicks = 35;

// The events of a script in frame order (stable for events of one frame), or
// nothing with `error` saying which item is wrong.
std::optional<std::vector<ScriptedKeyEvent>> ParseKeyScript(std::string_view script,
                                                            std::string& error);

}  // namespace invtro
