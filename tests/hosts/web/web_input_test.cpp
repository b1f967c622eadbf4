#include <gtest/gtest.h>

#include <vector>

#include "hosts/web/dom_keys.hpp"
#include "hosts/web/web_input.hpp"

namespace invtro {
namespace {

TEST(TickClock, TicksAreDueOnTheOriginsGridHoweverLateTheWaitsEnd) {
  TickClock clock;
  EXPECT_NEAR(NextTickDelayMs(clock, 1000.0), kTickMs, 1e-9);
  // Every wait ends 3 ms late: each next delay is shortened, so 70 ticks
  // still take one second.
  double now = 1000.0 + kTickMs + 3.0;
  for (int tick = 2; tick <= 70; ++tick) {
    const double delay = NextTickDelayMs(clock, now);
    EXPECT_NEAR(now + delay, 1000.0 + tick * kTickMs, 1e-9) << tick;
    now += delay + 3.0;
  }
  // Behind by less than the limit: no wait, and the grid holds.
  EXPECT_DOUBLE_EQ(NextTickDelayMs(clock, 1000.0 + 71 * kTickMs + 100.0), 0.0);
  EXPECT_EQ(clock.ticks, 71u);
}

TEST(TickClock, AClockFarBehindStartsAgainFromNow) {
  TickClock clock;
  NextTickDelayMs(clock, 0.0);
  // A hidden tab that slept for five seconds.
  EXPECT_NEAR(NextTickDelayMs(clock, 5000.0), kTickMs, 1e-9);
  EXPECT_DOUBLE_EQ(clock.originMs, 5000.0);
  EXPECT_NEAR(NextTickDelayMs(clock, 5000.0 + kTickMs), kTickMs, 1e-9);
}

using Events = std::vector<std::pair<Key, KeyAction>>;

TEST(PendingKeys, ReleasesOfKeysNeverPressedHereAreDropped) {
  PendingKeys keys;
  NoteRelease(keys, Key::Space);  // the key that started the show
  NotePress(keys, Key::Down, false);
  NotePress(keys, Key::Down, true);
  NoteRelease(keys, Key::Down);
  NoteRelease(keys, Key::Down);  // a second release has nothing to release
  EXPECT_EQ(keys.events, (Events{{Key::Down, KeyAction::Press},
                                 {Key::Down, KeyAction::Repeat},
                                 {Key::Down, KeyAction::Release}}));
}

TEST(PendingKeys, ARepeatOfAKeyNotHeldIsItsPressAndLosingFocusReleasesWhatIsHeld) {
  PendingKeys keys;
  NotePress(keys, Key::Enter, true);
  NotePress(keys, Key::Up, false);
  NotePress(keys, Key::Esc, false);
  NoteRelease(keys, Key::Esc);
  keys.events.clear();
  ReleaseAll(keys);
  EXPECT_EQ(keys.events, (Events{{Key::Enter, KeyAction::Release}, {Key::Up, KeyAction::Release}}));
  ReleaseAll(keys);
  EXPECT_EQ(keys.events.size(), 2u);
}

TEST(DomKeys, PhysicalKeysReachTheirScanCodes) {
  struct Case {
    const char* code;
    std::uint8_t make;
    bool extended;
  };
  // The show's keys; the cursor block and the keypad differ only in E0h.
  const Case cases[] = {
      {"ArrowUp", 72, true},  {"ArrowDown", 80, true},  {"Numpad8", 72, false},
      {"Numpad2", 80, false}, {"Enter", 28, false},     {"NumpadEnter", 28, true},
      {"Escape", 1, false},   {"Backspace", 14, false}, {"KeyA", 30, false},
      {"Digit0", 11, false},  {"Quote", 40, false},     {"AltRight", 56, true},
  };
  for (const Case& c : cases) {
    const auto key = KeyFromDomCode(c.code);
    ASSERT_TRUE(key) << c.code;
    EXPECT_EQ(ScanCodeOf(*key).make, c.make) << c.code;
    EXPECT_EQ(ScanCodeOf(*key).extended, c.extended) << c.code;
  }
  for (const char* unknown : {"", "arrowup", "Fn", "MetaLeft", "IntlBackslash"}) {
    EXPECT_FALSE(KeyFromDomCode(unknown)) << unknown;
  }
}

}  // namespace
}  // namespace invtro
