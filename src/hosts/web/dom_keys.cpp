/*
 * Turns the code string of a browser's key event into a Key by searching a constant table, and
 * tells for a Key whether it is one of those that browsers commonly act on themselves. The second
 * question takes a Key, so the code has to be translated first. Neither function keeps any state
 * between calls.
 */
#include "hosts/web/dom_keys.hpp"

#include <utility>

namespace invtro {

// The code names a key's place on the board, not the letter it types: on a French AZERTY layout
// the key that types A reports "KeyQ" and gives Key::Q. The two Enter keys, and the left and right
// Shift, Ctrl and Alt, have codes of their own and stay apart.
std::optional<Key> KeyFromDomCode(std::string_view code) {
  // clang-format off
  static constexpr std::pair<std::string_view, Key> kMap[] = {
    {"Escape", Key::Esc},
    {"Digit1", Key::Digit1}, {"Digit2", Key::Digit2}, {"Digit3", Key::Digit3},
    {"Digit4", Key::Digit4}, {"Digit5", Key::Digit5}, {"Digit6", Key::Digit6},
    {"Digit7", Key::Digit7}, {"Digit8", Key::Digit8}, {"Digit9", Key::Digit9},
    {"Digit0", Key::Digit0}, {"Minus", Key::Minus}, {"Equal", Key::Equals},
    {"Backspace", Key::Backspace}, {"Tab", Key::Tab},
    {"KeyQ", Key::Q}, {"KeyW", Key::W}, {"KeyE", Key::E}, {"KeyR", Key::R}, {"KeyT", Key::T},
    {"KeyY", Key::Y}, {"KeyU", Key::U}, {"KeyI", Key::I}, {"KeyO", Key::O}, {"KeyP", Key::P},
    {"BracketLeft", Key::LeftBracket}, {"BracketRight", Key::RightBracket},
    {"Enter", Key::Enter}, {"ControlLeft", Key::LeftCtrl},
    {"KeyA", Key::A}, {"KeyS", Key::S}, {"KeyD", Key::D}, {"KeyF", Key::F}, {"KeyG", Key::G},
    {"KeyH", Key::H}, {"KeyJ", Key::J}, {"KeyK", Key::K}, {"KeyL", Key::L},
    {"Semicolon", Key::Semicolon}, {"Quote", Key::Apostrophe}, {"Backquote", Key::Grave},
    {"ShiftLeft", Key::LeftShift}, {"Backslash", Key::Backslash},
    {"KeyZ", Key::Z}, {"KeyX", Key::X}, {"KeyC", Key::C}, {"KeyV", Key::V}, {"KeyB", Key::B},
    {"KeyN", Key::N}, {"KeyM", Key::M}, {"Comma", Key::Comma}, {"Period", Key::Period},
    {"Slash", Key::Slash}, {"ShiftRight", Key::RightShift},
    {"NumpadMultiply", Key::KeypadMultiply}, {"AltLeft", Key::LeftAlt}, {"Space", Key::Space},
    {"CapsLock", Key::CapsLock},
    {"F1", Key::F1}, {"F2", Key::F2}, {"F3", Key::F3}, {"F4", Key::F4}, {"F5", Key::F5},
    {"F6", Key::F6}, {"F7", Key::F7}, {"F8", Key::F8}, {"F9", Key::F9}, {"F10", Key::F10},
    {"NumLock", Key::NumLock}, {"ScrollLock", Key::ScrollLock},
    {"Numpad7", Key::Keypad7}, {"Numpad8", Key::Keypad8}, {"Numpad9", Key::Keypad9},
    {"NumpadSubtract", Key::KeypadMinus},
    {"Numpad4", Key::Keypad4}, {"Numpad5", Key::Keypad5}, {"Numpad6", Key::Keypad6},
    {"NumpadAdd", Key::KeypadPlus},
    {"Numpad1", Key::Keypad1}, {"Numpad2", Key::Keypad2}, {"Numpad3", Key::Keypad3},
    {"Numpad0", Key::Keypad0}, {"NumpadDecimal", Key::KeypadPeriod},
    {"F11", Key::F11}, {"F12", Key::F12},
    {"ArrowUp", Key::Up}, {"ArrowDown", Key::Down}, {"ArrowLeft", Key::Left},
    {"ArrowRight", Key::Right}, {"Home", Key::Home}, {"End", Key::End},
    {"PageUp", Key::PageUp}, {"PageDown", Key::PageDown},
    {"Insert", Key::Insert}, {"Delete", Key::Delete},
    {"NumpadEnter", Key::KeypadEnter}, {"NumpadDivide", Key::KeypadDivide},
    {"ControlRight", Key::RightCtrl}, {"AltRight", Key::RightAlt},
  };
  // clang-format on
  for (const auto& [name, key] : kMap) {
    // The match is exact, case included: "keyq" finds nothing.
    if (name == code) return key;
  }
  // Codes without a row, such as "MetaLeft", end here, so a caller must be ready for no key.
  return std::nullopt;
}

// True for keys with which browsers commonly scroll, move the focus, press a focused button or
// leave fullscreen. Letters, digits and function keys give false, F5 among them.
bool KeepsDefaultFromPage(Key key) {
  switch (key) {
    case Key::Up:
    case Key::Down:
    case Key::Left:
    case Key::Right:
    case Key::PageUp:
    case Key::PageDown:
    case Key::Home:
    case Key::End:
    case Key::Space:
    case Key::Backspace:
    case Key::Tab:
    case Key::Enter:
    case Key::Esc:
      return true;
    // A Key added later gives false until it is listed above.
    default:
      return false;
  }
}

}  // namespace invtro
