// Scripted keys for headless runs, by show frame.
//   "F:Key"    taps Key: down at frame F, up at F + 1.
//   "F-G:Key"  holds Key from frame F to G, with typematic repeats at the PC
//              default: the first after 500 ms (35 ticks), then 10.9 a second;
//              up at G + 1.
// Items are separated by commas or spaces. Key names are those of
// KeyFromName ("Up", "Down", "Enter", "Backspace", "Esc", "KP_Up", "A", ...).
//
// A script is kept as its items, one a hold (a tap is a hold of one frame);
// the player produces each hold's events as the frames pass, so a hold of
// any length costs the same memory.
#pragma once

#include <cstdint>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.hpp"

namespace invtro {

// A key event and the show frame it is due at.
struct ScriptedKeyEvent {
  std::uint32_t frame = 0;
  KeyEvent event;
  friend bool operator==(const ScriptedKeyEvent&, const ScriptedKeyEvent&) = default;
};

// Key down from frame `first` to frame `last`, up at last + 1.
struct KeyHold {
  Key key = Key::Esc;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  friend bool operator==(const KeyHold&, const KeyHold&) = default;
};

inline constexpr std::uint32_t kTypematicDelayTicks = 35;
inline constexpr std::uint32_t kMaxScriptFrame = 100'000'000;

// The items of a script in its order, or nothing with `error` saying which
// item is wrong.
std::optional<std::vector<KeyHold>> ParseKeyScript(std::string_view script, std::string& error);

// Plays holds as the frames pass: events in frame order, and those of one
// frame in the order of their items.
class KeyScriptPlayer {
 public:
  explicit KeyScriptPlayer(std::vector<KeyHold> holds);

  // The next event due at or before `frame`, if any.
  std::optional<ScriptedKeyEvent> Next(std::uint32_t frame);

 private:
  struct Due {
    std::uint64_t frame;
    std::size_t hold;
    KeyAction action;
    std::uint64_t repeat;  // which repeat this is, from 0
    bool operator>(const Due& other) const {
      return frame != other.frame ? frame > other.frame : hold > other.hold;
    }
  };
  // After the press or repeat `repeat - 1`: repeat `repeat`, or the release.
  void ScheduleAfter(std::size_t hold, std::uint64_t repeat);

  std::vector<KeyHold> holds_;
  std::priority_queue<Due, std::vector<Due>, std::greater<>> due_;
};

}  // namespace invtro
