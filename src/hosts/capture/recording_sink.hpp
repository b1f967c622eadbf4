// Records every display tick of a headless run into a video file: the
// picture as displayed (the text screen's as a VGA shows it) and the tick's
// audio; at fewer frames a second than 70, each frame the tick on screen at
// its moment. Shows a progress line on
// standard error when that is a terminal. The video is the recorder
// module's (video_output.hpp), loaded as the sink opens.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "hosts/capture/tick_sink.hpp"
#include "hosts/capture/video_output.hpp"
#include "hosts/display/picture.hpp"

namespace invtro {

class RecordingSink final : public TickSink {
 public:
  // `expectedTicks` is 0 when the length of the run is not known.
  static std::unique_ptr<RecordingSink> Open(const RecordOptions& options,
                                             std::uint64_t expectedTicks, std::string& error);
  void Tick(const Picture& picture, std::span<const std::int16_t> interleavedStereo) override;
  bool Failed() const override { return recorder_->Failed(); }
  // The recording finished but not yet in place (see VideoOutput::Close).
  bool Close(std::string& error);
  bool Commit(std::string& error) { return recorder_->Commit(error); }
  void Abandon() { recorder_->Abandon(); }

 private:
  RecordingSink(std::unique_ptr<VideoOutput> recorder, std::uint64_t expectedTicks,
                int framesPerSecond);

  std::unique_ptr<VideoOutput> recorder_;
  std::uint64_t expectedTicks_;
  std::uint64_t framesPerSecond_;
  std::uint64_t ticks_ = 0;   // display ticks seen
  std::uint64_t frames_ = 0;  // video frames made of them
  bool showProgress_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
  PictureSnapshot text_;  // a text-mode tick's picture
};

}  // namespace invtro
