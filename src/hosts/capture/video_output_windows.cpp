// Windows links the recorder in: its FFmpeg is static, part of the program.
#include "hosts/capture/video_output.hpp"
#include "hosts/capture/video_recorder.hpp"

namespace invtro {

std::unique_ptr<VideoOutput> OpenVideoOutput(const RecordOptions& options, std::string& error) {
  return VideoRecorder::Open(options, error);
}

}  // namespace invtro
