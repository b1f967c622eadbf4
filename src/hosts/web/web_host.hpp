// The browser host: a canvas for the monitor, the page's key events for the
// keyboard, WebAudio (through SDL) for the sound card, and the browser's
// monotonic clock (performance.now) for the 70 Hz display tick.
//
// The page has one thread. The show's frame loop blocks as it does
// everywhere; each wait for a tick yields to the browser (Asyncify's
// emscripten_sleep), and while it sleeps the browser paints, delivers key
// events and runs the audio callback.
//
// The picture goes out at every tick of start-up (as the tick starts) and at
// every show frame just after its PresentBuffer, the moment a headless --shot
// captures, so a frame in the canvas can be compared with one from a file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/host.hpp"
#include "hosts/audio/sdl_audio.hpp"
#include "platform/segment.hpp"
#include "hosts/web/web_input.hpp"

namespace invtro {

struct WebHostOptions {
  // Stop presenting after this show frame: the canvas keeps that frame.
  std::optional<std::uint32_t> freezeAfterFrame;
};

class WebHost final : public Host {
 public:
  explicit WebHost(WebHostOptions options);
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void WaitTick(VirtualPc& pc) override;
  void BeginFrame(VirtualPc& pc, std::uint32_t frame) override;
  void FramePresented(const VirtualPc& pc, std::uint32_t frame) override;
  // Closing the page ends everything at once; there is no quit to ask for.
  bool QuitRequested() const override { return false; }
  AudioOutput& Audio() override { return audio_; }
  void ShowTextScreen(const VirtualPc& pc) override;

 private:
  void AwaitTick();
  void DeliverKeys(VirtualPc& pc);
  // `frame` is the show frame, or -1 during start-up.
  void Present(const VirtualPc& pc, std::int64_t frame);

  WebHostOptions options_;
  // Without threads the render callback runs on the page's one thread,
  // between the show's waits; about 46 ms a callback at 44.1 kHz, as the
  // page is busy in between, at the browser's own mixing rate.
  SdlAudioOutput audio_{{2048, true}};
  TickClock clock_;
  PendingKeys keys_;
  std::uint64_t startUpTicks_ = 0;
  bool frozen_ = false;
  std::array<std::uint8_t, kPictureBytes * 4> rgba_{};
};

}  // namespace invtro
