/*
 * Checks the two steps from a browser key event to the show's keyboard: KeyFromDomCode turns a DOM
 * code into a Key, and PendingKeys collects presses, repeats and releases as events. Besides the
 * events, PendingKeys remembers which keys are held and which still belong to the page, and that
 * memory decides whether a call adds an event or is swallowed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "hosts/web/dom_keys.hpp"
#include "hosts/web/web_input.hpp"

namespace invtro {
namespace {

using Events = std::vector<KeyEvent>;

TEST(PendingKeys, ReleasesOfKeysNeverPressedHereAreDropped) {
  PendingKeys keys;
  // No press of Space was noted before, so this adds no event.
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
  // The browser calls this a repeat, but the key is not held here, so it has to count as the
  // press; otherwise the later release would have no press before it.
  NotePress(keys, Key::Enter, true);
  NotePress(keys, Key::Up, false);
  NotePress(keys, Key::Esc, false);
  NoteRelease(keys, Key::Esc);
  // Clears the events alone. Enter and Up are still remembered as held, which is what ReleaseAll
  // works from; Esc was released and gets no second release.
  keys.events.clear();
  ReleaseAll(keys);
  EXPECT_EQ(keys.events, (Events{{Key::Enter, KeyAction::Release}, {Key::Up, KeyAction::Release}}));
  ReleaseAll(keys);
  EXPECT_EQ(keys.events.size(), 2u);
}

TEST(PendingKeys, TheKeyThatStartedTheShowStaysThePagesUntilReleased) {
  PendingKeys keys;
  KeepUntilReleased(keys, Key::Enter);
  // While the page keeps the key, repeats add nothing, and neither does the release below, which
  // ends the hold.
  NotePress(keys, Key::Enter, true);
  NotePress(keys, Key::Enter, true);
  NotePress(keys, Key::Down, false);
  NoteRelease(keys, Key::Enter);
  EXPECT_EQ(keys.events, (Events{{Key::Down, KeyAction::Press}}));
  keys.events.clear();
  NotePress(keys, Key::Enter, false);  // pressed again: the show's now
  NotePress(keys, Key::Enter, true);
  EXPECT_EQ(keys.events, (Events{{Key::Enter, KeyAction::Press}, {Key::Enter, KeyAction::Repeat}}));
}

TEST(PendingKeys, AFreshPressOrLostFocusEndsThePagesHold) {
  PendingKeys keys;
  KeepUntilReleased(keys, Key::Space);
  NotePress(keys, Key::Space, false);  // its release went unseen
  EXPECT_EQ(keys.events, (Events{{Key::Space, KeyAction::Press}}));
  // Unlike clearing the events, this also forgets that Space is held, so the second half starts
  // from nothing.
  keys = {};
  KeepUntilReleased(keys, Key::Space);
  // Space was never pressed for the show, so losing focus adds no release; it only ends the page's
  // hold, and the repeat that follows becomes a press.
  ReleaseAll(keys);
  NotePress(keys, Key::Space, true);  // still held when the focus came back
  EXPECT_EQ(keys.events, (Events{{Key::Space, KeyAction::Press}}));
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
  // Codes are matched with their case, so "arrowup" is unknown although "ArrowUp" is a key. An
  // unknown code gives no key at all.
  for (const char* unknown : {"", "arrowup", "Fn", "MetaLeft", "IntlBackslash"}) {
    EXPECT_FALSE(KeyFromDomCode(unknown)) << unknown;
  }
}

}  // namespace
}  // namespace invtro
