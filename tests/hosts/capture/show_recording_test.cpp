// The show recorded by the real program: every display tick a frame, the
// music in lockstep, and each frame the picture that --shot writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "hosts/display/sharp_scale.hpp"
#include "media_tools.hpp"

namespace invtro {
namespace {

namespace fs = std::filesystem;
using namespace media;

constexpr int kStartUpTicks = 914;  // title 810, flash 64, pause 40

TEST(ShowRecording, FramesRateDurationSoundAndPictureOfTheShow) {
  const fs::path dir = fs::temp_directory_path() / ("invtro_record_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* file : {"vesk!low.pcx", "WUXINV.S3M"}) {
    fs::copy_file(fs::path(INVTRO_ASSETS) / file, dir / file);
  }
  constexpr int kFrames = 70;
  constexpr int kShot = 50;
  const std::string command = "cd " + Quote(dir) + " && XDG_CONFIG_HOME=.config " +
                              Quote(INVTRO_BINARY) + " --record show.mkv --frames " +
                              std::to_string(kFrames) + " --keys 20:Down --shot " +
                              std::to_string(kShot) + ":shot.png >out.txt 2>err.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);

  auto streams = Probe(dir / "show.mkv");
  EXPECT_EQ(streams["video"]["nb_read_frames"], std::to_string(kStartUpTicks + kFrames));
  EXPECT_EQ(streams["video"]["r_frame_rate"], "70/1");
  EXPECT_EQ(streams["video"]["width"], "320");
  EXPECT_EQ(streams["video"]["height"], "240");
  EXPECT_NEAR(std::stod(streams["format"]["duration"]), (kStartUpTicks + kFrames) / 70.0, 0.03);
  ASSERT_EQ(streams["audio"]["sample_rate"], "44100");

  // The music plays from the start: loud enough through the menu's second.
  const auto audio = DecodeAudio(dir / "show.mkv");
  ASSERT_GE(audio.size() / 2, std::size_t{(kStartUpTicks + kFrames) * 630});
  EXPECT_GT(Rms(audio, 0, kStartUpTicks * 630, (kStartUpTicks + kFrames) * 630), 300.0);

  // Frame kStartUpTicks + N of the video is show frame N, sharp-scaled to 4:3.
  const std::string shotRgb =
      RunCommand("ffmpeg -v error -i " + Quote(dir / "shot.png") + " -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(shotRgb.size(), std::size_t{320 * 200 * 3});
  SharpScaler scaler = MakeSharpScaler(320, 200, 320, 240, 3);
  std::vector<std::uint8_t> expected(320 * 240 * 3);
  SharpScale(scaler,
             std::span(reinterpret_cast<const std::uint8_t*>(shotRgb.data()), shotRgb.size()),
             expected);
  const std::string frame = DecodeFrame(dir / "show.mkv", kStartUpTicks + kShot);
  ASSERT_EQ(frame.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                         reinterpret_cast<const std::uint8_t*>(frame.data())));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace invtro
