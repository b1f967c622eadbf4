#include "hosts/sdl/sdl_host.hpp"

#include <exception>
#include <iostream>
#include <string_view>
#include <thread>

#include "hosts/common/quit_signals.hpp"
#include "hosts/capture/screenshot.hpp"
#include "hosts/display/text_screen_output.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTickPeriod = std::chrono::duration_cast<Clock::duration>(
    std::chrono::duration<double>(1.0 / kTicksPerSecond));
// Behind by more than this (a stalled machine, a suspended process): start
// the tick clock afresh instead of racing through the missed ticks.
constexpr int kMaxTicksBehind = 8;
// The main thread wakes for events and pictures; this only bounds the wait.
constexpr int kIdleWaitMs = 250;

// With no display SDL falls back to drivers that draw nowhere; a window
// there is no window for a person, unless SDL_VIDEODRIVER asked for it.
bool ShowsOnADisplay() {
  const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver != "offscreen" && driver != "dummy") return true;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked != nullptr && std::string_view(asked).find(driver) != std::string_view::npos;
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
  host->wakeEvent_ = SDL_RegisterEvents(1);
  if (host->wakeEvent_ == static_cast<Uint32>(-1)) host->wakeEvent_ = SDL_USEREVENT;
  return host;
}

SdlHost::~SdlHost() {
  std::string ignored;
  audio_.Close(ignored);
  presenter_.reset();
  SDL_Quit();
}

int SdlHost::Run(const std::function<int()>& show) {
  int result = 0;
  std::exception_ptr failure;
  std::thread showThread([&] {
    try {
      result = show();
    } catch (...) {
      failure = std::current_exception();
    }
    showEnded_ = true;
    Wake();
  });

  while (!showEnded_) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kIdleWaitMs) != 0) {
      HandleEvent(event);
      while (SDL_PollEvent(&event) != 0) HandleEvent(event);
    }
    if (windowWanted_ && !windowShown_) {
      presenter_->ShowWindow();
      SDL_ShowCursor(presenter_->Fullscreen() ? SDL_DISABLE : SDL_ENABLE);
      windowShown_ = true;
      redraw_ = true;
    }
    if (pictures_.TakeNewest(shown_)) redraw_ = true;
    if (redraw_ && windowShown_ && presenter_->Visible()) {
      presenter_->Draw(shown_);
      redraw_ = false;
    }
  }
  showThread.join();
  if (failure) std::rethrow_exception(failure);
  return result;
}

void SdlHost::Wake() {
  // One wake-up event in the queue at a time: the main thread takes the
  // newest picture anyway.
  if (wakePending_.exchange(true)) return;
  SDL_Event event{};
  event.type = wakeEvent_;
  SDL_PushEvent(&event);
}

void SdlHost::HandleEvent(const SDL_Event& event) {
  if (event.type == wakeEvent_) {
    wakePending_ = false;
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const HostKeyResult result = keyFilter_.Filter(HostKeyInputOf(event.key));
      for (const ShowKeyEvent& key : result.showKeys) keys_.Push(key);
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
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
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
      break;
  }
}

void SdlHost::TakeScreenshot() {
  // The newest picture: on screen now, or with the draw that follows.
  if (pictures_.TakeNewest(shown_)) redraw_ = true;
  std::string error;
  if (const auto path = WriteScreenshot(options_.captureDirectory, shown_, error)) {
    std::cerr << "invtro: screenshot " << path->string() << '\n';
  } else {
    std::cerr << "invtro: no screenshot: " << error << '\n';
  }
}

void SdlHost::Tick(VirtualPc& pc) {
  bool firstTick = false;
  if (!ticking_) {
    ticking_ = true;
    firstTick = true;
    nextTick_ = Clock::now();
    windowWanted_ = true;
  } else {
    nextTick_ += kTickPeriod;
    const auto now = Clock::now();
    if (now > nextTick_ + kMaxTicksBehind * kTickPeriod) nextTick_ = now;
    // Sleep, never spin. Once a quit is asked for, the ticks left before
    // the show can end (the title, the flash) pass at once.
    if (!QuitRequested()) std::this_thread::sleep_until(nextTick_);
  }
  keys_.DrainInto(pc.keyboard, pc.KeyboardIrqMasked());
  TakeSnapshot(pc, staging_);
  if (pictures_.Publish(staging_) || firstTick) Wake();
}

void SdlHost::WaitTick(VirtualPc& pc) {
  Tick(pc);
}
void SdlHost::BeginFrame(VirtualPc& pc, std::uint32_t) {
  Tick(pc);
}

bool SdlHost::QuitRequested() const {
  return closeRequested_ || QuitSignalled();
}

void SdlHost::ShowTextScreen(const VirtualPc& pc) {
  // The show is over: the terminal shows the text screen; the window closes
  // as Run returns.
  std::cout << TextScreenToUtf8(pc.textScreen);
  std::cout.flush();
}

}  // namespace invtro
