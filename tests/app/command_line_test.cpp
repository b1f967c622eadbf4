#include "app/command_line.hpp"

#include <gtest/gtest.h>

namespace invtro {
namespace {

TEST(CommandLine, KeywordIsTheFirstPlainArgumentAndOptionsTakeValues) {
  std::string error;
  auto line = ParseCommandLine({"--frames", "10", "OFF", "SETUP"}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->keyword, "OFF");
  EXPECT_TRUE(line->headless);
  EXPECT_EQ(line->headlessOptions.frames, 10u);

  line = ParseCommandLine({"--keys", "3:Up", "--shot=7:a.png", "--shot", "9:b.png"}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_FALSE(line->keyword);
  EXPECT_EQ(line->headlessOptions.keyEvents.size(), 2u);
  ASSERT_EQ(line->headlessOptions.frameShots.size(), 2u);
  EXPECT_EQ(line->headlessOptions.frameShots[1].first, 9u);

  line = ParseCommandLine({"off"}, error);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->keyword, "off");  // compared exactly later: no music switch
  EXPECT_FALSE(line->headless);
}

// Where the exit screen goes: unset leaves each host its own default.
TEST(CommandLine, ExitScreenChoices) {
  struct Case {
    std::vector<std::string> args;
    std::optional<ExitScreen> where;
  };
  for (const Case& c :
       {Case{{}, std::nullopt}, Case{{"--exit-screen", "window"}, ExitScreen::Window},
        Case{{"--exit-screen=terminal"}, ExitScreen::Terminal},
        Case{{"--exit-screen", "none"}, ExitScreen::None}}) {
    std::string error;
    const auto line = ParseCommandLine(c.args, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->exitScreen, c.where);
    EXPECT_FALSE(line->headless);
  }
}

// SETUP's place, and its own key script, which is headless like --keys.
TEST(CommandLine, SetupPlaceAndKeys) {
  std::string error;
  auto line = ParseCommandLine({"SETUP", "--setup", "window"}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->setup, SetupPlace::Window);
  EXPECT_FALSE(line->headless);
  line = ParseCommandLine({"--setup=terminal", "--setup-keys", "9:Enter,2:Down"}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->setup, SetupPlace::Terminal);
  EXPECT_TRUE(line->headless);
  ASSERT_EQ(line->headlessOptions.setupKeyEvents.size(), 4u);
  EXPECT_EQ(line->headlessOptions.setupKeyEvents.front().frame, 2u);  // in tick order
  EXPECT_TRUE(line->headlessOptions.keyEvents.empty());
}

TEST(CommandLine, BadArgumentsSayWhat) {
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  };
  for (const Case& c :
       {Case{{"--nope"}, "--nope"}, Case{{"--frames"}, "needs N"}, Case{{"--frames", "ten"}, "ten"},
        Case{{"--frames", "0"}, "--frames"}, Case{{"--shot", "7"}, "--shot"},
        Case{{"--keys", "1:Bogus"}, "Bogus"}, Case{{"--help=1"}, "no value"},
        Case{{"--exit-screen", "pdf"}, "window|terminal|none"},
        Case{{"--setup", "curses"}, "terminal|window"},
        Case{{"--setup-keys", "1:Nope"}, "bad --setup-keys"}}) {
    std::string error;
    EXPECT_FALSE(ParseCommandLine(c.args, error));
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

TEST(CommandLine, HelpListsEveryOption) {
  const std::string help = CommandLineHelp();
  for (const char* option :
       {"--help", "--version", "--headless", "--frames", "--keys", "--shot", "--wav"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace invtro
