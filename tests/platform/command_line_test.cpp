#include "platform/command_line.hpp"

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
  EXPECT_EQ(line->headlessOptions.keys, (std::vector<KeyHold>{{Key::Up, 3, 3}}));
  ASSERT_EQ(line->headlessOptions.frameShots.size(), 2u);
  EXPECT_EQ(line->headlessOptions.frameShots[1].first, 9u);

  line = ParseCommandLine({"off"}, error);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->keyword, "off");  // compared exactly later: no music switch
  EXPECT_FALSE(line->headless);
}

TEST(CommandLine, BadArgumentsSayWhat) {
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  };
  for (const Case& c :
       {Case{{"--nope"}, "--nope"}, Case{{"--frames"}, "needs N"}, Case{{"--frames", "ten"}, "ten"},
        Case{{"--frames", "0"}, "--frames"}, Case{{"--shot", "7"}, "--shot"},
        Case{{"--keys", "1:Bogus"}, "Bogus"}, Case{{"--help=1"}, "no value"}}) {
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
