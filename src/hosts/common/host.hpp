// A host: the door the show talks to (platform/door.hpp), the sound card the
// kit plays through, and the loop that runs the show.
//
// Each host owns one loop on one thread: resume the show until it waits for
// the next display tick, show the picture it handed over, wait for the tick
// (a monotonic clock, the browser's frames, or a virtual clock), feed the keys
// that came, and resume it again, until the show's Task is done.
#pragma once

#include <iostream>

#include "hosts/common/native_files.hpp"
#include "hosts/common/standard_output.hpp"
#include "kit/audio_output.hpp"
#include "platform/door.hpp"
#include "platform/task.hpp"

namespace invtro {

struct VirtualPc;

// A look at each picture as the show hands it over, before the host takes
// it: the program may put another in its place (the live preview shows a
// fault in the content on the text screen so). The returned picture is
// valid until the next call.
class PictureFilter {
 public:
  virtual ~PictureFilter() = default;
  virtual const Picture& Filter(const Picture& picture, PictureMoment moment,
                                std::uint32_t number) = 0;
};

class Host : public Door {
 public:
  void SetPictureFilter(PictureFilter* filter) { filter_ = filter; }
  // Door: the show's lines go to the program's standard output.
  void WriteStandardOutput(std::string_view text) override { WriteToStandardOutput(text); }

  virtual AudioOutput& Audio() = 0;
  // Runs `show` to its end on this thread; key events go into `pc`.
  virtual void Run(Task<int>& show, VirtualPc& pc) = 0;
  // The run is over: present the text screen (for now, to the terminal).
  virtual void ShowTextScreen(const VirtualPc& pc) = 0;
  // The files behind Files(), for the program to watch (app/run.hpp).
  virtual NativeDosFiles& NativeFiles() = 0;
  // Where notes about the run go (the files' and the kit's): standard error,
  // and for a host that can show them, a copy of its own.
  virtual std::ostream& Notes() { return std::cerr; }

 protected:
  // What the host shows of a handed picture: the filter's, if it has one.
  const Picture& Filtered(const Picture& picture, PictureMoment moment, std::uint32_t number) {
    return filter_ != nullptr ? filter_->Filter(picture, moment, number) : picture;
  }

 private:
  PictureFilter* filter_ = nullptr;
};

}  // namespace invtro
