/*
 * Checks how ParseCommandLine fills the window options: built-in defaults first, then any kept
 * settings passed in, then the arguments from left to right. A good line gives a value to inspect;
 * a bad one gives an empty result and a message in `error`. The help text is checked for the same
 * options.
 */
#include <gtest/gtest.h>

#include "app/command_line.hpp"

namespace invtro {
namespace {

TEST(WindowOptions, CommandLineSetsThemWithoutGoingHeadless) {
  std::string error;
  auto line = ParseCommandLine({}, error);
  // An assertion that stops the test, since the lines below dereference the result.
  ASSERT_TRUE(line) << error;
  EXPECT_FALSE(line->window.size);  // fitted to the screen
  EXPECT_FALSE(line->window.fullscreen);
  EXPECT_EQ(line->window.aspect, AspectMode::FourThree);
  EXPECT_EQ(line->window.scaling, ScalingMode::Sharp);
  EXPECT_TRUE(line->window.vsync);
  EXPECT_FALSE(line->listAudioDevices);

  // A value may follow its option as the next word or after an equals sign; both spellings are
  // mixed here on purpose.
  line = ParseCommandLine(
      {"OFF", "--fullscreen", "--aspect", "square", "--scaling=integer", "--vsync", "off"}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->keyword, "OFF");
  EXPECT_FALSE(line->headless);
  EXPECT_TRUE(line->window.fullscreen);
  EXPECT_EQ(line->window.aspect, AspectMode::Square);
  EXPECT_EQ(line->window.scaling, ScalingMode::Integer);
  EXPECT_FALSE(line->window.vsync);

  // The last word wins.
  line = ParseCommandLine({"--fullscreen", "--window", "--aspect=stretch", "--aspect=4:3",
                           "--scaling", "nearest", "--scaling", "linear", "--list-audio-devices"},
                          error);
  ASSERT_TRUE(line) << error;
  EXPECT_FALSE(line->window.fullscreen);
  EXPECT_EQ(line->window.aspect, AspectMode::FourThree);
  EXPECT_EQ(line->window.scaling, ScalingMode::Linear);
  EXPECT_TRUE(line->listAudioDevices);

  // --window's size is optional: "OFF" after it is the keyword.
  line = ParseCommandLine({"--window", "800x600", "--window", "OFF"}, error);
  ASSERT_TRUE(line) << error;
  // The second --window carries no size and leaves the 800x600 of the first in place.
  EXPECT_EQ(line->window.size, (WindowSize{800, 600}));
  EXPECT_EQ(line->keyword, "OFF");
}

// Settings the arguments do not mention must come through from `kept` unchanged, which the first
// parse checks with a keyword alone.
TEST(WindowOptions, TheKeptSettingsAreTheStartAndTheCommandLineWins) {
  WindowOptions kept;
  kept.fullscreen = true;
  kept.scaling = ScalingMode::Linear;
  kept.size = WindowSize{1280, 960};
  std::string error;
  auto line = ParseCommandLine({"OFF"}, error, kept);
  ASSERT_TRUE(line) << error;
  EXPECT_TRUE(line->window.fullscreen);
  EXPECT_EQ(line->window.scaling, ScalingMode::Linear);
  EXPECT_EQ(line->window.size, kept.size);
  line = ParseCommandLine({"--window=640x480", "--scaling", "integer"}, error, kept);
  ASSERT_TRUE(line) << error;
  // Nothing here names fullscreen: asking for a window is enough to switch off the kept setting.
  EXPECT_FALSE(line->window.fullscreen);
  EXPECT_EQ(line->window.scaling, ScalingMode::Integer);
  EXPECT_EQ(line->window.size, (WindowSize{640, 480}));
}

// Values must match exactly: a trailing space, a capital letter, a missing value, a value given to
// a plain switch and a third dimension are all refused, as is a width of 99.
TEST(WindowOptions, BadValuesNameTheOption) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--aspect", "16:9"},
                                               {"--aspect", "4:3 "},
                                               {"--scaling", "Sharp"},
                                               {"--scaling"},
                                               {"--vsync", "yes"},
                                               {"--fullscreen=1"},
                                               {"--window=800"},
                                               {"--window=99x600"},
                                               {"--window=800x600x2"}}) {
    std::string error;
    EXPECT_FALSE(ParseCommandLine(args, error)) << args[0];
    // Cuts the argument at its equals sign, so --window=800 is looked for as --window. Without
    // one, find gives npos and substr keeps the whole word.
    EXPECT_NE(error.find(args[0].substr(0, args[0].find('='))), std::string::npos) << error;
  }
  const std::string help = CommandLineHelp();
  for (const char* option :
       {"--fullscreen", "--window", "--aspect", "--scaling", "--vsync", "--list-audio-devices"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace invtro
