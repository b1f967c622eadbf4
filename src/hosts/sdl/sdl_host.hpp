// The SDL host: a window showing the display memory through the DAC, the
// keyboard as set-1 scan codes, sound through an SDL audio device, and a
// steady 70 Hz display tick from the monotonic clock.
//
// Two threads. The show runs on its own thread (Run starts it) and calls the
// Host side of this class: each tick it sleeps until the tick is due, feeds
// the keys that arrived into the virtual keyboard and publishes the picture.
// The main thread runs SDL: it waits for events (sleeping, never spinning),
// keeps the host's own keys (host_keys.hpp), queues the rest for the show,
// and draws the newest published picture (sdl_presenter.hpp) at the
// display's pace. So the show keeps 70 frames a second whatever the monitor
// does, and a slow present or a fullscreen switch never holds it up.
//
// The window stays hidden until the first display tick, so that anything
// the show does in the terminal before it (the sound setup) has the screen.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/host.hpp"
#include "hosts/sdl/host_keys.hpp"
#include "hosts/audio/sdl_audio.hpp"
#include "hosts/sdl/sdl_presenter.hpp"
#include "hosts/sdl/show_link.hpp"
#include "hosts/display/window_options.hpp"

namespace invtro {

class SdlHost final : public Host {
 public:
  // Main thread. Opens SDL's video and the (hidden) window. On failure
  // returns nullptr and says why.
  static std::unique_ptr<SdlHost> Create(const WindowOptions& options, std::string& error);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Main thread: runs `show` on the show thread and the window here until
  // `show` returns; returns its result (an exception it throws comes back
  // out of Run).
  int Run(const std::function<int()>& show);

  // --- Host: the show thread -----------------------------------------------
  void WaitTick(VirtualPc& pc) override;
  void BeginFrame(VirtualPc& pc, std::uint32_t frame) override;
  void FramePresented(const VirtualPc&, std::uint32_t) override {}
  bool QuitRequested() const override;
  AudioOutput& Audio() override { return audio_; }
  void ShowTextScreen(const VirtualPc& pc) override;

  SdlAudioOutput& SdlAudio() { return audio_; }

 private:
  SdlHost() = default;
  void Tick(VirtualPc& pc);
  void Wake();  // rouses the main thread from its wait for events
  void HandleEvent(const SDL_Event& event);
  void TakeScreenshot();

  WindowOptions options_;
  SdlAudioOutput audio_;
  Uint32 wakeEvent_ = 0;

  // Shared between the threads.
  PictureMailbox pictures_;
  KeyEventQueue keys_;
  std::atomic<bool> closeRequested_ = false;
  std::atomic<bool> windowWanted_ = false;
  std::atomic<bool> showEnded_ = false;
  std::atomic<bool> wakePending_ = false;

  // The show thread's own.
  PictureSnapshot staging_;
  bool ticking_ = false;
  std::chrono::steady_clock::time_point nextTick_{};

  // The main thread's own.
  std::unique_ptr<SdlPresenter> presenter_;
  HostKeyFilter keyFilter_;
  PictureSnapshot shown_;  // the picture on screen, for redraws and screenshots
  bool windowShown_ = false;
  bool redraw_ = false;
};

}  // namespace invtro
