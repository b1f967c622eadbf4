// The recorder module, invtro-record.so: VideoRecorder behind the program's
// door (video_output.hpp). Its one exported symbol is the entry; everything
// else it holds (the recorder and what it links of the house) stays inside.
#include "hosts/capture/video_output.hpp"
#include "hosts/capture/video_recorder.hpp"

namespace {

invtro::VideoOutput* OpenRecorder(const invtro::RecordOptions& options, std::string& error) {
  return invtro::VideoRecorder::Open(options, error).release();
}

}  // namespace

extern "C" __attribute__((visibility("default")))
const invtro::RecorderEntry invtro_recorder{INVTRO_VERSION, &OpenRecorder};
