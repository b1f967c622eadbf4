// The sound setup on the text screen, driven through a door tick by tick
// with keys fed to the virtual keyboard as the hosts feed them.
#include "kit/setup/text_screen_setup.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/test_door.hpp"

namespace invtro {
namespace {

TEST(TextScreenSetupKeys, TheNewPortByteSaysWhichKey) {
  struct Case {
    std::uint8_t byte;
    std::uint8_t previous;
    std::optional<SetupKey> key;
  };
  const Case cases[] = {
      {0x48, 0x00, SetupKey::Up},      {0x50, 0xC8, SetupKey::Down},
      {0x4B, 0x00, SetupKey::Left},    {0x4D, 0x00, SetupKey::Right},
      {0x1C, 0x00, SetupKey::Confirm}, {0x01, 0x00, SetupKey::Cancel},
      {0x0F, 0x00, SetupKey::Down},     // Tab
      {0x48, 0x48, std::nullopt},       // unchanged: a repeat, or nothing new
      {0xE0, 0x00, std::nullopt},       // the prefix of a cursor-block key
      {0xC8, 0x48, std::nullopt},       // the release of a press already taken
      {0xC8, 0xE0, SetupKey::Up},       // a tap within one tick: only its release is left
      {0x9C, 0x00, SetupKey::Confirm},  // the same for Enter
      {0x1E, 0x00, std::nullopt},       // A: no key of the setup's
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetupKeyOfPort(c.byte, c.previous), c.key)
        << std::hex << int{c.byte} << " after " << int{c.previous};
  }
}

std::uint8_t CodeAt(const TextScreen& screen, int row, int column) {
  return screen.bytes[static_cast<std::size_t>(row * 160 + column * 2)];
}
std::uint8_t AttributeAt(const TextScreen& screen, int row, int column) {
  return screen.bytes[static_cast<std::size_t>(row * 160 + column * 2 + 1)];
}
std::string RowText(const TextScreen& screen, int row) {
  std::string text;
  for (int column = 0; column < kTextColumns; ++column) {
    text += static_cast<char>(CodeAt(screen, row, column));
  }
  return text;
}

TEST(TextScreenSetupDrawing, TheBoxTheHighlightAndTheHelpLine) {
  SetupChoices choices = MakeSetupChoices(DefaultKitSettings(), {"Card"});
  choices.row = kRateRow;
  TextScreen screen;
  DrawSetupScreen(choices, screen);
  // The double box: corners and the title on its top edge.
  EXPECT_EQ(CodeAt(screen, 5, 8), 0xC9);
  EXPECT_EQ(CodeAt(screen, 17, 71), 0xBC);
  EXPECT_NE(RowText(screen, 5).find(" INVTRO SOUND SETUP "), std::string::npos);
  // One line a setting; only the current one is highlighted, across the box.
  EXPECT_NE(RowText(screen, 9).find("Output device      System default >"), std::string::npos);
  EXPECT_NE(RowText(screen, 10).find("Mixing rate      < 22000 Hz >"), std::string::npos);
  for (int column = 9; column < 71; ++column) {
    ASSERT_EQ(AttributeAt(screen, 10, column), 0x30) << column;
    ASSERT_EQ(AttributeAt(screen, 9, column), 0x1F) << column;
  }
  // The chosen rate's note under the separator, the keys on the last row.
  EXPECT_NE(RowText(screen, 15).find("the kit's standard rate"), std::string::npos);
  EXPECT_NE(RowText(screen, 24).find("Enter: confirm   Esc: cancel"), std::string::npos);
  EXPECT_EQ(AttributeAt(screen, 24, 0), 0x30);
}

TEST(TextScreenSetupDrawing, NamesOutsideTheCodePageAndTooLongOnesStillFit) {
  const std::string name = "Caf\xC3\xA9 \xE6\x97\xA5 " + std::string(80, 'x');
  SetupChoices choices = MakeSetupChoices(DefaultKitSettings(), {name});
  choices.rows[kDeviceRow].selected = 1;
  TextScreen screen;
  DrawSetupScreen(choices, screen);
  const std::string row = RowText(screen, 9);
  EXPECT_NE(row.find("< Caf\x82 ? xxx"), std::string::npos) << row;  // e-acute is 82h
  EXPECT_NE(row.find("... >"), std::string::npos) << row;
  EXPECT_EQ(CodeAt(screen, 9, 71), 0xBA);  // the box's edge is untouched
}

// A run of the setup: keys by tick as a host feeds them, until it ends.
struct SetupRun {
  int result = -1;
  KitSettings settings;
  std::uint32_t ticks = 0;
  TextScreen after;
  std::string firstPicture;  // row 5 of the first picture handed over
};

using ScriptedKey = std::tuple<std::uint32_t, Key, KeyAction>;

SetupRun RunSetup(const std::vector<ScriptedKey>& keys, std::uint32_t quitAtTick = 1000) {
  VirtualPc pc;
  pc.textScreen.bytes.fill(0x41);  // what was on the screen before
  TestDoor door;
  SetupRun run;
  run.settings = DefaultKitSettings();
  const std::vector<std::string> devices = {"Card"};
  std::ostringstream messages;
  door.onPicture = [&](const Picture& picture, PictureMoment moment, std::uint32_t number) {
    EXPECT_EQ(moment, PictureMoment::Setup);
    EXPECT_EQ(number, run.ticks);
    EXPECT_EQ(picture.mode, VideoMode::Text);
    if (number == 0) {
      TextScreen shown;
      std::copy(picture.text.begin(), picture.text.end(), shown.bytes.begin());
      run.firstPicture = RowText(shown, 5);
    }
  };
  door.quit = [&] { return run.ticks >= quitAtTick; };
  Task<int> setup = TextScreenSoundSetup({run.settings, devices, messages, pc, door});
  std::size_t next = 0;
  door.RunToEnd(setup, [&](TickKind kind, std::uint32_t tick) {
    EXPECT_EQ(kind, TickKind::Setup);
    run.ticks = tick;
    for (; next < keys.size() && std::get<0>(keys[next]) <= tick; ++next) {
      SendKeyEvent(pc.keyboard, pc.KeyboardIrqMasked(), std::get<1>(keys[next]),
                   std::get<2>(keys[next]));
    }
  });
  EXPECT_TRUE(setup.Done());
  run.result = setup.Result();
  run.after = pc.textScreen;
  EXPECT_EQ(door.StartUpWaits(), 0u);  // the setup's ticks are not the show's
  EXPECT_EQ(door.DisplayTicks(), 0u);
  return run;
}

constexpr KeyAction kDown = KeyAction::Press;
constexpr KeyAction kUp = KeyAction::Release;

TEST(TextScreenSetupRun, EnterKeepsTheChoicesAndTheScreenComesBack) {
  const SetupRun run = RunSetup({{2, Key::Right, kDown},  // device: Card
                                 {3, Key::Right, kUp},
                                 {5, Key::Down, kDown},  // to the rate
                                 {6, Key::Down, kUp},
                                 {8, Key::Right, kDown},   // 32000
                                 {8, Key::Right, kUp},     // a tap within one tick
                                 {10, Key::Right, kDown},  // held: one step only
                                 {11, Key::Right, KeyAction::Repeat},
                                 {12, Key::Right, KeyAction::Repeat},
                                 {13, Key::Right, kUp},
                                 {15, Key::KeypadEnter, kDown}});
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.ticks, 15u);
  EXPECT_EQ(run.settings.device, "Card");
  EXPECT_EQ(run.settings.mixingRate, 44100);
  EXPECT_NE(run.firstPicture.find("INVTRO SOUND SETUP"), std::string::npos);
  for (const std::uint8_t byte : run.after.bytes) ASSERT_EQ(byte, 0x41);
}

TEST(TextScreenSetupRun, EscOrAQuitLeavesTheSettingsAlone) {
  const SetupRun esc =
      RunSetup({{2, Key::Right, kDown}, {3, Key::Right, kUp}, {4, Key::Esc, kDown}});
  EXPECT_EQ(esc.result, 0);
  EXPECT_EQ(esc.settings, DefaultKitSettings());
  const SetupRun quit = RunSetup({{2, Key::Right, kDown}}, 7);
  EXPECT_EQ(quit.result, 0);
  EXPECT_EQ(quit.ticks, 7u);
  EXPECT_EQ(quit.settings, DefaultKitSettings());
  for (const std::uint8_t byte : quit.after.bytes) ASSERT_EQ(byte, 0x41);
}

}  // namespace
}  // namespace invtro
