// The show recorded by the real program: every display tick a frame, the
// music in lockstep, and each frame the picture that --shot writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "hosts/display/sharp_scale.hpp"
#include "support/media_tools.hpp"

namespace invtro {
namespace {

namespace fs = std::filesystem;
using namespace media;

constexpr int kStartUpTicks = 914;  // title 810, flash 64, pause 40
constexpr int kExitTicks = 210;     // the exit screen, held for three seconds

// A PNG as RGB, sharp-scaled to the recording's 320x240.
std::vector<std::uint8_t> ScaledRgb(const fs::path& png, int width, int height) {
  const std::string rgb =
      RunCommand("ffmpeg -v error -i " + Quote(png) + " -f rawvideo -pix_fmt rgb24 -");
  if (rgb.size() != std::size_t(width) * std::size_t(height) * 3) return {};
  SharpScaler scaler = MakeSharpScaler(width, height, 320, 240, 3);
  std::vector<std::uint8_t> scaled(320 * 240 * 3);
  SharpScale(scaler, std::span(reinterpret_cast<const std::uint8_t*>(rgb.data()), rgb.size()),
             scaled);
  return scaled;
}

TEST(ShowRecording, FramesRateDurationSoundAndPictureOfTheShow) {
  const fs::path dir = fs::temp_directory_path() / ("invtro_record_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* file : {"vesk!low.pcx", "WUXINV.S3M"}) {
    fs::copy_file(fs::path(INVTRO_ASSETS) / file, dir / file);
  }
  constexpr int kFrames = 70;
  constexpr int kShot = 50;
  constexpr int kTotal = kStartUpTicks + kFrames + kExitTicks;
  constexpr int kExitTick = kStartUpTicks + kFrames + 100;
  const std::string command = "cd " + Quote(dir) + " && XDG_CONFIG_HOME=.config " +
                              Quote(INVTRO_BINARY) + " --record show.mkv --frames " +
                              std::to_string(kFrames) + " --keys 20:Down --shot " +
                              std::to_string(kShot) + ":shot.png --shot-tick " +
                              std::to_string(kExitTick) + ":exit.png >out.txt 2>err.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);

  auto streams = Probe(dir / "show.mkv");
  EXPECT_EQ(streams["video"]["nb_read_frames"], std::to_string(kTotal));
  EXPECT_EQ(streams["video"]["r_frame_rate"], "70/1");
  EXPECT_EQ(streams["video"]["width"], "320");
  EXPECT_EQ(streams["video"]["height"], "240");
  EXPECT_NEAR(std::stod(streams["format"]["duration"]), kTotal / 70.0, 0.03);
  ASSERT_EQ(streams["audio"]["sample_rate"], "44100");

  // The music plays from the start: loud enough through the menu's second.
  const auto audio = DecodeAudio(dir / "show.mkv");
  ASSERT_GE(audio.size() / 2, std::size_t{(kStartUpTicks + kFrames) * 630});
  EXPECT_GT(Rms(audio, 0, kStartUpTicks * 630, (kStartUpTicks + kFrames) * 630), 300.0);

  // Frame kStartUpTicks + N of the video is show frame N, sharp-scaled to 4:3.
  const std::vector<std::uint8_t> expected = ScaledRgb(dir / "shot.png", 320, 200);
  ASSERT_FALSE(expected.empty());
  const std::string frame = DecodeFrame(dir / "show.mkv", kStartUpTicks + kShot);
  ASSERT_EQ(frame.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                         reinterpret_cast<const std::uint8_t*>(frame.data())));

  // After the last show frame, the exit screen: video frame T - 1 is display
  // tick T, the text screen's 720x400 picture scaled to the same 4:3.
  const std::vector<std::uint8_t> exitScreen = ScaledRgb(dir / "exit.png", 720, 400);
  ASSERT_FALSE(exitScreen.empty());
  for (const int tick : {kStartUpTicks + kFrames + 1, kExitTick, kTotal}) {
    const std::string held = DecodeFrame(dir / "show.mkv", tick - 1);
    ASSERT_EQ(held.size(), exitScreen.size());
    EXPECT_TRUE(std::equal(exitScreen.begin(), exitScreen.end(),
                           reinterpret_cast<const std::uint8_t*>(held.data())))
        << "tick " << tick;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace invtro
