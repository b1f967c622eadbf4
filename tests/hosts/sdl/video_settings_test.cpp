/*
 * Saves window options to a settings file, loads them into fresh options, and feeds the parser
 * damaged and untidy text. Both reading functions return a warning when something is wrong and
 * nothing when all is well, so EXPECT_FALSE on them means success. A warning must leave the
 * caller's options as they were.
 */
#include "hosts/sdl/video_settings.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace invtro {
namespace {

namespace fs = std::filesystem;

TEST(VideoSettings, WhatIsWrittenIsReadBack) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("invtro_video_" + std::to_string(getpid()));
  fs::remove_all(folder);
  const fs::path file = folder / "invtro" / "video.conf";
  WindowOptions options;
  EXPECT_FALSE(LoadVideoSettings(file, options));  // none yet: nothing changes
  EXPECT_FALSE(options.size);

  options.fullscreen = true;
  options.scaling = ScalingMode::Integer;
  options.aspect = AspectMode::Square;
  options.size = WindowSize{1280, 800};
  std::string error;
  // Neither the folder nor its "invtro" subfolder exists yet, so saving has to create both.
  ASSERT_TRUE(SaveVideoSettings(file, options, error)) << error;
  WindowOptions read;
  EXPECT_FALSE(LoadVideoSettings(file, read));
  EXPECT_TRUE(read.fullscreen);
  EXPECT_EQ(read.scaling, ScalingMode::Integer);
  EXPECT_EQ(read.aspect, AspectMode::Square);
  EXPECT_EQ(read.size, options.size);

  // A folder in the file's place is named, and changes nothing.
  fs::remove(file);
  fs::create_directories(file);
  WindowOptions untouched;
  const auto warning = LoadVideoSettings(file, untouched);
  ASSERT_TRUE(warning);
  EXPECT_NE(warning->find(file.string()), std::string::npos) << *warning;
  EXPECT_FALSE(untouched.fullscreen);
  fs::remove_all(folder);
}

TEST(VideoSettings, ADamagedFileChangesNothing) {
  // In the second text the first line is good by itself, but the repeated key refuses the whole
  // file: scaling must stay Nearest, not become Linear or Sharp.
  for (const char* text : {"fullscreen = maybe\n", "scaling = sharp\nscaling = linear\n",
                           "zoom = 2\n", "window = 20x20\n", "aspect\n"}) {
    WindowOptions options;
    options.scaling = ScalingMode::Nearest;
    EXPECT_TRUE(ParseVideoSettings(text, options)) << text;
    EXPECT_EQ(options.scaling, ScalingMode::Nearest) << text;
    EXPECT_FALSE(options.size) << text;
  }
  // Comments, blank lines, any case of a value, a key left out.
  WindowOptions options;
  // The carriage return before the line feed and the capital X in 960X720 are both accepted.
  EXPECT_FALSE(ParseVideoSettings("# kept\n\n  scaling = Linear\r\nwindow=960X720\n", options));
  EXPECT_EQ(options.scaling, ScalingMode::Linear);
  EXPECT_EQ(options.size, (WindowSize{960, 720}));
  EXPECT_EQ(options.aspect, AspectMode::FourThree);
}

}  // namespace
}  // namespace invtro
