// The host: what stands for the monitor, the keyboard, the sound card and
// the clock. The show reaches it only through WaitRetraceStart and the frame
// loop's pacing; everything else a host does (window, scaling, capture) it
// does on its own side of this door.
#pragma once

#include <cstdint>

#include "kit/audio_output.hpp"

namespace invtro {

struct VirtualPc;

inline constexpr int kTicksPerSecond = 70;

class Host {
 public:
  virtual ~Host() = default;

  // Returns at the start of the next display tick, the stand-in for the
  // vertical retrace. Key events that arrived are fed to the keyboard.
  virtual void WaitTick(VirtualPc& pc) = 0;
  // Paces the frame loop: called before show frame `frame` (from 0) begins.
  virtual void BeginFrame(VirtualPc& pc, std::uint32_t frame) = 0;
  // Called just after frame `frame`'s PresentBuffer: the picture as shown.
  virtual void FramePresented(const VirtualPc& pc, std::uint32_t frame) = 0;
  // The user closed the window, or SIGINT/SIGTERM arrived, or a headless
  // run reached its last frame. The show then shuts down normally.
  virtual bool QuitRequested() const = 0;
  virtual AudioOutput& Audio() = 0;
  // The run is over; present the text screen (the terminal, for us).
  virtual void ShowTextScreen(const VirtualPc& pc) = 0;
};

}  // namespace invtro
