// The show recorded by the real program: every display tick a frame, the
// music in lockstep, and each frame the picture that --shot writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "hosts/display/sharp_scale.hpp"
#include "support/media_tools.hpp"
#include "support/temp_folder.hpp"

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

// The title picture and the module, for a run in `dir`.
void CopyAssets(const fs::path& dir) {
  for (const char* file : {"vesk!low.pcx", "WUXINV.S3M"}) {
    fs::copy_file(fs::path(INVTRO_ASSETS) / file, dir / file);
  }
}

TEST(ShowRecording, FramesRateDurationSoundAndPictureOfTheShow) {
  const TempFolder folder("record");
  const fs::path& dir = folder.path();
  CopyAssets(dir);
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

// At 60 frames a second, as video sites play: frame k is the tick on screen
// at k/60 s, the sound is the whole run's, and key frames come at least
// every 2 s.
TEST(ShowRecording, SixtyFramesASecondForVideoSites) {
  const TempFolder folder("record60");
  const fs::path& dir = folder.path();
  CopyAssets(dir);
  constexpr int kFrames = 70;
  constexpr int kShot = 50;
  constexpr int kTotal = kStartUpTicks + kFrames + kExitTicks;
  const auto record = [&](const std::string& file) {
    const std::string command =
        "cd " + Quote(dir) + " && XDG_CONFIG_HOME=.config " + Quote(INVTRO_BINARY) + " --record " +
        file + " --record-fps 60 --frames " + std::to_string(kFrames) + " --keys 20:Down --shot " +
        std::to_string(kShot) + ":shot.png >out.txt 2>err.txt";
    return std::system(command.c_str());
  };
  ASSERT_EQ(record("show.mp4"), 0);
  auto streams = Probe(dir / "show.mp4");
  // Frames k with k/60 s before the run's end: ceil(1194 * 60 / 70).
  EXPECT_EQ(streams["video"]["nb_read_frames"], "1024");
  EXPECT_EQ(streams["video"]["r_frame_rate"], "60/1");
  const double seconds = kTotal / 70.0;
  EXPECT_NEAR(std::stod(streams["video"]["duration"]), seconds, 0.02);
  EXPECT_NEAR(std::stod(streams["audio"]["duration"]), seconds, 0.03);
  std::istringstream keys(
      RunCommand("ffprobe -v error -select_streams v -skip_frame nokey "
                 "-show_entries frame=pts_time -of csv=p=0 " +
                 Quote(dir / "show.mp4")));
  double last = 0;
  int keyFrames = 0;
  for (std::string line; std::getline(keys, line);) {
    if (line.empty()) continue;
    const double at = std::stod(line);
    EXPECT_LE(at - last, 2.0 + 1e-9) << "key frame at " << at;
    last = at;
    ++keyFrames;
  }
  EXPECT_GE(keyFrames, 8);
  EXPECT_LE(seconds - last, 2.0);

  // Lossless, frame 827 (at 13.783 s) is tick 964 (13.771 s to 13.786 s):
  // show frame 50.
  ASSERT_EQ(record("show.mkv"), 0);
  const std::vector<std::uint8_t> expected = ScaledRgb(dir / "shot.png", 320, 200);
  ASSERT_FALSE(expected.empty());
  const std::string frame = DecodeFrame(dir / "show.mkv", 827);
  ASSERT_EQ(frame.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                         reinterpret_cast<const std::uint8_t*>(frame.data())));
  EXPECT_NE(frame, DecodeFrame(dir / "show.mkv", 826));  // tick 963, one frame before
}

}  // namespace
}  // namespace invtro
