// The recorder's speed, in frames per wall-clock second (the encoders run
// threads of their own, so CPU time of the calling thread would flatter).
// Real time is 70 frames a second; the goals are 10x real time for a
// lossless .mkv at scale 1 and 1x for an .mp4 at scale 4 on two cores
// (taskset -c 0,1). The baseline is the recorder's own share of the work,
// palette lookup plus sharp scale, measured in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "hosts/capture/video_recorder.hpp"
#include "hosts/display/picture.hpp"
#include "hosts/display/sharp_scale.hpp"
#include "landscape/landscape.hpp"

namespace invtro {
namespace {

constexpr int kTickSamples = 630;

// The show's own landscape with the selection bar and the tick's tone: a
// second of frames, cycled, so that the encoders see real motion.
struct BenchFrame {
  std::array<std::uint8_t, kPictureBytes> picture{};
};

struct BenchClip {
  std::array<DacColour, 256> dac{};
  std::vector<BenchFrame> frames;
  std::vector<std::int16_t> audio = std::vector<std::int16_t>(kTickSamples * 2);
};

const BenchClip& Clip() {
  static const BenchClip clip = [] {
    BenchClip c;
    auto pc = std::make_unique<VirtualPc>();
    auto tables = std::make_unique<LandscapeTables>();
    BuildLandscapeTables(*tables, *pc);
    SetDacEntry(*pc, 2, 50, 50, 50);
    c.dac = pc->dac.entries;
    auto buffer = std::make_unique<Segment>();
    LandscapeState phases;
    DrawnExtents drawn;
    c.frames.resize(kTicksPerSecond);
    for (BenchFrame& frame : c.frames) {
      buffer->bytes.fill(0);
      DrawLandscape(phases, *tables, *buffer, drawn, 111);
      DrawSelectionBar(*buffer, drawn, 60, 8);
      std::copy_n(buffer->data(), kPictureBytes, frame.picture.begin());
      AdvanceLandscape(phases);
    }
    for (int i = 0; i < kTickSamples; ++i) {
      const auto s = static_cast<std::int16_t>(
          6000 * std::sin(2 * std::numbers::pi * 220 * double(i) / kTickSamples));
      c.audio[std::size_t(2 * i)] = s;
      c.audio[std::size_t(2 * i + 1)] = s;
    }
    return c;
  }();
  return clip;
}

void BM_RecordBaseline_PaletteAndScale(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const BenchClip& clip = Clip();
  SharpScaler scaler = MakeSharpScaler(320, 200, 320 * scale, 240 * scale, 4);
  std::vector<std::uint8_t> source(std::size_t{kPictureBytes} * 4);
  std::vector<std::uint8_t> target(std::size_t(320 * scale) * std::size_t(240 * scale) * 4);
  std::size_t n = 0;
  for (auto _ : state) {
    const BenchFrame& frame = clip.frames[n++ % clip.frames.size()];
    ColourPicture(frame.picture, 320, clip.dac, ChannelOrder::Bgra, source, 320 * 4);
    SharpScale(scaler, source, target);
    benchmark::DoNotOptimize(target.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) / 70.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecordBaseline_PaletteAndScale)->Arg(1)->Arg(4)->UseRealTime();

void Record(benchmark::State& state, const char* extension) {
  const int scale = static_cast<int>(state.range(0));
  const BenchClip& clip = Clip();
  const auto path = std::filesystem::temp_directory_path() /
                    ("invtro_record_bench_" + std::to_string(getpid()) + extension);
  std::string error;
  auto recorder = VideoRecorder::Open({path, scale, 44100}, error);
  if (!recorder) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::size_t n = 0;
  for (auto _ : state) {
    recorder->AddFrame(clip.frames[n++ % clip.frames.size()].picture, clip.dac);
    recorder->AddAudio(clip.audio);
  }
  // Past the timed loop: the last few frames in flight are not counted,
  // which over thousands of frames is noise.
  if (!recorder->Finish(error)) state.SkipWithError(error.c_str());
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations());
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) / 70.0, benchmark::Counter::kIsRate);
}

void BM_RecordMkv(benchmark::State& state) {
  Record(state, ".mkv");
}
void BM_RecordMp4(benchmark::State& state) {
  Record(state, ".mp4");
}
BENCHMARK(BM_RecordMkv)->Arg(1)->Arg(4)->UseRealTime()->MinTime(3);
BENCHMARK(BM_RecordMp4)->Arg(1)->Arg(4)->UseRealTime()->MinTime(3);

}  // namespace
}  // namespace invtro
