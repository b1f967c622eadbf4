// The video recorder: the show as displayed, tick by tick, into a video file
// with its music, through the FFmpeg libraries.
//
// Pipeline of one display tick:
//   DAC (6-bit, widened as (v << 2) | (v >> 4)) -> 256 colours
//   .mkv: palette indices -> 320x200 (or 720x400) BGR0 -> sharp scale to 320*scale x
//         240*scale (4:3) -> FFV1, lossless RGB
//   .mp4: the 256 colours as limited-range BT.709 YCbCr -> 320x200 Y, Cb, Cr
//         planes -> sharp scale, Y to the full size, Cb and Cr to half size
//         (yuv420p) -> H.264
//   16-bit stereo samples -> a queue cut into whole encoder frames
//     -> the audio encoder (.mkv: FLAC; .mp4: AAC)
//
// Time: video runs at exactly 70 frames a second (time base 1/70), or the
// rate asked for (60 for video sites), audio at the sample rate, both
// counted from 0. Key frames (.mp4) come at least every 2 s. The caller hands over one frame and
// that tick's samples per tick (630 frames at 44.1 kHz), so the tracks keep in
// step; Finish pads the audio with silence up to the video's length if it
// fell short, so both end together.
//
// Threads: AddFrame converts and scales the picture on the caller's thread
// and hands it to an encoder thread of the recorder's own (at most three
// pictures ahead), so that the show's next frame overlaps this one's
// encoding; the file is the same as if everything ran in turn. FFmpeg's
// encoders add threads of their own (FFV1 slices, x264 frames).
//
// FFmpeg's headers stay in the .cpp file. The program reaches the recorder
// through video_output.hpp, in a module of its own (outside Windows).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "hosts/capture/video_output.hpp"

namespace invtro {

class VideoRecorder final : public VideoOutput {
 public:
  // Creates the file and writes its header. On failure (unknown extension,
  // path not writable, encoder missing from this FFmpeg, bad scale or sample
  // rate) returns nullptr and a one-line message in `error`.
  static std::unique_ptr<VideoRecorder> Open(const RecordOptions& options, std::string& error);
  // Everything goes into a temporary file beside the target, which takes the
  // target's place only when Finish succeeds; a failed recording is removed
  // and an old file of that name stays. Without Finish or Abandon, the
  // destructor still finishes the file (errors dropped).
  ~VideoRecorder() override;
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  // A picture of any size (the text screen's 720x400), scaled to the same
  // frame size; `indices` holds width x height of them.
  using VideoOutput::AddFrame;
  void AddFrame(int pictureWidth, int pictureHeight, std::span<const std::uint8_t> indices,
                std::span<const DacColour, 256> dac) override;
  void AddAudio(std::span<const std::int16_t> interleavedStereo) override;
  // Flushes the encoders and writes the trailer. A write error from any
  // earlier call is reported here. Returns false with a message on failure.
  bool Finish(std::string& error);
  // Finish in two steps, for outputs finished together: Close does all but
  // putting the file in place (a failure removes it), Commit puts it there.
  bool Close(std::string& error) override;
  bool Commit(std::string& error) override;
  // Stops and removes the recording, leaving an old file of that name as it
  // was: for a run that failed.
  void Abandon() override;

  // True once a write or encoding has failed; Finish then says why.
  bool Failed() const override;
  int Width() const;
  int Height() const;
  std::uint64_t FramesAdded() const;

  struct State;

 private:
  explicit VideoRecorder(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace invtro
