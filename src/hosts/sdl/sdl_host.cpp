#include "hosts/sdl/sdl_host.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>

#include "hosts/capture/screenshot.hpp"
#include "hosts/common/quit_signals.hpp"
#include "hosts/common/standard_output.hpp"
#include "hosts/display/text_screen_output.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {
namespace {

// With no display SDL falls back to drivers that draw nowhere; a window
// there is no window for a person, unless SDL_VIDEODRIVER asked for it.
bool ShowsOnADisplay() {
  const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver != "offscreen" && driver != "dummy") return true;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked != nullptr && std::string_view(asked).find(driver) != std::string_view::npos;
}

// The screenshot's note: its length, and how long it stays.
constexpr std::size_t kNoteCharacters = 70;
constexpr double kNoteMs = 3000;

// A path as UTF-8, as the note's face draws it.
std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

double NowMs() {
  return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

std::unique_ptr<SdlHost> SdlHost::Create(const WindowOptions& options, std::string& error) {
  // SIGINT and SIGTERM are the program's own (quit_signals.hpp).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  if (!ShowsOnADisplay()) {
    error = std::string("no display found, only SDL's ") + SDL_GetCurrentVideoDriver() + " driver";
    SDL_Quit();
    return nullptr;
  }
  std::unique_ptr<SdlHost> host(new SdlHost());
  host->options_ = options;
  host->presenter_ = SdlPresenter::Create(options, error);
  if (host->presenter_ == nullptr) return nullptr;
  return host;
}

SdlHost::~SdlHost() {
  std::string ignored;
  audio_.Close(ignored);
  presenter_.reset();
  SDL_Quit();
}

void SdlHost::Run(Task<int>& show, VirtualPc& pc) {
  // Up to the first wait: the sound setup, if asked for, runs in the terminal.
  show.Start();
  if (!ShowWaiting()) return;
  presenter_->ShowWindow();
  windowShown_ = true;
  SDL_ShowCursor(presenter_->Fullscreen() ? SDL_DISABLE : SDL_ENABLE);
  redraw_ = true;

  while (ShowWaiting()) {
    // Once a quit is asked for, the ticks left before the show can end (the
    // title, the flash) pass at once.
    std::uint64_t due = QuitRequested() ? 1 : TakeDueTicks(clock_, NowMs());
    for (; due > 0 && ShowWaiting(); --due) ResumeShow();
    if (!ShowWaiting()) break;

    ExpireNote();
    if ((newPicture_ || redraw_) && presenter_->Visible()) {
      presenter_->Draw(newest_);
      ++picturesDrawn_;
      newPicture_ = false;
      redraw_ = false;
    }

    SDL_Event event;
    const double waitMs = QuitRequested() ? 0 : MsUntilNextTick(clock_, NowMs());
    // Whole milliseconds, rounded up, so the wait never ends just short of the tick.
    if (SDL_WaitEventTimeout(&event, static_cast<int>(std::ceil(waitMs))) != 0) {
      HandleEvent(event, &pc);
      while (SDL_PollEvent(&event) != 0) HandleEvent(event, &pc);
    }
  }
}

void SdlHost::HandPicture(const Picture& handed, PictureMoment moment, std::uint32_t number) {
  const Picture& picture = Filtered(handed, moment, number);
  ++picturesHanded_;
  // A still picture (the title's hold, a page at rest) need not be drawn again.
  if (picturesHanded_ > 1 && SamePicture(picture, newest_)) return;
  TakeSnapshot(picture, newest_);
  newPicture_ = true;
}

void SdlHost::WriteStandardOutput(std::string_view text) {
  Host::WriteStandardOutput(text);
  // The first line is the notice the show always writes; any more are the kit's.
  standardOutputLines_ += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  said_ += text;
}

SdlHost::CopyingBuffer::int_type SdlHost::CopyingBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  copy_ += traits_type::to_char_type(c);
  return std::cerr.rdbuf()->sputc(traits_type::to_char_type(c));
}

std::streamsize SdlHost::CopyingBuffer::xsputn(const char* text, std::streamsize count) {
  copy_.append(text, static_cast<std::size_t>(count));
  return std::cerr.rdbuf()->sputn(text, count);
}

int SdlHost::CopyingBuffer::sync() {
  return std::cerr.rdbuf()->pubsync();
}

bool SdlHost::HandleEvent(const SDL_Event& event, VirtualPc* pc) {
  bool pressed = false;
  switch (event.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
      pressed = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const HostKeyResult result = keyFilter_.Filter(HostKeyInputOf(event.key));
      for (const KeyEvent& key : result.showKeys) {
        if (pc != nullptr) SendKeyEvent(pc->keyboard, pc->KeyboardIrqMasked(), key);
        pressed = pressed || key.action == KeyAction::Press;
      }
      if (result.command == HostCommand::ToggleFullscreen) {
        presenter_->ToggleFullscreen();
        SDL_ShowCursor(presenter_->Fullscreen() ? SDL_DISABLE : SDL_ENABLE);
        redraw_ = true;
      } else if (result.command == HostCommand::Screenshot) {
        TakeScreenshot();
      }
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          presenter_->NoteWindowSizeChanged();
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          redraw_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      redraw_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      presenter_->RecreateTextures();
      redraw_ = true;
      break;
    case SDL_AUDIODEVICEREMOVED:
      // SDL stops calling the device's callback; the show does not wait for
      // sound, so it simply goes on without.
      if (event.adevice.iscapture == 0) {
        std::cerr << "invtro: the sound device went away; the show goes on silently\n";
      }
      break;
    default:
      // Game controllers press the show's keys too (sdl_gamepads.hpp).
      for (const KeyEvent& key : gamepads_.Take(event)) {
        if (pc != nullptr) SendKeyEvent(pc->keyboard, pc->KeyboardIrqMasked(), key);
        pressed = pressed || key.action == KeyAction::Press;
      }
      break;
  }
  return pressed;
}

void SdlHost::TakeScreenshot() {
  std::string error;
  std::optional<std::filesystem::path> folder = options_.captureDirectory;
  if (folder->empty()) folder = ScreenshotFolder(error);
  std::optional<std::filesystem::path> path;
  if (folder) path = WriteScreenshot(*folder, newest_, error);
  // Said in the window too: a launcher's standard error is read by no one.
  const std::string note = path ? "screenshot " + PathText(*path) : "no screenshot: " + error;
  std::cerr << "invtro: " << note << '\n';
  presenter_->ShowNote(DrawNoteLine(note, kNoteCharacters));
  noteUntilMs_ = NowMs() + kNoteMs;
  redraw_ = true;
}

void SdlHost::ExpireNote() {
  if (noteUntilMs_ == 0 || NowMs() < noteUntilMs_) return;
  presenter_->ClearNote();
  noteUntilMs_ = 0;
  redraw_ = true;
}

WindowOptions SdlHost::VideoSettingsNow() const {
  WindowOptions now = options_;
  now.fullscreen = presenter_->Fullscreen();
  now.size = presenter_->ChosenWindowSize();
  return now;
}

bool SdlHost::QuitRequested() const {
  return closeRequested_ || QuitSignalled();
}

void SdlHost::ShowTextScreen(const VirtualPc& pc) {
  if (ExitScreenGoesToStandardOutput(options_.exitScreen, StandardOutputIsTerminal())) {
    WriteToStandardOutput(TextScreenToUtf8(pc.textScreen));
  }
  if (options_.exitScreen != ExitScreen::Window || closeRequested_ || QuitSignalled()) return;
  // Launched from a desktop, a run that the kit ended (a module missing or
  // refused) says why in the window: standard output and error reach no one.
  if (standardOutputLines_ > 1 && !StandardOutputIsTerminal()) {
    if (!windowShown_) presenter_->ShowWindow();
    windowShown_ = true;
    const TextScreen message = TextScreenOfLines(said_ + "\nPress a key to close this window.\n");
    ShowUntilAKey(message.bytes);
    return;
  }
  // A run that ended before the show ever waited never showed the window.
  if (windowShown_) ShowUntilAKey(pc.textScreen.bytes);
}

void SdlHost::ShowUntilAKey(std::span<const std::uint8_t, kTextScreenBytes> cells) {
  TakeTextSnapshot(cells, newest_);
  redraw_ = true;
  // The keys still held from the show (the Enter on EXIT) end nothing: only a
  // new press does. The wait wakes now and then to look for a quit signal.
  constexpr int kSignalCheckMs = 100;
  bool done = false;
  while (!done && !closeRequested_ && !QuitSignalled()) {
    ExpireNote();
    if (redraw_ && presenter_->Visible()) {
      presenter_->Draw(newest_);
      ++picturesDrawn_;
      redraw_ = false;
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kSignalCheckMs) != 0) {
      done = HandleEvent(event, nullptr);
      while (SDL_PollEvent(&event) != 0) done = HandleEvent(event, nullptr) || done;
    }
  }
}

}  // namespace invtro
