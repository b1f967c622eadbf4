// The presentation floor: the least that showing a changing 320x200 picture
// at 70 Hz in a window can cost. It does what the show's window must do and
// nothing more: one thread; each tick a new picture through a 256-colour
// table into a streaming texture, copied with nearest scaling onto the
// whole window by the same renderer the show gets (SDL's first choice, or
// SDL_RENDER_DRIVER), presented with vsync where offered; sleep until the
// next tick. bench/window_cpu.sh runs it beside the show and compares the
// CPU time of the two.
//
//   invtro_present_floor [--seconds N] [--size WxH] [--vsync on|off]
//
// Says which renderer it got on standard error. Ends after N seconds, or on
// SIGINT, SIGTERM or a closed window.
#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kTicksPerSecond = 70;

struct FloorOptions {
  double seconds = 0;  // 0: until told to stop
  int windowWidth = 960;
  int windowHeight = 720;
  bool vsync = true;
};

bool ParseOptions(int argc, char** argv, FloorOptions& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--seconds") {
      options.seconds = std::atof(value.c_str());
    } else if (name == "--size") {
      if (std::sscanf(value.c_str(), "%dx%d", &options.windowWidth, &options.windowHeight) != 2) {
        return false;
      }
    } else if (name == "--vsync") {
      options.vsync = value == "on";
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
  FloorOptions options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: invtro_present_floor [--seconds N] [--size WxH] [--vsync on|off]\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "invtro_present_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("invtro_present_floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       options.windowWidth, options.windowHeight, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = nullptr;
  if (window != nullptr && options.vsync) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  }
  if (window != nullptr && renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
  SDL_Texture* texture = renderer == nullptr
                             ? nullptr
                             : SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                 SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
  if (texture == nullptr) {
    std::fprintf(stderr, "invtro_present_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  std::fprintf(stderr, "renderer: %s\n", info.name);

  std::array<std::uint32_t, 256> colours{};
  for (std::uint32_t i = 0; i < colours.size(); ++i) colours[i] = (i << 16) | ((255 - i) << 8) | i;

  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / kTicksPerSecond));
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(options.seconds));
  auto nextTick = start;
  bool running = true;
  for (std::uint32_t frame = 0; running; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_QUIT) running = false;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
      for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * pitch);
        for (int x = 0; x < kWidth; ++x) {
          row[x] = colours[static_cast<std::uint8_t>(x + y + frame)];
        }
      }
      SDL_UnlockTexture(texture);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);

    nextTick += period;
    if (options.seconds > 0 && nextTick >= end) break;
    std::this_thread::sleep_until(nextTick);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
