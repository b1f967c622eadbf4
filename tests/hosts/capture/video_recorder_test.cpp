/*
 * Feeds a synthetic clip to VideoRecorder and compares the decoded files with what went in.
 * Picture, palette and sound are computed from the frame number alone, so a test can rebuild what
 * any decoded frame should hold without keeping the input. The order of calls is Open, then
 * AddFrame for each tick, usually with AddAudio, then Finish, Abandon or plain destruction. The
 * first tests look at good recordings; the later ones drop the recorder, make writes fail or pass
 * bad requests, and check the error text and what is left in the folder.
 */
#include "hosts/capture/video_recorder.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "hosts/display/sharp_scale.hpp"
#include "support/media_tools.hpp"
#include "support/temp_folder.hpp"

namespace invtro {
namespace {

namespace fs = std::filesystem;
using namespace media;

constexpr int kClipFrames = 140;  // two seconds
constexpr int kRate = 44100;
constexpr int kTickSamples = kRate / kTicksPerSecond;  // 630

// --- The synthetic clip ------------------------------------------------------
// 8x8 blocks of indices that drift one block a frame, a palette that cycles,
// and a 441 Hz tone (right channel half as loud and inverted). Frames 60..79
// hold still on frame 60's picture and palette, as the title picture does.

using Picture = std::array<std::uint8_t, kPictureBytes>;

constexpr int kHoldFrom = 60;
constexpr int kHoldTo = 79;

// Frame 59 stays 59, 60 to 79 all give 60, and 80 stays 80. ClipPicture and ClipPalette go through
// this but ClipAudio does not, so the tone runs on while the picture stands still.
int Shown(int frame) {
  return frame >= kHoldFrom && frame <= kHoldTo ? kHoldFrom : frame;
}

Picture ClipPicture(int frame) {
  frame = Shown(frame);
  Picture p{};
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // The cast wraps at 256: the last block (x / 8 = 39, y / 8 = 24) in frame 139 gives 39 + 120
      // + 139 = 298, stored as 42.
      p[std::size_t(y * kScreenWidth + x)] = static_cast<std::uint8_t>(x / 8 + y / 8 * 5 + frame);
    }
  }
  return p;
}

std::array<DacColour, 256> ClipPalette(int frame) {
  frame = Shown(frame);
  std::array<DacColour, 256> dac{};
  for (int i = 0; i < 256; ++i) {
    // The mask keeps each channel within 0..63. In frame 10, entry 60 gets red 70 & 63 = 6, green
    // 180 & 63 = 52 and blue 63 - 15 = 48; only red depends on the frame.
    dac[std::size_t(i)] = {static_cast<std::uint8_t>((i + frame) & 63),
                           static_cast<std::uint8_t>((i * 3) & 63),
                           static_cast<std::uint8_t>((63 - i / 4) & 63)};
  }
  return dac;
}

// Here n counts from the start of the clip, not of the tick. A period is 44100 / 441 = 100
// samples, so a tick holds 6.3 of them, and restarting at each tick would break the wave.
std::int16_t Tone(std::int64_t n) {
  return static_cast<std::int16_t>(
      std::lround(8000.0 * std::sin(2 * std::numbers::pi * 441.0 * double(n) / kRate)));
}

// One tick of interleaved stereo, left sample first: 630 pairs, 1260 values.
std::vector<std::int16_t> ClipAudio(int frame) {
  std::vector<std::int16_t> samples;
  for (int i = 0; i < kTickSamples; ++i) {
    const std::int16_t s = Tone(std::int64_t{frame} * kTickSamples + i);
    samples.push_back(s);
    samples.push_back(static_cast<std::int16_t>(-s / 2));
  }
  return samples;
}

// What frame `frame` should look like at `scale`, as 8-bit RGB.
std::vector<std::uint8_t> ExpectedRgb(int frame, int scale) {
  const Picture p = ClipPicture(frame);
  const auto dac = ClipPalette(frame);
  // Stretches 6 bits to 8 by repeating the top two at the bottom, so that 63 becomes 252 | 3 = 255
  // while 0 stays 0.
  auto widen = [](std::uint8_t v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); };
  std::vector<std::uint8_t> rgb;
  for (const std::uint8_t index : p) {
    rgb.push_back(widen(dac[index].red));
    rgb.push_back(widen(dac[index].green));
    rgb.push_back(widen(dac[index].blue));
  }
  // The 200 source lines become 240 per scale step, which gives the 4:3 shape.
  SharpScaler scaler = MakeSharpScaler(320, 200, 320 * scale, 240 * scale, 3);
  std::vector<std::uint8_t> out(std::size_t(320 * scale) * std::size_t(240 * scale) * 3);
  SharpScale(scaler, rgb, out);
  return out;
}

class VideoRecorderTest : public testing::Test {
 protected:
  // Records the clip; returns the file.
  fs::path RecordClip(const std::string& name, int scale) {
    const fs::path path = dir_ / name;
    std::string error;
    auto recorder = VideoRecorder::Open({path, scale, kRate}, error);
    // EXPECT and not ASSERT, because Googletest's fatal assertions compile only in functions
    // returning void. The early return below keeps a null recorder from being used.
    EXPECT_TRUE(recorder) << error;
    if (!recorder) return path;
    EXPECT_EQ(recorder->Width(), 320 * scale);
    EXPECT_EQ(recorder->Height(), 240 * scale);
    for (int frame = 0; frame < kClipFrames; ++frame) {
      const Picture picture = ClipPicture(frame);
      recorder->AddFrame(picture, ClipPalette(frame));
      recorder->AddAudio(ClipAudio(frame));
    }
    EXPECT_TRUE(recorder->Finish(error)) << error;
    return path;
  }

  // Must stay ahead of dir_, which is initialised from it: members are built in the order of their
  // declaration.
  TempFolder folder_{"video"};
  fs::path dir_ = folder_.path();
};

// Each row pairs a file name and scale with the formats expected for them. CLIP.MP4 checks that
// the choice by extension ignores case.
TEST_F(VideoRecorderTest, ClipHasItsFramesRateSizeAndSound) {
  struct Case {
    const char* file;
    int scale;
    const char* videoCodec;
    const char* pixelFormat;
    const char* audioCodec;
  };
  for (const Case& c :
       {Case{"clip.mkv", 1, "ffv1", "bgr0", "flac"}, Case{"clip.mp4", 4, "h264", "yuv420p", "aac"},
        Case{"CLIP.MP4", 1, "h264", "yuv420p", "aac"}}) {
    SCOPED_TRACE(c.file);
    const fs::path file = RecordClip(c.file, c.scale);
    auto probe = Probe(file);
    const Fields& video = probe["video"];
    const Fields& audio = probe["audio"];
    EXPECT_EQ(video.at("codec_name"), c.videoCodec);
    EXPECT_EQ(video.at("pix_fmt"), c.pixelFormat);
    EXPECT_EQ(video.at("width"), std::to_string(320 * c.scale));
    EXPECT_EQ(video.at("height"), std::to_string(240 * c.scale));
    EXPECT_EQ(video.at("r_frame_rate"), "70/1");
    EXPECT_EQ(video.at("nb_read_frames"), std::to_string(kClipFrames));
    EXPECT_EQ(audio.at("codec_name"), c.audioCodec);
    EXPECT_EQ(audio.at("sample_rate"), std::to_string(kRate));
    EXPECT_EQ(audio.at("channels"), "2");
    // The allowance of 1024 samples, about 23 ms, is one AAC frame, since that encoder works in
    // whole frames.
    EXPECT_NEAR(std::stod(probe["format"].at("duration")), 2.0, 1024.0 / kRate);
    if (c.videoCodec == std::string("h264")) {
      // The index (moov) ahead of the data, so that players can start at once.
      std::ifstream in(file, std::ios::binary);
      std::string bytes(65536, '\0');
      // A file under 64 KiB leaves zeros at the buffer's end. If mdat lies beyond the buffer, find
      // returns npos, the largest value, and the comparison below still holds.
      in.read(bytes.data(), std::streamsize(bytes.size()));
      const auto moov = bytes.find("moov");
      ASSERT_NE(moov, std::string::npos);
      EXPECT_LT(moov, bytes.find("mdat"));
    }

    // The tone is there on both channels, at its level (the right one half).
    const auto samples = DecodeAudio(file);
    const std::size_t frames = samples.size() / 2;
    ASSERT_GT(frames, std::size_t{kRate});
    const double toneRms = 8000.0 / std::sqrt(2.0);
    // A sine's RMS is its peak over the square root of two, here about 5657. A quarter second is
    // left out at each end; the check on frames above ensures that more than half a second remains
    // to measure.
    EXPECT_NEAR(Rms(samples, 0, kRate / 4, frames - kRate / 4), toneRms, toneRms * 0.1);
    EXPECT_NEAR(Rms(samples, 1, kRate / 4, frames - kRate / 4), toneRms / 2, toneRms * 0.05);
  }
}

TEST_F(VideoRecorderTest, LosslessRecordingDecodesToTheExactPictureAndSound) {
  for (const int scale : {1, 3}) {
    SCOPED_TRACE(scale);
    const fs::path file = RecordClip("exact" + std::to_string(scale) + ".mkv", scale);
    // The first, one held still, the first after the hold, the last.
    for (const int frame : {0, 77, kHoldTo + 1, kClipFrames - 1}) {
      const std::string decoded = DecodeFrame(file, frame);
      const auto expected = ExpectedRgb(frame, scale);
      ASSERT_EQ(decoded.size(), expected.size()) << "frame " << frame;
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                             reinterpret_cast<const std::uint8_t*>(decoded.data())))
          << "frame " << frame;
    }
    if (scale != 1) continue;
    const auto samples = DecodeAudio(file);
    // The count must be exact, 140 * 630 * 2 = 176400 values, because the loop below finds each
    // tick by its offset and padding at the front would shift them all.
    ASSERT_EQ(samples.size(), std::size_t{kClipFrames} * kTickSamples * 2);
    for (int frame = 0; frame < kClipFrames; ++frame) {
      const auto tick = ClipAudio(frame);
      ASSERT_TRUE(std::equal(tick.begin(), tick.end(),
                             samples.begin() + std::ptrdiff_t(frame) * kTickSamples * 2))
          << "tick " << frame;
    }
  }
}

TEST_F(VideoRecorderTest, CompressedRecordingKeepsTheColours) {
  constexpr int kScale = 2;
  const fs::path file = RecordClip("colours.mp4", kScale);
  for (const int frame : {10, 100}) {
    const std::string decoded = DecodeFrame(file, frame);
    const auto expected = ExpectedRgb(frame, kScale);
    ASSERT_EQ(decoded.size(), expected.size());
    // At the centre of every 8x8 block of the source, away from the edges
    // that chroma subsampling softens; per channel, so that swapped red and
    // blue or a wrong colour matrix show.
    std::array<double, 3> meanError{};
    std::array<int, 3> worstError{};
    int blocks = 0;
    for (int row = 4; row < 200; row += 8) {
      for (int column = 4; column < 320; column += 8) {
        const int x = column * kScale;
        // Lines go from 200 to 480 here while columns just double: source row 4 lands on 4 * 480 /
        // 200 = 9, row 196 on 470.
        const int y = row * 240 * kScale / 200;
        ++blocks;
        for (std::size_t c = 0; c < 3; ++c) {
          const std::size_t i = std::size_t((y * 320 * kScale + x) * 3) + c;
          // The cast to uint8_t comes first because char may be signed: a byte of 200 would then
          // read as -56 and give a false error.
          const int e = std::abs(int(static_cast<std::uint8_t>(decoded[i])) - int(expected[i]));
          meanError[c] += e;
          worstError[c] = std::max(worstError[c], e);
        }
      }
    }
    for (std::size_t c = 0; c < 3; ++c) {
      SCOPED_TRACE(testing::Message() << "frame " << frame << ", channel "
                                      << "RGB"[c]);
      // Averaged over 25 * 40 = 1000 blocks, this shows a shift of the whole channel; the worst
      // value shows an error confined to a few blocks.
      EXPECT_LT(meanError[c] / blocks, 3.0);
      EXPECT_LT(worstError[c], 16);
    }
  }
}

// A recording dropped without Finish (an interrupted run) is still complete,
// and one given no sound has a silent track of the picture's length.
TEST_F(VideoRecorderTest, UnfinishedRecordingWithoutSoundIsStillComplete) {
  const fs::path file = dir_ / "dropped.mkv";
  {
    std::string error;
    auto recorder = VideoRecorder::Open({file, 1, kRate}, error);
    ASSERT_TRUE(recorder) << error;
    // Half a second of picture and no AddAudio. The end of this block destroys the recorder, which
    // has to complete the file before Probe reads it.
    for (int frame = 0; frame < 35; ++frame) recorder->AddFrame(ClipPicture(frame), ClipPalette(0));
  }
  auto probe = Probe(file);
  EXPECT_EQ(probe["video"].at("nb_read_frames"), "35");
  EXPECT_NEAR(std::stod(probe["format"].at("duration")), 0.5, 0.02);
  const auto samples = DecodeAudio(file);
  EXPECT_EQ(samples.size(), std::size_t{35} * kTickSamples * 2);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; }));
}

// Only a whole recording replaces a file of that name: one abandoned (a run
// that failed) or cut short by a full disk leaves the old file and nothing
// else, and a finished one takes its place.
TEST_F(VideoRecorderTest, OnlyAWholeRecordingReplacesTheOldFile) {
  const fs::path file = dir_ / "keep.mkv";
  enum class End { Abandon, DiskFull, Finish };
  for (const End end : {End::Abandon, End::DiskFull, End::Finish}) {
    SCOPED_TRACE(static_cast<int>(end));
    std::ofstream(file) << "old";
    std::string error;
    auto recorder = VideoRecorder::Open({file, 1, kRate}, error);
    ASSERT_TRUE(recorder) << error;
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the file-size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored the write fails with an error that the recorder can report.
    const auto handler = signal(SIGXFSZ, SIG_IGN);
    if (end == End::DiskFull) {
      rlimit small = saved;
      // Only the soft limit drops, to 16 KiB; a process may raise it again up to the hard limit
      // without privileges, as the restore below needs.
      small.rlim_cur = 16 << 10;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    for (int frame = 0; frame < kClipFrames; ++frame) {
      recorder->AddFrame(ClipPicture(frame), ClipPalette(frame));
      recorder->AddAudio(ClipAudio(frame));
    }
    bool finished = false;
    if (end == End::Abandon) {
      recorder->Abandon();
    } else {
      finished = recorder->Finish(error);
    }
    // Restored only after Finish, as doing it earlier could let the writes succeed that are meant
    // to fail. Both settings are process-wide and would otherwise affect later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);

    // The recorder is still alive here, so its destructor cannot have done the tidying: Finish or
    // Abandon must already have left just the one file.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path>{file});
    if (end == End::Finish) {
      EXPECT_TRUE(finished) << error;
      EXPECT_EQ(Probe(file)["video"].at("nb_read_frames"), std::to_string(kClipFrames));
    } else {
      EXPECT_FALSE(finished);
      std::ifstream in(file);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    }
    if (end == End::DiskFull) {
      EXPECT_NE(error.find("keep.mkv"), std::string::npos) << error;
      EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    }
  }
}

// The disk filling up mid-run: the encoder thread's failure reaches Finish.
TEST_F(VideoRecorderTest, WriteFailureIsReportedByFinish) {
  const fs::path file = dir_ / "full.mkv";
  // On Linux /dev/full can be opened, but writes to it fail with ENOSPC. The link gives it a name
  // ending in .mkv, which Open needs to pick a format.
  fs::create_symlink("/dev/full", file);
  std::string error;
  auto recorder = VideoRecorder::Open({file, 1, kRate}, error);
  // The failure may show in Open already or only in Finish; in both cases error must name the
  // reason and the file, as checked after this block.
  if (recorder) {
    for (int frame = 0; frame < kClipFrames; ++frame) {
      recorder->AddFrame(ClipPicture(frame), ClipPalette(frame));
      recorder->AddAudio(ClipAudio(frame));
    }
    EXPECT_FALSE(recorder->Finish(error));
    std::string again;
    // A second Finish must repeat the first one's failure and message, not report success.
    EXPECT_FALSE(recorder->Finish(again));
    EXPECT_EQ(again, error);
  }
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_NE(error.find("full.mkv"), std::string::npos) << error;
}

// What FFmpeg would print of its own (hundreds of lines at the largest
// scale, its complaints after a failed write) stays off standard error: the
// recorder's one line says what failed.
TEST_F(VideoRecorderTest, FfmpegPrintsNothingOfItsOwn) {
  fs::create_symlink("/dev/full", dir_ / "full.mkv");
  struct Case {
    fs::path path;
    int scale;
    bool finishes;
  };
  for (const Case& c :
       {Case{dir_ / "large.mkv", kRecordMaxScale, true},
        Case{dir_ / "large.mp4", kRecordMaxScale, true}, Case{dir_ / "full.mkv", 1, false}}) {
    SCOPED_TRACE(c.path.string());
    testing::internal::CaptureStderr();
    std::string error;
    bool finished = false;
    // The recorder is destroyed at the end of this if statement, so anything printed while it
    // closes is still captured.
    if (auto recorder = VideoRecorder::Open({c.path, c.scale, kRate}, error)) {
      for (int frame = 0; frame < 3; ++frame) {
        recorder->AddFrame(ClipPicture(frame), ClipPalette(frame));
        recorder->AddAudio(ClipAudio(frame));
      }
      finished = recorder->Finish(error);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(finished, c.finishes) << error;
  }
}

TEST_F(VideoRecorderTest, BadRequestsSayWhatIsWrong) {
  struct Case {
    fs::path path;
    int scale;
    int sampleRate;
    // Looked for as a part of the message, so the text around it may differ.
    const char* mentions;
  };
  const Case cases[] = {
      {dir_ / "clip.avi", 1, kRate, "unknown file type \".avi\" (use .mp4 or .mkv)"},
      {dir_ / "clip", 1, kRate, "unknown file type"},
      {dir_ / "missing" / "clip.mkv", 1, kRate, "no such file or directory"},
      {dir_, 1, kRate, "unknown file type"},
      {dir_ / "clip.mkv", 0, kRate, "record scale 0 is out of range"},
      {dir_ / "clip.mp4", kRecordMaxScale + 1, kRate, "out of range"},
      {dir_ / "clip.mp4", 1, 12345, "AAC cannot encode 12345 Hz audio"},
      {dir_ / "clip.mkv", 1, 0, "FLAC cannot encode 0 Hz audio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    std::string error;
    EXPECT_FALSE(VideoRecorder::Open({c.path, c.scale, c.sampleRate}, error));
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
  // Nothing was left behind.
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
}  // namespace invtro
