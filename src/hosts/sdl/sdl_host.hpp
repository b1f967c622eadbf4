// The SDL host: a window showing the display memory through the DAC, the
// keyboard as set-1 scan codes, sound through an SDL audio device, and a
// steady 70 Hz display tick from the monotonic clock.
//
// One thread. Run() resumes the show once for every display tick that has
// come due (the show runs up to its next wait, a few microseconds of work),
// then presents the newest picture it handed over, if there is a new one,
// and sleeps in SDL's event wait until the next tick is due or an event
// comes. Key events go straight into the virtual keyboard as they arrive;
// the host's own keys (host_keys.hpp) never reach it. So the show keeps 70
// frames a second whatever the monitor does: with vsync a present waits for
// the monitor, and the ticks that came due meanwhile run right after it.
//
// The window stays hidden until the show's first wait, so that anything the
// show does in the terminal before it (the sound setup) has the screen.
//
// Once the show is over the window shows the exit screen, the text screen as
// a DOS monitor would show it after the program, until a key, a click, the
// window's close or a quit signal (WindowOptions::exitScreen chooses).
#pragma once

#include <memory>
#include <string>

#include "hosts/audio/sdl_audio.hpp"
#include "hosts/common/host.hpp"
#include "hosts/common/native_files.hpp"
#include "hosts/common/tick_clock.hpp"
#include "hosts/display/picture.hpp"
#include "hosts/display/window_options.hpp"
#include "hosts/sdl/host_keys.hpp"
#include "hosts/sdl/sdl_gamepads.hpp"
#include "hosts/sdl/sdl_presenter.hpp"

union SDL_Event;

namespace invtro {

class SdlHost final : public Host {
 public:
  // Opens SDL's video and the (hidden) window. On failure returns nullptr
  // and says why.
  static std::unique_ptr<SdlHost> Create(const WindowOptions& options, std::string& error);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Door
  void HandPicture(const Picture& picture, PictureMoment moment, std::uint32_t number) override;
  bool QuitRequested() const override;
  DosFiles& Files() override { return files_; }
  NativeDosFiles& NativeFiles() override { return files_; }

  // Host
  AudioOutput& Audio() override { return audio_; }
  void Run(Task<int>& show, VirtualPc& pc) override;
  void ShowTextScreen(const VirtualPc& pc) override;

  // The pictures handed over and drawn so far (for tests).
  std::uint64_t PicturesHanded() const { return picturesHanded_; }
  std::uint64_t PicturesDrawn() const { return picturesDrawn_; }

 private:
  SdlHost() = default;
  // Keys go to `pc`'s keyboard; with no `pc` (the exit screen) a key's press
  // only says so: the result is true for a press or a click.
  bool HandleEvent(const SDL_Event& event, VirtualPc* pc);
  void ShowExitScreen(const VirtualPc& pc);
  void TakeScreenshot();

  WindowOptions options_;
  SdlAudioOutput audio_;
  NativeDosFiles files_;
  std::unique_ptr<SdlPresenter> presenter_;
  HostKeyFilter keyFilter_;
  SdlGamepads gamepads_;
  TickClock clock_;
  PictureSnapshot newest_;  // the newest picture handed over: drawn, redrawn, screenshot
  std::uint64_t picturesHanded_ = 0;
  std::uint64_t picturesDrawn_ = 0;
  bool newPicture_ = false;
  bool redraw_ = false;
  bool closeRequested_ = false;
  bool windowShown_ = false;
};

}  // namespace invtro
