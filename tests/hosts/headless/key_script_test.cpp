#include "hosts/headless/key_script.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace invtro {
namespace {

TEST(KeyScript, TapsHoldsAndErrors) {
  std::string error;
  const auto tap = ParseKeyScript("5:Enter", error);
  ASSERT_TRUE(tap);
  EXPECT_EQ(*tap, (std::vector<ScriptedKeyEvent>{{5, Key::Enter, KeyAction::Press},
                                                 {6, Key::Enter, KeyAction::Release}}));

  // Held from 10 to 60: the first repeat 35 ticks after the press, then
  // every 700/109 ticks (about 6.4).
  const auto hold = ParseKeyScript("10-60:KP_Down", error);
  ASSERT_TRUE(hold);
  std::vector<std::uint32_t> repeats;
  for (const auto& e : *hold) {
    if (e.action == KeyAction::Repeat) repeats.push_back(e.frame);
  }
  EXPECT_EQ(repeats, (std::vector<std::uint32_t>{45, 51, 57}));
  EXPECT_EQ(hold->back(), (ScriptedKeyEvent{61, Key::Keypad2, KeyAction::Release}));

  const auto mixed = ParseKeyScript("9:Up, 3:Down", error);
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->front().frame, 3u);

  for (const char* bad : {"Enter", "x:Enter", "5:Nope", "9-3:Up", "5-:Up", "-5:Up"}) {
    EXPECT_FALSE(ParseKeyScript(bad, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace invtro
