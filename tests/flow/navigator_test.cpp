#include "flow/navigator.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/virtual_pc.hpp"

namespace invtro {
namespace {

// Runs the navigator's update frame by frame over a keyboard fed by the test.
struct Navigator {
  Navigator() { MaskKeyboardIrq(*pc); }

  void Update() {
    UpdateNavigator(state, *pc, exitRequested);
    ++frames;
  }
  // Updates until `done` holds; returns how many updates that took.
  int UpdateUntil(const std::function<bool(const NavigatorState&)>& done, int limit = 1000) {
    int n = 0;
    while (!done(state) && n < limit) {
      Update();
      ++n;
    }
    return n;
  }
  void Press(Key key, KeyAction action = KeyAction::Press) {
    SendKeyEvent(pc->keyboard, true, key, action);
  }
  // The menu at rest with its text fully faded in.
  void SettleMenu() {
    UpdateUntil([](const NavigatorState& s) { return s.fadeLevel == kFadeFull; });
  }
  // Opens the selected page and waits until it is at rest and faded in.
  void OpenPage() {
    state.keyCode = kScanEnter;
    UpdateUntil(
        [](const NavigatorState& s) { return s.mode == Mode::Page && s.slide == kSlidePage; });
    UpdateUntil([](const NavigatorState& s) { return s.fadeLevel == kFadeFull; });
  }

  std::unique_ptr<VirtualPc> pc = std::make_unique<VirtualPc>();
  NavigatorState state;
  bool exitRequested = false;
  int frames = 0;
};

TEST(Navigator, Durations) {
  {  // fade-out from full: 59 frames after the update that saw Enter
    Navigator nav;
    nav.SettleMenu();
    nav.state.keyCode = kScanEnter;
    nav.Update();
    EXPECT_EQ(nav.state.leaving, 1);
    EXPECT_EQ(nav.UpdateUntil([](const NavigatorState& s) { return s.mode == Mode::Page; }), 59);
    // The slide to the page takes 41 frames, the first in the update that
    // switched the mode.
    EXPECT_EQ(nav.state.slide, 110);
    EXPECT_EQ(nav.UpdateUntil([](const NavigatorState& s) { return s.slide == kSlidePage; }) + 1,
              41);
  }
  {  // one bar step: 7 frames; wrapping the menu from 10 to 1: 63
    Navigator nav;
    nav.SettleMenu();
    nav.state.keyCode = kScanDown;
    nav.Update();
    EXPECT_EQ(nav.state.selectedItem, 2);
    EXPECT_EQ(nav.UpdateUntil([](const NavigatorState& s) { return s.barY == 53; }), 7);
    nav.state.selectedItem = 10;
    nav.state.barY = 165;
    nav.state.keyCode = kScanDown;
    nav.Update();
    EXPECT_EQ(nav.state.selectedItem, 1);
    EXPECT_EQ(nav.UpdateUntil([](const NavigatorState& s) { return s.barY == 39; }), 63);
  }
  {  // wrapping the pages from 9 to 1: the page changes at once, the bar takes 56
    Navigator nav;
    nav.state.selectedItem = 9;
    nav.state.barY = 151;
    nav.SettleMenu();
    nav.OpenPage();
    ASSERT_EQ(nav.state.selectedItem, 9);
    nav.state.keyCode = kScanDown;
    nav.Update();
    EXPECT_EQ(nav.state.selectedItem, 1);
    EXPECT_EQ(nav.state.mode, Mode::Page);
    EXPECT_EQ(nav.state.leaving, 0);
    EXPECT_EQ(nav.UpdateUntil([](const NavigatorState& s) { return s.barY == 39; }), 56);
  }
}

TEST(Navigator, StartFadesInAndStatusChangesOnlyAtRest) {
  Navigator nav;
  SetDacEntry(*nav.pc, 3, 63, 63, 63);
  nav.Update();
  EXPECT_EQ(nav.state.fadeLevel, 1);
  EXPECT_EQ(nav.pc->dac.entries[2], (DacColour{1, 1, 1}));
  EXPECT_EQ(nav.pc->dac.entries[3], (DacColour{1, 1, 1}));
  EXPECT_EQ(nav.state.statusText, "Up and Down Arrows to Move");
  nav.SettleMenu();
  EXPECT_EQ(nav.frames, 60);
  nav.Update();
  EXPECT_EQ(nav.state.fadeLevel, 60);  // never above

  nav.OpenPage();
  EXPECT_EQ(nav.state.statusText, "Press BackSpace or ESC for MENU");
  // Back to the menu: during the slide the page's status line stays.
  nav.state.keyCode = kScanBackspace;
  nav.UpdateUntil([](const NavigatorState& s) { return s.mode == Mode::Menu; });
  nav.UpdateUntil([](const NavigatorState& s) { return s.slide == 100; });
  EXPECT_EQ(nav.state.statusText, "Press BackSpace or ESC for MENU");
  // The reset at 110 makes the menu's first frame at rest show level 1.
  nav.UpdateUntil([](const NavigatorState& s) { return s.slide == kSlideMenu; });
  EXPECT_EQ(nav.state.fadeLevel, 1);
}

TEST(Navigator, PageFadesInFromTheResetAt78) {
  Navigator nav;
  nav.SettleMenu();
  nav.state.keyCode = kScanEnter;
  nav.UpdateUntil([](const NavigatorState& s) { return s.slide == kSlidePage; });
  EXPECT_EQ(nav.state.fadeLevel, 8);  // reset at 78, seven more frames of sliding
  EXPECT_EQ(nav.state.statusText, "Up and Down Arrows to Move");
  nav.Update();
  EXPECT_EQ(nav.state.statusText, "Press BackSpace or ESC for MENU");
}

TEST(Navigator, EscAndExit) {
  Navigator nav;
  nav.SettleMenu();
  nav.state.keyCode = kScanEsc;
  nav.Update();
  EXPECT_EQ(nav.state.selectedItem, 10);
  EXPECT_FALSE(nav.exitRequested);
  nav.UpdateUntil([](const NavigatorState& s) { return s.barY == 165; });
  nav.state.keyCode = kScanEnter;
  nav.Update();
  const int frames = nav.UpdateUntil([&](const NavigatorState&) { return nav.exitRequested; });
  EXPECT_EQ(frames, 59);
  EXPECT_EQ(nav.state.mode, Mode::Page);
}

TEST(Navigator, KeysThatDoNothing) {
  Navigator nav;
  nav.SettleMenu();
  const NavigatorState before = nav.state;
  for (const std::uint8_t code :
       {kScanBackspace, std::uint8_t{0xE0}, std::uint8_t{80 + 128}, std::uint8_t{57}}) {
    nav.state.keyCode = code;
    nav.Update();
  }
  EXPECT_EQ(nav.state.selectedItem, before.selectedItem);
  EXPECT_EQ(nav.state.mode, Mode::Menu);
  EXPECT_EQ(nav.state.leaving, 0);

  nav.OpenPage();
  nav.state.keyCode = kScanEnter;  // Enter on a page
  nav.Update();
  EXPECT_EQ(nav.state.leaving, 0);
}

TEST(Navigator, ReversingMidSlide) {
  {  // Enter while sliding back to the menu: back to the page from where it stopped
    Navigator nav;
    nav.SettleMenu();
    nav.state.selectedItem = 3;
    nav.state.barY = 67;
    nav.OpenPage();
    nav.state.keyCode = kScanEsc;
    nav.UpdateUntil([](const NavigatorState& s) { return s.mode == Mode::Menu && s.slide == 90; });
    nav.state.keyCode = kScanEnter;
    nav.Update();
    const std::uint8_t stoppedAt = nav.state.slide;
    nav.UpdateUntil([](const NavigatorState& s) { return s.mode == Mode::Page; });
    // The update that switches the mode already takes the first step down.
    EXPECT_EQ(nav.state.slide, stoppedAt - 1);
    EXPECT_EQ(nav.UpdateUntil([](const NavigatorState& s) { return s.slide == kSlidePage; }),
              stoppedAt - 1 - kSlidePage);
    EXPECT_EQ(nav.state.selectedItem, 3);
  }
  {  // Esc while sliding to a page: the slide stops, then goes back up
    Navigator nav;
    nav.SettleMenu();
    nav.state.keyCode = kScanEnter;
    nav.UpdateUntil([](const NavigatorState& s) { return s.mode == Mode::Page && s.slide == 95; });
    nav.state.keyCode = kScanEsc;
    nav.Update();
    EXPECT_EQ(nav.state.leaving, 1);
    const std::uint8_t stoppedAt = nav.state.slide;
    nav.UpdateUntil([](const NavigatorState& s) { return s.mode == Mode::Menu; });
    EXPECT_EQ(nav.state.slide, stoppedAt + 1);
    nav.UpdateUntil([](const NavigatorState& s) { return s.slide == kSlideMenu; });
    EXPECT_FALSE(nav.exitRequested);
  }
}

TEST(Navigator, HeldDownKeypadOnceCursorBlockEveryRepeat) {
  // Held for 200 frames with repeats every 6 frames, after the bar rests.
  for (const Key key : {Key::Keypad2, Key::Down}) {
    Navigator nav;
    nav.SettleMenu();
    nav.Press(key);
    int moves = 0;
    std::uint8_t item = nav.state.selectedItem;
    for (int f = 0; f < 200; ++f) {
      if (f >= 35 && (f - 35) % 6 == 0) nav.Press(key, KeyAction::Repeat);
      nav.Update();
      if (nav.state.selectedItem != item) ++moves;
      item = nav.state.selectedItem;
    }
    if (key == Key::Keypad2) {
      EXPECT_EQ(moves, 1);  // repeats read as the same byte: no new key
    } else {
      // The E0h prefix between repeats makes each one new; those that arrive
      // while the bar rests move it again.
      EXPECT_GE(moves, 5);
    }
  }
}

TEST(Navigator, UpAndDownOnlyWhileTheBarRests) {
  Navigator nav;
  nav.SettleMenu();
  nav.state.keyCode = kScanDown;
  nav.Update();
  nav.state.keyCode = kScanDown;  // the bar is on its way: lost
  nav.Update();
  EXPECT_EQ(nav.state.selectedItem, 2);
  nav.state.keyCode = kScanUp;
  nav.UpdateUntil([](const NavigatorState& s) { return s.barY == 53; });
  nav.state.keyCode = kScanUp;
  nav.Update();
  nav.state.keyCode = kScanUp;  // lost again
  nav.UpdateUntil([](const NavigatorState& s) { return s.barY == 39; });
  EXPECT_EQ(nav.state.selectedItem, 1);
  nav.state.keyCode = kScanUp;
  nav.Update();
  EXPECT_EQ(nav.state.selectedItem, 10);  // Up on entry 1 wraps to 10
}

}  // namespace
}  // namespace invtro
