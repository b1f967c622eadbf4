// Preloaded into a window program by bench/window_start.sh: notes the wall
// clock of the program's first picture put on screen (the first frame a
// person sees: SDL_RenderPresent, or SDL_UpdateWindowSurface for a window
// drawn without a renderer) in the file FIRST_PRESENT_LOG names, then goes
// on as SDL would. Wall clock, so that the script can subtract the moment it
// started the program, start-up of the process included.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

struct SDL_Renderer;
struct SDL_Window;

namespace {

void NoteFirstPresent() {
  static bool noted = false;
  if (noted) return;
  noted = true;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (const char* path = std::getenv("FIRST_PRESENT_LOG")) {
    if (std::FILE* file = std::fopen(path, "w")) {
      std::fprintf(file, "%lld%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
      std::fclose(file);
    }
  }
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  using Present = void (*)(SDL_Renderer*);
  static const auto next = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  NoteFirstPresent();
  if (next != nullptr) next(renderer);
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
  using Update = int (*)(SDL_Window*);
  static const auto next = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
  NoteFirstPresent();
  return next != nullptr ? next(window) : -1;
}
