// The program's door to the video recorder. The recorder (video_recorder.hpp)
// needs FFmpeg, whose libraries (about 160 of them, with their codecs') would
// cost every start of the program some 30 MB and 50 ms; so outside Windows
// it is a module of its own, invtro-record.so, that the program loads only
// when a recording is asked for. An installed program finds it in
// <prefix>/lib/invtro beside its bin/, the build's beside the program.
// Windows links the recorder in (its FFmpeg is static, a part of the .exe).
//
// Program and module are built together: the module says which version of
// the program it belongs to, and one of another is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "platform/door.hpp"
#include "platform/segment.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {

inline constexpr int kRecordMaxScale = 16;

struct RecordOptions {
  // .mp4: H.264 + AAC (yuv420p, index at the front: plays everywhere).
  // .mkv: FFV1 + FLAC (lossless, RGB).
  std::filesystem::path path;
  int scale = 1;  // picture 320*scale x 240*scale, 1..kRecordMaxScale
  int sampleRate = 44100;
  // Frames a second, up to the show's 70: below it, each frame is the
  // picture on screen at the frame's moment (RecordingSink chooses them).
  int framesPerSecond = kTicksPerSecond;
};

// A video file being written, frame by frame and its sound beside.
class VideoOutput {
 public:
  virtual ~VideoOutput() = default;
  // The next video frame: a picture of width x height indices (320x200, or
  // the text screen's 720x400) and the DAC as displayed.
  virtual void AddFrame(int pictureWidth, int pictureHeight, std::span<const std::uint8_t> indices,
                        std::span<const DacColour, 256> dac) = 0;
  void AddFrame(std::span<const std::uint8_t, kPictureBytes> indices,
                std::span<const DacColour, 256> dac) {
    AddFrame(kScreenWidth, kScreenHeight, indices, dac);
  }
  // Interleaved stereo samples (left, right, ...); any count per call.
  virtual void AddAudio(std::span<const std::int16_t> interleavedStereo) = 0;
  // Everything written but the file not yet in its place (a failure removes
  // it); then Commit puts it there. Abandon removes it, leaving an old file
  // of that name as it was.
  virtual bool Close(std::string& error) = 0;
  virtual bool Commit(std::string& error) = 0;
  virtual void Abandon() = 0;
  // True once a write or encoding has failed; Close then says why.
  virtual bool Failed() const = 0;
};

// Creates the file and writes its header, through the recorder module. On
// failure (no module, or one that does not load for want of FFmpeg's
// libraries; or what VideoRecorder::Open refuses) returns nullptr and one
// line in `error`.
std::unique_ptr<VideoOutput> OpenVideoOutput(const RecordOptions& options, std::string& error);

// What the module exports, under kRecorderEntryName.
struct RecorderEntry {
  const char* version;  // the program's version the module was built with
  VideoOutput* (*open)(const RecordOptions& options, std::string& error);
};
inline constexpr const char* kRecorderEntryName = "invtro_recorder";

}  // namespace invtro
