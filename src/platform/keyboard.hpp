// The PC keyboard as the show sees it: scan code set 1 bytes.
//
// A key sends its make code when pressed, make + 128 when released, and its
// make code again on each typematic repeat. Keys of the separate cursor block
// (and the other extended keys) send the prefix E0h before each of those
// bytes, repeats included. The numeric keypad's 8 and 2 are plain 72 and 80.
//
// The keyboard keeps its own buffer of up to 16 bytes. The controller's data
// port (60h) holds one byte: reading it takes the next waiting byte, and with
// none waiting returns the last byte again. While IRQ1 is not masked the
// system's own handler takes every byte as it arrives, so only the newest
// one stays readable and nothing queues.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace invtro {

enum class Key : std::uint8_t {
  // clang-format off
  Esc, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
  Minus, Equals, Backspace, Tab,
  Q, W, E, R, T, Y, U, I, O, P, LeftBracket, RightBracket, Enter, LeftCtrl,
  A, S, D, F, G, H, J, K, L, Semicolon, Apostrophe, Grave, LeftShift, Backslash,
  Z, X, C, V, B, N, M, Comma, Period, Slash, RightShift, KeypadMultiply, LeftAlt, Space,
  CapsLock, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, NumLock, ScrollLock,
  Keypad7, Keypad8, Keypad9, KeypadMinus, Keypad4, Keypad5, Keypad6, KeypadPlus,
  Keypad1, Keypad2, Keypad3, Keypad0, KeypadPeriod, F11, F12,
  // The separate cursor block and the other keys that send E0h first.
  Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
  KeypadEnter, KeypadDivide, RightCtrl, RightAlt,
  // clang-format on
  Count
};

enum class KeyAction : std::uint8_t { Press, Release, Repeat };

// A key going down, coming up or repeating, as every host reports it.
struct KeyEvent {
  Key key = Key::Esc;
  KeyAction action = KeyAction::Press;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

struct ScanCode {
  std::uint8_t make = 0;
  bool extended = false;  // sends E0h before each byte
};

// The one table from keys to set-1 codes.
ScanCode ScanCodeOf(Key key);
// Names used by key scripts and messages: "Up", "Down", "Enter", "Backspace",
// "Esc", "KP_Up", "KP_Down", "A".."Z", "0".."9" and a few more.
std::optional<Key> KeyFromName(std::string_view name);

inline constexpr std::uint8_t kExtendedPrefix = 0xE0;
inline constexpr std::size_t kKeyboardBufferBytes = 16;

struct Keyboard {
  std::array<std::uint8_t, kKeyboardBufferBytes> buffer{};
  std::uint8_t head = 0;
  std::uint8_t count = 0;
  std::uint8_t controllerByte = 0;  // port 60h
  std::uint32_t droppedBytes = 0;   // bytes lost to a full buffer

  // A byte from the keyboard. With the interrupt unmasked the system takes
  // it at once; masked, it waits in the buffer (a full buffer drops it, as
  // the keyboard's own buffer does).
  void Receive(std::uint8_t byte, bool irqMasked);
  // One read of port 60h.
  std::uint8_t ReadPort();
};

// The bytes a key event sends, fed into the keyboard.
void SendKeyEvent(Keyboard& keyboard, bool irqMasked, Key key, KeyAction action);
inline void SendKeyEvent(Keyboard& keyboard, bool irqMasked, KeyEvent event) {
  SendKeyEvent(keyboard, irqMasked, event.key, event.action);
}

}  // namespace invtro
