// The SDL host: a window showing the display memory through the DAC, the
// keyboard as set-1 scan codes, sound through an SDL audio device, and a
// steady 70 Hz display tick from the monotonic clock.
//
// Display pipeline: at every tick the 320x200 palette indices are turned
// into 32-bit colour through the DAC (6-bit components widened to 8 bits),
// streamed into a 320x200 texture and drawn at 4:3 into the window with
// black bars, nearest-neighbour scaled.
#pragma once

#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/host.hpp"
#include "platform/sdl/sdl_audio.hpp"

namespace invtro {

struct SdlHostOptions {
  int windowWidth = 960;
  int windowHeight = 720;
};

class SdlHost final : public Host {
 public:
  // Opens SDL's video (the window stays hidden until the first tick). On
  // failure returns nullptr and says why.
  static std::unique_ptr<SdlHost> Create(const SdlHostOptions& options, std::string& error);
  ~SdlHost() override;

  void WaitTick(VirtualPc& pc) override;
  void BeginFrame(VirtualPc& pc, std::uint32_t frame) override;
  void FramePresented(const VirtualPc&, std::uint32_t) override {}
  bool QuitRequested() const override;
  AudioOutput& Audio() override { return audio_; }
  void ShowTextScreen(const VirtualPc& pc) override;

 private:
  SdlHost() = default;
  void Tick(VirtualPc& pc);
  void PumpEvents(VirtualPc& pc);
  void Present(const VirtualPc& pc);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SdlAudioOutput audio_;
  bool shown_ = false;
  bool closeRequested_ = false;
  std::chrono::steady_clock::time_point nextTick_{};
};

}  // namespace invtro
