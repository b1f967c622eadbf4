#include "flow/navigator.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/virtual_pc.hpp"
#include "text/page_text.hpp"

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

// The words follow what is drawn: the menu or the page once it rests in
// place and is fully faded in, and nothing on the way.
TEST(Navigator, WordsShownAtRestOnly) {
  // Page 1 is rows 1..15; page 2 starts at row 16 with its heading.
  std::string block;
  for (int row = 1; row <= 15; ++row) block += "\r\n";
  block += "   PAGE TWO   \r\n\r\n  a line  \r\n";
  PageGrid pages;
  ParsePageText(pages,
                std::span(reinterpret_cast<const std::uint8_t*>(block.data()), block.size()));
  // Titles of the test's own, whatever content the program was built from.
  const std::array<std::string_view, 10> titles = {"ONE", "TWO",   "THREE", "FOUR", "FIVE",
                                                   "SIX", "SEVEN", "EIGHT", "NINE", "LEAVE"};
  std::vector<std::string> menu = {"MAIN MENU"};
  menu.insert(menu.end(), titles.begin(), titles.end());
  struct Case {
    const char* what;
    NavigatorState state;
    std::vector<std::string> lines;
    std::size_t selected;
  };
  const auto at = [](Mode mode, std::uint8_t item, std::uint8_t slide, std::uint8_t fade,
                     std::uint8_t leaving = 0) {
    NavigatorState state;
    state.mode = mode;
    state.selectedItem = item;
    state.slide = slide;
    state.fadeLevel = fade;
    state.leaving = leaving;
    return state;
  };
  const std::vector<Case> cases = {
      {"menu at rest", at(Mode::Menu, 3, kSlideMenu, kFadeFull), menu, 3},
      {"menu, last entry", at(Mode::Menu, 10, kSlideMenu, kFadeFull), menu, 10},
      {"menu fading in", at(Mode::Menu, 3, kSlideMenu, kFadeFull - 1), {}, 0},
      {"menu fading out", at(Mode::Menu, 3, kSlideMenu, kFadeFull, 1), {}, 0},
      {"menu sliding", at(Mode::Menu, 3, 100, kFadeFull), {}, 0},
      {"page at rest", at(Mode::Page, 2, kSlidePage, kFadeFull), {"PAGE TWO", "a line"}, 0},
      {"empty page", at(Mode::Page, 5, kSlidePage, kFadeFull), {}, 0},
      {"page sliding", at(Mode::Page, 2, 78, kFadeFull), {}, 0},
      {"page mode, menu's place", at(Mode::Page, 2, kSlideMenu, kFadeFull), {}, 0},
  };
  for (const Case& c : cases) {
    const ShownWords words = WordsShown(c.state, pages, titles);
    std::vector<std::string> lines;
    for (std::size_t n = 0; n < words.count; ++n) lines.emplace_back(words.lines[n].View());
    EXPECT_EQ(lines, c.lines) << c.what;
    EXPECT_EQ(words.selected, c.selected) << c.what;
  }
}

}  // namespace
}  // namespace invtro
