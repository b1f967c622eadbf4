/*
 * Feeds ChooseRenderer a table of machine facts and compares the three fields of each answer.
 * Nothing here opens a window or asks SDL anything: the driver list, the user's setting and the
 * state of OpenGL all come in through GraphicsFacts, so each row stands alone.
 */
#include "hosts/sdl/renderer_choice.hpp"

#include <gtest/gtest.h>

namespace invtro {
namespace {

// "software" is at index 2, the driverIndex wanted when the choice moves there; reordering this
// list changes those rows.
const std::vector<std::string> kLinuxDrivers = {"opengl", "opengles2", "software"};

TEST(RendererChoice, SoftwareWhereOpenGlCanOnlyRasteriseOnTheCpu) {
  struct Case {
    const char* what;
    GraphicsFacts facts;
    RendererChoice want;
  };
  // A driverIndex of -1 names no driver, yet software can still be true beside it: with
  // SDL_RENDER_DRIVER=software the setting has already decided, and only the framebuffer flag is
  // left to add.
  const Case cases[] = {
      {"a GPU: SDL's choice, OpenGL", {kLinuxDrivers, "", false, false, false}, {-1, false, false}},
      {"no DRI or no GPU device", {kLinuxDrivers, "", false, false, true}, {2, true, true}},
      {"Mesa told to draw in software", {kLinuxDrivers, "", false, true, false}, {2, true, true}},
      {"the user's own framebuffer setting stays",
       {kLinuxDrivers, "", true, false, true},
       {2, true, false}},
      {"no software renderer to go to", {{"opengl"}, "", false, false, true}, {-1, false, false}},
      {"Direct3D first: nothing asked of OpenGL",
       {{"direct3d", "opengl", "software"}, "", false, false, true},
       {-1, false, false}},
      {"SDL_RENDER_DRIVER=software gets the cheap framebuffer too",
       {kLinuxDrivers, "software", false, false, false},
       {-1, true, true}},
      {"SDL_RENDER_DRIVER=opengl is taken as it is",
       {kLinuxDrivers, "opengl", false, false, true},
       {-1, false, false}},
      {"only the software renderer", {{"software"}, "", false, false, false}, {-1, true, true}},
  };
  for (const Case& c : cases) {
    const RendererChoice got = ChooseRenderer(c.facts);
    EXPECT_EQ(got.driverIndex, c.want.driverIndex) << c.what;
    EXPECT_EQ(got.software, c.want.software) << c.what;
    EXPECT_EQ(got.framebufferWithoutOpenGl, c.want.framebufferWithoutOpenGl) << c.what;
  }
}

}  // namespace
}  // namespace invtro
