#include "hosts/capture/recording_sink.hpp"

#include <iostream>

#include "hosts/capture/progress.hpp"
#include "hosts/common/standard_output.hpp"

namespace invtro {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kProgressInterval = std::chrono::milliseconds(200);

}  // namespace

std::unique_ptr<RecordingSink> RecordingSink::Open(const RecordOptions& options,
                                                   std::uint64_t expectedTicks,
                                                   std::string& error) {
  auto recorder = OpenVideoOutput(options, error);
  if (!recorder) return nullptr;
  return std::unique_ptr<RecordingSink>(
      new RecordingSink(std::move(recorder), expectedTicks, options.framesPerSecond));
}

RecordingSink::RecordingSink(std::unique_ptr<VideoOutput> recorder, std::uint64_t expectedTicks,
                             int framesPerSecond)
    : recorder_(std::move(recorder)),
      expectedTicks_(expectedTicks),
      framesPerSecond_(static_cast<std::uint64_t>(framesPerSecond)),
      // The progress line redraws itself, which only a terminal shows as one line.
      showProgress_(StandardErrorIsTerminal()),
      start_(Clock::now()),
      lastDrawn_(start_) {}

void RecordingSink::Tick(const Picture& picture, std::span<const std::int16_t> interleavedStereo) {
  // Tick t is on screen from t/70 s to (t + 1)/70 s; the frames whose
  // moments fall in that time show it: one every tick at 70 a second, at 60
  // one for six ticks in seven.
  ++ticks_;
  while (frames_ * kTicksPerSecond < ticks_ * framesPerSecond_) {
    if (picture.mode == VideoMode::Graphics) {
      recorder_->AddFrame(picture.indices, picture.dac);
    } else {
      TakeSnapshot(picture, text_);
      recorder_->AddFrame(text_.width, text_.height, text_.indices, text_.dac);
    }
    ++frames_;
  }
  recorder_->AddAudio(interleavedStereo);
  if (!showProgress_) return;
  const auto now = Clock::now();
  if (now - lastDrawn_ < kProgressInterval) return;
  lastDrawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  DrawProgressBar(std::cerr, ticks_, expectedTicks_,
                  seconds > 0 ? static_cast<double>(ticks_) / seconds : 0.0);
}

bool RecordingSink::Close(std::string& error) {
  if (showProgress_) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    DrawProgressBar(std::cerr, ticks_, expectedTicks_,
                    seconds > 0 ? static_cast<double>(ticks_) / seconds : 0.0);
    std::cerr << '\n';
  }
  return recorder_->Close(error);
}

}  // namespace invtro
