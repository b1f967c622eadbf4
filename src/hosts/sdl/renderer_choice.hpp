// Which of SDL's renderers the window gets, decided before the window is
// made, so that none is made (with an OpenGL context) only to be thrown
// away. Without a GPU, OpenGL is Mesa's software rasteriser: a whole GL
// pipeline for what is a plain copy of a picture the CPU has already
// scaled, and a driver that keeps some 60 MB in memory once loaded. SDL's
// own software renderer copies it for a fraction of the CPU, best with its
// window's pixels put to the display directly rather than through OpenGL
// again (SDL's default on X11). Loading the GL driver to ask would cost that
// memory too, so the question is answered from what the system shows
// without it.
#pragma once

#include <string>
#include <vector>

namespace invtro {

struct GraphicsFacts {
  std::vector<std::string> renderDrivers;  // SDL's, in its order of preference
  std::string renderDriverHint;            // SDL_RENDER_DRIVER as set; "" none
  bool framebufferHintSet = false;         // SDL_FRAMEBUFFER_ACCELERATION set by the user
  bool openGlForcedToSoftware = false;     // LIBGL_ALWAYS_SOFTWARE, GALLIUM_DRIVER=llvmpipe...
  bool openGlSoftwareOnly = false;         // nothing to accelerate it: no DRI on the X
                                           // server, or no GPU device at all
};

struct RendererChoice {
  int driverIndex = -1;   // for SDL_CreateRenderer; -1 leaves it to SDL (and its hint)
  bool software = false;  // SDL's software renderer will draw
  // Tell SDL to put the window's pixels to the display itself.
  bool framebufferWithoutOpenGl = false;
};

RendererChoice ChooseRenderer(const GraphicsFacts& facts);

// This system's facts. Needs SDL's video initialised.
GraphicsFacts GatherGraphicsFacts();

}  // namespace invtro
