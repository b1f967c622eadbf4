#include "platform/keyboard.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace invtro {
namespace {

std::vector<std::uint8_t> Drain(Keyboard& keyboard, int reads) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < reads; ++i) bytes.push_back(keyboard.ReadPort());
  return bytes;
}

TEST(ScanCodes, TheKeysTheShowReads) {
  struct Case {
    Key key;
    std::uint8_t make;
    bool extended;
  };
  for (const Case& c :
       {Case{Key::Up, 72, true}, Case{Key::Down, 80, true}, Case{Key::Keypad8, 72, false},
        Case{Key::Keypad2, 80, false}, Case{Key::Enter, 28, false}, Case{Key::Backspace, 14, false},
        Case{Key::Esc, 1, false}, Case{Key::A, 0x1E, false}, Case{Key::Digit0, 0x0B, false}}) {
    EXPECT_EQ(ScanCodeOf(c.key).make, c.make);
    EXPECT_EQ(ScanCodeOf(c.key).extended, c.extended);
  }
  EXPECT_EQ(KeyFromName("KP_Down"), Key::Keypad2);
  EXPECT_EQ(KeyFromName("Down"), Key::Down);
  EXPECT_EQ(KeyFromName("down"), std::nullopt);
}

TEST(Keyboard, MaskedBytesQueueAndTheLastOneRepeats) {
  Keyboard keyboard;
  SendKeyEvent(keyboard, true, Key::Down, KeyAction::Press);
  SendKeyEvent(keyboard, true, Key::Down, KeyAction::Repeat);
  SendKeyEvent(keyboard, true, Key::Down, KeyAction::Release);
  SendKeyEvent(keyboard, true, Key::Keypad2, KeyAction::Press);
  EXPECT_EQ(Drain(keyboard, 8),
            (std::vector<std::uint8_t>{0xE0, 80, 0xE0, 80, 0xE0, 80 + 128, 80, 80}));
}

TEST(Keyboard, UnmaskedSystemTakesEveryByteOnlyTheLastStays) {
  Keyboard keyboard;
  SendKeyEvent(keyboard, false, Key::Up, KeyAction::Press);
  SendKeyEvent(keyboard, false, Key::Enter, KeyAction::Press);
  EXPECT_EQ(Drain(keyboard, 2), (std::vector<std::uint8_t>{28, 28}));
}

TEST(Keyboard, FullBufferDropsNewBytes) {
  Keyboard keyboard;
  for (int i = 0; i < 20; ++i) keyboard.Receive(static_cast<std::uint8_t>(i + 1), true);
  EXPECT_EQ(keyboard.droppedBytes, 4u);
  const auto bytes = Drain(keyboard, 17);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[15], 16);
  EXPECT_EQ(bytes[16], 16);
}

}  // namespace
}  // namespace invtro
