#include "platform/keyboard.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/key_script.hpp"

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

// Every event of a script up to `lastFrame`, as the headless host takes
// them frame by frame.
std::vector<ScriptedKeyEvent> Play(const std::vector<KeyHold>& holds, std::uint32_t lastFrame) {
  KeyScriptPlayer player(holds);
  std::vector<ScriptedKeyEvent> events;
  for (std::uint32_t frame = 0; frame <= lastFrame; ++frame) {
    while (const auto event = player.Next(frame)) events.push_back(*event);
  }
  return events;
}

TEST(KeyScript, TapsHoldsAndErrors) {
  std::string error;
  const auto tap = ParseKeyScript("5:Enter", error);
  ASSERT_TRUE(tap);
  EXPECT_EQ(Play(*tap, 100), (std::vector<ScriptedKeyEvent>{{5, Key::Enter, KeyAction::Press},
                                                            {6, Key::Enter, KeyAction::Release}}));

  // Held from 10 to 60: the first repeat 35 ticks after the press, then
  // every 700/109 ticks (about 6.4).
  const auto hold = ParseKeyScript("10-60:KP_Down", error);
  ASSERT_TRUE(hold);
  EXPECT_EQ(*hold, (std::vector<KeyHold>{{Key::Keypad2, 10, 60}}));
  const auto played = Play(*hold, 100);
  std::vector<std::uint32_t> repeats;
  for (const auto& e : played) {
    if (e.action == KeyAction::Repeat) repeats.push_back(e.frame);
  }
  EXPECT_EQ(repeats, (std::vector<std::uint32_t>{45, 51, 57}));
  EXPECT_EQ(played.back(), (ScriptedKeyEvent{61, Key::Keypad2, KeyAction::Release}));

  const auto mixed = ParseKeyScript("9:Up, 3:Down", error);
  ASSERT_TRUE(mixed);
  EXPECT_EQ(Play(*mixed, 100).front().frame, 3u);

  for (const char* bad : {"Enter", "x:Enter", "5:Nope", "9-3:Up", "5-:Up", "-5:Up"}) {
    EXPECT_FALSE(ParseKeyScript(bad, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace invtro
