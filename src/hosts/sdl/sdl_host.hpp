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
#include <ostream>
#include <span>
#include <streambuf>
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
  // As every host writes it, and kept for the window (ShowTextScreen).
  void WriteStandardOutput(std::string_view text) override;
  bool QuitRequested() const override;
  DosFiles& Files() override { return files_; }
  NativeDosFiles& NativeFiles() override { return files_; }

  // Host
  AudioOutput& Audio() override { return audio_; }
  std::ostream& Notes() override { return notes_; }
  void Run(Task<int>& show, VirtualPc& pc) override;
  void ShowTextScreen(const VirtualPc& pc) override;

  // The options as the window has them now, for keeping: fullscreen as last
  // toggled, the size it was last given (video_settings.hpp).
  WindowOptions VideoSettingsNow() const;

  // The pictures handed over and drawn so far (for tests).
  std::uint64_t PicturesHanded() const { return picturesHanded_; }
  std::uint64_t PicturesDrawn() const { return picturesDrawn_; }

 private:
  SdlHost() = default;
  // Keys go to `pc`'s keyboard; with no `pc` (the exit screen) a key's press
  // only says so: the result is true for a press or a click.
  bool HandleEvent(const SDL_Event& event, VirtualPc* pc);
  // `cells` in the window until a key, a click, the window's close or a
  // quit signal.
  void ShowUntilAKey(std::span<const std::uint8_t, kTextScreenBytes> cells);
  // F12: the picture into a file, and a note of where (or why not) over it.
  void TakeScreenshot();
  void ExpireNote();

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
  double noteUntilMs_ = 0;  // when the note over the picture goes; 0 none

  // Standard error, and a copy of what went there.
  class CopyingBuffer final : public std::streambuf {
   public:
    explicit CopyingBuffer(std::string& copy) : copy_(copy) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

   private:
    std::string& copy_;
  };
  // What the run said on standard output and in its notes: the kit's line
  // and its reason, for a person who has no terminal to read them in.
  std::string said_;
  CopyingBuffer notesBuffer_{said_};
  std::ostream notes_{&notesBuffer_};
  int standardOutputLines_ = 0;
};

}  // namespace invtro
