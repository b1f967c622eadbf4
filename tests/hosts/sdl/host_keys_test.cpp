/*
 * Feeds sequences of window key events through a HostKeyFilter and compares the keys it passes to
 * the show, and the commands it gives the host, with a table. The filter has to remember earlier
 * events: an Alt's press is held back, since an Enter after it makes both the host's, and is
 * handed over late when another key for the show follows or the Alt comes up alone. In each case a
 * key's release reaches the show only if its press did.
 */
#include "hosts/sdl/host_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace invtro {
namespace {

// `alt` is the modifier state that comes with the event, apart from the Alt key's own events, so a
// case can have Alt held with no press seen before.
HostKeyInput Down(SDL_Scancode scancode, bool alt = false) {
  return {scancode, true, false, alt};
}
HostKeyInput Repeat(SDL_Scancode scancode, bool alt = false) {
  return {scancode, true, true, alt};
}
HostKeyInput Up(SDL_Scancode scancode, bool alt = false) {
  return {scancode, false, false, alt};
}

constexpr auto kPress = KeyAction::Press;
constexpr auto kRepeat = KeyAction::Repeat;
constexpr auto kRelease = KeyAction::Release;
constexpr auto kToggle = HostCommand::ToggleFullscreen;
constexpr auto kShot = HostCommand::Screenshot;

TEST(HostKeys, HostKeysNeverReachTheShow) {
  // Keys and commands are gathered in two lists, so a case fixes the order within each but not
  // between them.
  struct Case {
    std::string name;
    std::vector<HostKeyInput> inputs;
    std::vector<KeyEvent> showKeys;
    std::vector<HostCommand> commands;
  };
  const SDL_Scancode lalt = SDL_SCANCODE_LALT;
  const SDL_Scancode enter = SDL_SCANCODE_RETURN;
  const Case cases[] = {
      {"other keys pass as press, repeat, release",
       {Down(SDL_SCANCODE_UP), Repeat(SDL_SCANCODE_UP), Up(SDL_SCANCODE_UP)},
       {{Key::Up, kPress}, {Key::Up, kRepeat}, {Key::Up, kRelease}},
       {}},
      {"Enter without Alt is the show's",
       {Down(enter), Up(enter)},
       {{Key::Enter, kPress}, {Key::Enter, kRelease}},
       {}},
      {"Alt+Enter toggles; neither key, nor Enter's repeats, reach the show",
       {Down(lalt), Down(enter, true), Repeat(enter, true), Up(enter, true), Up(lalt)},
       {},
       {kToggle}},
      {"right Alt with keypad Enter too",
       {Down(SDL_SCANCODE_RALT), Down(SDL_SCANCODE_KP_ENTER, true), Up(SDL_SCANCODE_KP_ENTER, true),
        Up(SDL_SCANCODE_RALT)},
       {},
       {kToggle}},
      {"an Alt pressed before the window had focus: SDL's modifier alone",
       {Down(enter, true), Up(enter, true), Up(lalt)},
       {},
       {kToggle}},
      {"after Alt+Enter a plain Enter is the show's again",
       {Down(lalt), Down(enter, true), Up(enter, true), Up(lalt), Down(enter), Up(enter)},
       {{Key::Enter, kPress}, {Key::Enter, kRelease}},
       {kToggle}},
      {"Alt with another key reaches the show first, in order",
       {Down(lalt), Repeat(lalt), Down(SDL_SCANCODE_TAB, true), Up(SDL_SCANCODE_TAB, true),
        Repeat(lalt), Up(lalt)},
       {{Key::LeftAlt, kPress},
        {Key::Tab, kPress},
        {Key::Tab, kRelease},
        {Key::LeftAlt, kRepeat},
        {Key::LeftAlt, kRelease}},
       {}},
      {"a lone Alt reaches the show when it comes up",
       {Down(lalt), Repeat(lalt), Up(lalt)},
       {{Key::LeftAlt, kPress}, {Key::LeftAlt, kRelease}},
       {}},
      {"an Alt the show has seen: Enter still toggles, the Alt's release follows its press",
       {Down(lalt), Down(SDL_SCANCODE_DOWN, true), Up(SDL_SCANCODE_DOWN, true), Down(enter, true),
        Up(enter, true), Up(lalt)},
       {{Key::LeftAlt, kPress},
        {Key::Down, kPress},
        {Key::Down, kRelease},
        {Key::LeftAlt, kRelease}},
       {kToggle}},
      {"F11 and F12 act once per press",
       {Down(SDL_SCANCODE_F12), Repeat(SDL_SCANCODE_F12), Up(SDL_SCANCODE_F12),
        Down(SDL_SCANCODE_F11), Repeat(SDL_SCANCODE_F11), Up(SDL_SCANCODE_F11)},
       {},
       {kShot, kToggle}},
      {"F12 under a held Alt leaves it held back for Enter",
       {Down(lalt), Down(SDL_SCANCODE_F12, true), Up(SDL_SCANCODE_F12, true), Down(enter, true),
        Up(enter, true), Up(lalt)},
       {},
       {kShot, kToggle}},
  };
  for (const Case& c : cases) {
    // A new filter for each case: an Alt still held back in one must not change the next.
    HostKeyFilter filter;
    std::vector<KeyEvent> showKeys;
    std::vector<HostCommand> commands;
    for (const HostKeyInput& input : c.inputs) {
      const HostKeyResult result = filter.Filter(input);
      // One input can give several keys: Tab's press under a held-back Alt brings LeftAlt's press
      // first, then its own. The Alt's repeat before that is dropped, the one after it passes.
      showKeys.insert(showKeys.end(), result.showKeys.begin(), result.showKeys.end());
      if (result.command) commands.push_back(*result.command);
    }
    EXPECT_EQ(showKeys, c.showKeys) << c.name;
    EXPECT_EQ(commands, c.commands) << c.name;
  }
}

}  // namespace
}  // namespace invtro
