#include "hosts/headless/key_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace invtro {
namespace {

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
  EXPECT_EQ(Play(*tap, 100),
            (std::vector<ScriptedKeyEvent>{{5, {Key::Enter, KeyAction::Press}},
                                           {6, {Key::Enter, KeyAction::Release}}}));

  // Held from 10 to 60: the first repeat 35 ticks after the press, then
  // every 700/109 ticks (about 6.4).
  const auto hold = ParseKeyScript("10-60:KP_Down", error);
  ASSERT_TRUE(hold);
  EXPECT_EQ(*hold, (std::vector<KeyHold>{{Key::Keypad2, 10, 60}}));
  const auto played = Play(*hold, 100);
  std::vector<std::uint32_t> repeats;
  for (const auto& e : played) {
    if (e.event.action == KeyAction::Repeat) repeats.push_back(e.frame);
  }
  EXPECT_EQ(repeats, (std::vector<std::uint32_t>{45, 51, 57}));
  EXPECT_EQ(played.back(), (ScriptedKeyEvent{61, {Key::Keypad2, KeyAction::Release}}));

  const auto mixed = ParseKeyScript("9:Up, 3:Down", error);
  ASSERT_TRUE(mixed);
  EXPECT_EQ(Play(*mixed, 100).front().frame, 3u);

  for (const char* bad : {"Enter", "x:Enter", "5:Nope", "9-3:Up", "5-:Up", "-5:Up"}) {
    EXPECT_FALSE(ParseKeyScript(bad, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

// How scripts were played before holds were kept whole: every event of every
// item up front, sorted by frame and stable for one frame's events.
std::vector<ScriptedKeyEvent> ExpandUpFront(const std::vector<KeyHold>& holds) {
  std::vector<ScriptedKeyEvent> events;
  for (const KeyHold& h : holds) {
    events.push_back({h.first, {h.key, KeyAction::Press}});
    for (std::uint64_t k = 0;; ++k) {
      const std::uint64_t at = h.first + kTypematicDelayTicks + k * 700 / 109;
      if (at > h.last) break;
      events.push_back({static_cast<std::uint32_t>(at), {h.key, KeyAction::Repeat}});
    }
    events.push_back({h.last + 1, {h.key, KeyAction::Release}});
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const auto& a, const auto& b) { return a.frame < b.frame; });
  return events;
}

// The host asks once a frame; frames may also be skipped, as when the show
// starts later than a script's first item.
std::vector<ScriptedKeyEvent> PlayFrames(const std::vector<KeyHold>& holds,
                                         const std::vector<std::uint32_t>& frames) {
  KeyScriptPlayer player(holds);
  std::vector<ScriptedKeyEvent> events;
  for (const std::uint32_t frame : frames) {
    while (const auto event = player.Next(frame)) events.push_back(*event);
  }
  return events;
}

TEST(KeyScriptPlayerTest, GivesTheEventsOfTheUpFrontExpansionInItsOrder) {
  const char* scripts[] = {
      "70:Enter",
      "10-60:KP_Down",
      "0-200:Up 50-120:Down 50:Enter 120:Esc",  // overlapping holds, shared frames
      "5:A,5:B,5-5:C, 6:A",                     // one frame, several items
      "100-400:Up,100-400:Down,136-137:Left",   // repeats of two holds on one frame
      "3:Up 1:Down",                            // out of order
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    std::string error;
    const auto holds = ParseKeyScript(script, error);
    ASSERT_TRUE(holds) << error;
    const auto expected = ExpandUpFront(*holds);
    std::vector<std::uint32_t> everyFrame(500);
    for (std::uint32_t f = 0; f < everyFrame.size(); ++f) everyFrame[f] = f;
    EXPECT_EQ(PlayFrames(*holds, everyFrame), expected);
    // All at once, as a host that starts late delivers them.
    EXPECT_EQ(PlayFrames(*holds, {499}), expected);
  }
}

TEST(KeyScriptPlayerTest, ALongHoldIsOneItem) {
  std::string error;
  const auto holds = ParseKeyScript("0-100000000:Up", error);
  ASSERT_TRUE(holds) << error;
  EXPECT_EQ(*holds, (std::vector<KeyHold>{{Key::Up, 0, 100'000'000}}));
  KeyScriptPlayer player(*holds);
  EXPECT_EQ(player.Next(1'000'000), (ScriptedKeyEvent{0, {Key::Up, KeyAction::Press}}));
  EXPECT_EQ(player.Next(1'000'000), (ScriptedKeyEvent{35, {Key::Up, KeyAction::Repeat}}));
  EXPECT_FALSE(ParseKeyScript("0-100000001:Up", error));
  EXPECT_NE(error.find("0 to 100000000"), std::string::npos) << error;
}

}  // namespace
}  // namespace invtro
