#include "platform/sdl/sdl_host.hpp"

#include <array>
#include <iostream>
#include <thread>

#include "platform/png_writer.hpp"
#include "platform/quit_signals.hpp"
#include "platform/sdl/sdl_keymap.hpp"
#include "platform/text_screen_output.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTickPeriod = std::chrono::duration_cast<Clock::duration>(
    std::chrono::duration<double>(1.0 / kTicksPerSecond));
// Behind by more than this (a stalled window, a suspended process): start the
// tick clock afresh instead of racing through the missed ticks.
constexpr int kMaxTicksBehind = 8;

}  // namespace

std::unique_ptr<SdlHost> SdlHost::Create(const SdlHostOptions& options, std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlHost> host(new SdlHost());
  host->window_ = SDL_CreateWindow("invtro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options.windowWidth, options.windowHeight,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (host->window_ == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  host->renderer_ = SDL_CreateRenderer(host->window_, -1, 0);
  if (host->renderer_ == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // 320x200 shown at 4:3, each pixel 5:6 as on a VGA monitor.
  SDL_RenderSetLogicalSize(host->renderer_, 320, 240);
  host->texture_ = SDL_CreateTexture(host->renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  if (host->texture_ == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  return host;
}

SdlHost::~SdlHost() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void SdlHost::Tick(VirtualPc& pc) {
  if (!shown_) {
    SDL_ShowWindow(window_);
    shown_ = true;
    nextTick_ = Clock::now();
  }
  PumpEvents(pc);
  if (!QuitRequested()) {
    nextTick_ += kTickPeriod;
    const auto now = Clock::now();
    if (now > nextTick_ + kMaxTicksBehind * kTickPeriod) nextTick_ = now;
    // Sleep, never spin, until the tick starts.
    std::this_thread::sleep_until(nextTick_);
    PumpEvents(pc);
  }
  Present(pc);
}

void SdlHost::WaitTick(VirtualPc& pc) { Tick(pc); }
void SdlHost::BeginFrame(VirtualPc& pc, std::uint32_t) { Tick(pc); }

bool SdlHost::QuitRequested() const { return closeRequested_ || QuitSignalled(); }

void SdlHost::PumpEvents(VirtualPc& pc) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        closeRequested_ = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const auto key = KeyFromSdlScancode(event.key.keysym.scancode);
        if (!key) break;
        const KeyAction action = event.type == SDL_KEYUP ? KeyAction::Release
                                 : event.key.repeat      ? KeyAction::Repeat
                                                         : KeyAction::Press;
        SendKeyEvent(pc.keyboard, pc.KeyboardIrqMasked(), *key, action);
        break;
      }
      default:
        break;
    }
  }
}

void SdlHost::Present(const VirtualPc& pc) {
  std::array<std::uint32_t, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const DacColour c = pc.dac.entries[i];
    colours[i] = 0xFF000000u | (std::uint32_t{WidenDac(c.red)} << 16) |
                 (std::uint32_t{WidenDac(c.green)} << 8) | WidenDac(c.blue);
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
    const bool graphics = pc.videoMode == VideoMode::Graphics;
    for (int y = 0; y < kScreenHeight; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
      for (int x = 0; x < kScreenWidth; ++x) {
        row[x] = graphics ? colours[pc.screen.bytes[static_cast<std::size_t>(y * kScreenWidth + x)]]
                          : 0xFF000000u;
      }
    }
    SDL_UnlockTexture(texture_);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlHost::ShowTextScreen(const VirtualPc& pc) {
  // The show is over: the window goes, the terminal shows the text screen.
  if (window_ != nullptr) SDL_HideWindow(window_);
  std::cout << TextScreenToUtf8(pc.textScreen);
  std::cout.flush();
}

}  // namespace invtro
