#include "hosts/sdl/renderer_choice.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace invtro {
namespace {

bool IsTrue(const char* value) {
  if (value == nullptr) return false;
  std::string text = value;
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text == "1" || text == "true" || text == "yes" || text == "y";
}

// Mesa's own switches to its software rasterisers.
bool OpenGlForcedToSoftware() {
  if (IsTrue(SDL_getenv("LIBGL_ALWAYS_SOFTWARE"))) return true;
  const char* gallium = SDL_getenv("GALLIUM_DRIVER");
  const std::string_view driver = gallium != nullptr ? gallium : "";
  return driver == "llvmpipe" || driver == "softpipe" || driver == "swr";
}

// A GPU's device nodes, which any accelerated OpenGL on Linux goes through.
bool HasGpuDevice() {
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("renderD") || name.starts_with("card")) return true;
  }
  return false;
}

// Whether the X server offers direct rendering (DRI3 or DRI2). Without it
// (Xvfb, Xvnc, a display across the network) Mesa draws in software. Asked
// on a connection of our own, through the library SDL itself loads.
bool XServerHasDirectRendering() {
  void* library = SDL_LoadObject("libX11.so.6");
  if (library == nullptr) return true;  // cannot tell: leave it to SDL
  using OpenDisplay = void* (*)(const char*);
  using CloseDisplay = int (*)(void*);
  using QueryExtension = int (*)(void*, const char*, int*, int*, int*);
  const auto open = reinterpret_cast<OpenDisplay>(SDL_LoadFunction(library, "XOpenDisplay"));
  const auto close = reinterpret_cast<CloseDisplay>(SDL_LoadFunction(library, "XCloseDisplay"));
  const auto query = reinterpret_cast<QueryExtension>(SDL_LoadFunction(library, "XQueryExtension"));
  bool direct = true;
  if (open != nullptr && close != nullptr && query != nullptr) {
    if (void* display = open(nullptr)) {
      int opcode = 0;
      int event = 0;
      int error = 0;
      direct = query(display, "DRI3", &opcode, &event, &error) != 0 ||
               query(display, "DRI2", &opcode, &event, &error) != 0;
      close(display);
    }
  }
  SDL_UnloadObject(library);
  return direct;
}

}  // namespace

RendererChoice ChooseRenderer(const GraphicsFacts& facts) {
  RendererChoice choice;
  if (!facts.renderDriverHint.empty()) {
    // The user's renderer, and the cheap way to the display with it.
    choice.software = facts.renderDriverHint == "software";
    choice.framebufferWithoutOpenGl = choice.software && !facts.framebufferHintSet;
    return choice;
  }
  if (facts.renderDrivers.empty()) return choice;
  const std::string& first = facts.renderDrivers.front();
  if (first == "software") {
    choice.software = true;
  } else if (first.starts_with("opengl") &&
             (facts.openGlForcedToSoftware || facts.openGlSoftwareOnly)) {
    const auto software =
        std::find(facts.renderDrivers.begin(), facts.renderDrivers.end(), "software");
    if (software == facts.renderDrivers.end()) return choice;
    choice.driverIndex = static_cast<int>(software - facts.renderDrivers.begin());
    choice.software = true;
  }
  choice.framebufferWithoutOpenGl = choice.software && !facts.framebufferHintSet;
  return choice;
}

GraphicsFacts GatherGraphicsFacts() {
  GraphicsFacts facts;
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info{};
    const bool named = SDL_GetRenderDriverInfo(i, &info) == 0 && info.name != nullptr;
    facts.renderDrivers.emplace_back(named ? info.name : "");
  }
  if (const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER)) facts.renderDriverHint = hint;
  facts.framebufferHintSet = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION) != nullptr;
  facts.openGlForcedToSoftware = OpenGlForcedToSoftware();
  // Only where OpenGL is Mesa's over the kernel's GPU drivers.
  const std::string_view video =
      SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  if (video == "x11" || video == "wayland" || video == "kmsdrm") {
    facts.openGlSoftwareOnly = !HasGpuDevice() || (video == "x11" && !XServerHasDirectRendering());
  }
  return facts;
}

}  // namespace invtro
