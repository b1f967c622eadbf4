#include "platform/keyboard.hpp"

#include <utility>

namespace invtro {
namespace {

struct KeyEntry {
  Key key;
  ScanCode code;
  std::string_view name;
};

// clang-format off
constexpr KeyEntry kKeys[] = {
  {Key::Esc, {0x01, false}, "Esc"},
  {Key::Digit1, {0x02, false}, "1"}, {Key::Digit2, {0x03, false}, "2"},
  {Key::Digit3, {0x04, false}, "3"}, {Key::Digit4, {0x05, false}, "4"},
  {Key::Digit5, {0x06, false}, "5"}, {Key::Digit6, {0x07, false}, "6"},
  {Key::Digit7, {0x08, false}, "7"}, {Key::Digit8, {0x09, false}, "8"},
  {Key::Digit9, {0x0A, false}, "9"}, {Key::Digit0, {0x0B, false}, "0"},
  {Key::Minus, {0x0C, false}, "Minus"}, {Key::Equals, {0x0D, false}, "Equals"},
  {Key::Backspace, {0x0E, false}, "Backspace"}, {Key::Tab, {0x0F, false}, "Tab"},
  {Key::Q, {0x10, false}, "Q"}, {Key::W, {0x11, false}, "W"}, {Key::E, {0x12, false}, "E"},
  {Key::R, {0x13, false}, "R"}, {Key::T, {0x14, false}, "T"}, {Key::Y, {0x15, false}, "Y"},
  {Key::U, {0x16, false}, "U"}, {Key::I, {0x17, false}, "I"}, {Key::O, {0x18, false}, "O"},
  {Key::P, {0x19, false}, "P"},
  {Key::LeftBracket, {0x1A, false}, "LeftBracket"},
  {Key::RightBracket, {0x1B, false}, "RightBracket"},
  {Key::Enter, {0x1C, false}, "Enter"}, {Key::LeftCtrl, {0x1D, false}, "LeftCtrl"},
  {Key::A, {0x1E, false}, "A"}, {Key::S, {0x1F, false}, "S"}, {Key::D, {0x20, false}, "D"},
  {Key::F, {0x21, false}, "F"}, {Key::G, {0x22, false}, "G"}, {Key::H, {0x23, false}, "H"},
  {Key::J, {0x24, false}, "J"}, {Key::K, {0x25, false}, "K"}, {Key::L, {0x26, false}, "L"},
  {Key::Semicolon, {0x27, false}, "Semicolon"},
  {Key::Apostrophe, {0x28, false}, "Apostrophe"}, {Key::Grave, {0x29, false}, "Grave"},
  {Key::LeftShift, {0x2A, false}, "LeftShift"}, {Key::Backslash, {0x2B, false}, "Backslash"},
  {Key::Z, {0x2C, false}, "Z"}, {Key::X, {0x2D, false}, "X"}, {Key::C, {0x2E, false}, "C"},
  {Key::V, {0x2F, false}, "V"}, {Key::B, {0x30, false}, "B"}, {Key::N, {0x31, false}, "N"},
  {Key::M, {0x32, false}, "M"},
  {Key::Comma, {0x33, false}, "Comma"}, {Key::Period, {0x34, false}, "Period"},
  {Key::Slash, {0x35, false}, "Slash"}, {Key::RightShift, {0x36, false}, "RightShift"},
  {Key::KeypadMultiply, {0x37, false}, "KP_Multiply"}, {Key::LeftAlt, {0x38, false}, "LeftAlt"},
  {Key::Space, {0x39, false}, "Space"}, {Key::CapsLock, {0x3A, false}, "CapsLock"},
  {Key::F1, {0x3B, false}, "F1"}, {Key::F2, {0x3C, false}, "F2"}, {Key::F3, {0x3D, false}, "F3"},
  {Key::F4, {0x3E, false}, "F4"}, {Key::F5, {0x3F, false}, "F5"}, {Key::F6, {0x40, false}, "F6"},
  {Key::F7, {0x41, false}, "F7"}, {Key::F8, {0x42, false}, "F8"}, {Key::F9, {0x43, false}, "F9"},
  {Key::F10, {0x44, false}, "F10"},
  {Key::NumLock, {0x45, false}, "NumLock"}, {Key::ScrollLock, {0x46, false}, "ScrollLock"},
  {Key::Keypad7, {0x47, false}, "KP_7"}, {Key::Keypad8, {0x48, false}, "KP_Up"},
  {Key::Keypad9, {0x49, false}, "KP_9"}, {Key::KeypadMinus, {0x4A, false}, "KP_Minus"},
  {Key::Keypad4, {0x4B, false}, "KP_4"}, {Key::Keypad5, {0x4C, false}, "KP_5"},
  {Key::Keypad6, {0x4D, false}, "KP_6"}, {Key::KeypadPlus, {0x4E, false}, "KP_Plus"},
  {Key::Keypad1, {0x4F, false}, "KP_1"}, {Key::Keypad2, {0x50, false}, "KP_Down"},
  {Key::Keypad3, {0x51, false}, "KP_3"}, {Key::Keypad0, {0x52, false}, "KP_0"},
  {Key::KeypadPeriod, {0x53, false}, "KP_Period"},
  {Key::F11, {0x57, false}, "F11"}, {Key::F12, {0x58, false}, "F12"},
  {Key::Up, {0x48, true}, "Up"}, {Key::Down, {0x50, true}, "Down"},
  {Key::Left, {0x4B, true}, "Left"}, {Key::Right, {0x4D, true}, "Right"},
  {Key::Home, {0x47, true}, "Home"}, {Key::End, {0x4F, true}, "End"},
  {Key::PageUp, {0x49, true}, "PageUp"}, {Key::PageDown, {0x51, true}, "PageDown"},
  {Key::Insert, {0x52, true}, "Insert"}, {Key::Delete, {0x53, true}, "Delete"},
  {Key::KeypadEnter, {0x1C, true}, "KP_Enter"}, {Key::KeypadDivide, {0x35, true}, "KP_Divide"},
  {Key::RightCtrl, {0x1D, true}, "RightCtrl"}, {Key::RightAlt, {0x38, true}, "RightAlt"},
};
// clang-format on

static_assert(std::size(kKeys) == static_cast<std::size_t>(Key::Count),
              "every key has exactly one table row");

constexpr bool TableInKeyOrder() {
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    if (static_cast<std::size_t>(kKeys[i].key) != i) return false;
  }
  return true;
}
static_assert(TableInKeyOrder(), "table rows follow the Key enum");

}  // namespace

ScanCode ScanCodeOf(Key key) {
  return kKeys[static_cast<std::size_t>(key)].code;
}

std::optional<Key> KeyFromName(std::string_view name) {
  for (const auto& entry : kKeys) {
    if (entry.name == name) return entry.key;
  }
  return std::nullopt;
}

void Keyboard::Receive(std::uint8_t byte, bool irqMasked) {
  if (!irqMasked) {
    controllerByte = byte;
    return;
  }
  if (count == kKeyboardBufferBytes) {
    ++droppedBytes;
    return;
  }
  buffer[(head + count) % kKeyboardBufferBytes] = byte;
  ++count;
}

std::uint8_t Keyboard::ReadPort() {
  if (count > 0) {
    controllerByte = buffer[head];
    head = static_cast<std::uint8_t>((head + 1) % kKeyboardBufferBytes);
    --count;
  }
  return controllerByte;
}

void SendKeyEvent(Keyboard& keyboard, bool irqMasked, Key key, KeyAction action) {
  const ScanCode code = ScanCodeOf(key);
  const auto byte =
      static_cast<std::uint8_t>(action == KeyAction::Release ? code.make | 0x80 : code.make);
  if (code.extended) keyboard.Receive(kExtendedPrefix, irqMasked);
  keyboard.Receive(byte, irqMasked);
}

}  // namespace invtro
