// Preloaded into a window program by bench/window_start.sh: notes the wall
// clock of the program's first SDL_RenderPresent (the first frame a person
// sees) in the file FIRST_PRESENT_LOG names, then presents as SDL would.
// Wall clock, so that the script can subtract the moment it started the
// program, start-up of the process included.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

struct SDL_Renderer;

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  using Present = void (*)(SDL_Renderer*);
  static const auto next = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  static bool noted = false;
  if (!noted) {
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
  if (next != nullptr) next(renderer);
}
