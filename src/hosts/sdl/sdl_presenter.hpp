// The monitor: a window and an SDL renderer that show a picture snapshot.
//
// Pipeline, each time a new picture arrives (or the window needs redrawing):
//   1. The palette indices (320x200, or the text screen's 720x400) become
//      32-bit colour through the DAC, each 6-bit component widened to 8 bits
//      as (v << 2) | (v >> 4), into a streaming texture of the picture's size
//      (made again when the video mode changes it).
//   2. PlanDisplay (display_scale.hpp) gives the picture's rectangle in the
//      output's pixels for the chosen aspect and scaling, and whether to
//      pre-scale.
//   3. Sharp scaling draws the texture with nearest neighbour into a target
//      texture of (width kx) x (height ky), then that one linearly into the rectangle;
//      the other modes draw the texture straight into the rectangle. The
//      rest of the output is cleared to black.
//   4. Present, with vsync where the driver offers it.
//
// A software rasteriser (SDL's own, or Mesa's llvmpipe and softpipe when
// there is no GPU) spends as much on the extra full-size pass of step 3 as
// on everything else together. There, and where the renderer has no target
// textures, the sharp scale runs on the CPU instead (hosts/display/sharp_scale.hpp,
// the same arithmetic the video recorder uses) into a streaming texture of
// the rectangle's size, which is then copied 1:1. Where OpenGL could only be
// such a rasteriser, the window gets SDL's software renderer from the start
// (renderer_choice.hpp); and where SDL's software renderer would draw (so
// chosen, or asked for by SDL_RENDER_DRIVER=software) there is no renderer
// at all: the sharp scale goes straight into the window's own pixels (its
// surface, which SDL puts to the display), with SDL's blits for one-step
// scaling and the note, so that neither the texture of the window's size
// nor its copy costs anything.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/display/display_scale.hpp"
#include "hosts/display/note_line.hpp"
#include "hosts/display/picture.hpp"
#include "hosts/display/sharp_scale.hpp"
#include "hosts/display/window_options.hpp"

namespace invtro {

class SdlPresenter {
 public:
  // Needs SDL's video initialised. The window starts hidden. On failure
  // returns nullptr and says why.
  static std::unique_ptr<SdlPresenter> Create(const WindowOptions& options, std::string& error);
  ~SdlPresenter();
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;

  void ShowWindow();
  // Hidden or minimised: nothing to draw into.
  bool Visible() const;
  void Draw(const PictureSnapshot& picture);
  // Desktop fullscreen on and off; the picture is redrawn by the caller.
  void ToggleFullscreen();
  bool Fullscreen() const;
  // After the window's size changed: the windowed size is noted (a
  // fullscreen one is not).
  void NoteWindowSizeChanged();
  // The window's size when not fullscreen if the person resized the window,
  // else the one kept or asked for (used or, larger than this screen, not);
  // nothing while it is the fitted first size.
  std::optional<WindowSize> ChosenWindowSize() const;
  // A line over the picture's bottom left, until cleared (a screenshot's
  // path); the picture is redrawn by the caller.
  void ShowNote(const NoteLine& note);
  void ClearNote();
  // The renderer lost its textures (a device reset): make them again.
  void RecreateTextures();

 private:
  // How the picture reaches its rectangle.
  enum class Path : std::uint8_t {
    Direct,       // the 320x200 texture straight in (nearest or linear)
    GpuPreScale,  // through the target texture
    CpuSharp,     // scaled on the CPU, copied 1:1
  };

  SdlPresenter() = default;
  // A new (hidden) window and a renderer by driver index (-1: SDL's choice).
  bool MakeWindowAndRenderer(int driver, std::string& error);
  bool MakePictureTexture(PictureSize size, std::string& error);
  // Without a renderer: into the window's surface, then SDL_UpdateWindowSurface.
  void DrawOnSurface(const PictureSnapshot& picture);
  // The note's rectangle in the output.
  SDL_Rect NotePlace() const;
  void DestroyScaledTextures();
  void Plan(int outputWidth, int outputHeight);

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;  // the picture's size, streamed
  SDL_Texture* note_ = nullptr;     // the note's letters, blended over it
  // SDL's software renderer would draw: no renderer, the window's surface.
  bool onSurface_ = false;
  SDL_Surface* noteSurface_ = nullptr;  // onSurface_: the note's letters
  NoteLine noteLine_;
  PictureSize pictureSize_;
  SDL_Texture* intermediate_ = nullptr;  // GpuPreScale: the pre-scale target
  SDL_Texture* scaled_ = nullptr;        // CpuSharp: the rectangle's size, streamed
  WindowSize windowedSize_;
  bool sizeChosen_ = false;
  bool targetsSupported_ = false;
  bool softwareRasteriser_ = false;
  int outputWidth_ = -1;
  int outputHeight_ = -1;
  DisplayPlan plan_;
  Path path_ = Path::Direct;
  SharpScaler sharp_;                 // CpuSharp: the plan for the rectangle
  std::vector<std::uint8_t> colour_;  // CpuSharp: the picture in 32-bit colour
};

}  // namespace invtro
