#include "hosts/sdl/sdl_presenter.hpp"

#include <SDL_opengl.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace invtro {
namespace {

// No alpha channel: the copies need no blending, which software
// rasterisers would otherwise do for every pixel.
constexpr Uint32 kPixelFormat = SDL_PIXELFORMAT_RGB888;
constexpr int kBytesPerPixel = 4;

// True when the renderer draws with the CPU: SDL's software renderer, or an
// OpenGL driver that is a software rasteriser (it names itself so).
bool DrawsOnTheCpu(const SDL_RendererInfo& info) {
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
  const std::string_view name = info.name != nullptr ? info.name : "";
  if (!name.starts_with("opengl") || SDL_GL_GetCurrentContext() == nullptr) return false;
  using GetString = const GLubyte*(APIENTRY*)(GLenum);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  const auto* text = reinterpret_cast<const char*>(getString(GL_RENDERER));
  if (text == nullptr) return false;
  const std::string_view renderer = text;
  for (const std::string_view software : {"llvmpipe", "softpipe", "Software", "SWR"}) {
    if (renderer.find(software) != std::string_view::npos) return true;
  }
  return false;
}

// SDL's own software renderer, by its index among the drivers; -1 if none.
int SoftwareRendererIndex() {
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info{};
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name != nullptr &&
        std::string_view(info.name) == "software") {
      return i;
    }
  }
  return -1;
}

}  // namespace

std::unique_ptr<SdlPresenter> SdlPresenter::Create(const WindowOptions& options,
                                                   std::string& error) {
  std::unique_ptr<SdlPresenter> presenter(new SdlPresenter());
  presenter->options_ = options;
  if (!presenter->MakeWindowAndRenderer(-1, error)) return nullptr;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(presenter->renderer_, &info) == 0) {
    presenter->targetsSupported_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    presenter->softwareRasteriser_ = DrawsOnTheCpu(info);
  }
  // An OpenGL that rasterises on the CPU runs a whole GL pipeline for what is
  // then a plain copy of the CPU's sharp picture; SDL's own software renderer
  // copies it for about a fifth of the CPU. Unless the user named a renderer.
  // The window is made anew (it is still hidden), since one that had an
  // OpenGL renderer keeps presenting through OpenGL, and SDL is told to put
  // the window's pixels to the display itself rather than through OpenGL
  // again (its default on X11).
  const int software = SoftwareRendererIndex();
  if (presenter->softwareRasteriser_ &&
      std::string_view(info.name ? info.name : "") != "software" &&
      SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr && software >= 0) {
    SDL_DestroyRenderer(presenter->renderer_);
    SDL_DestroyWindow(presenter->window_);
    presenter->renderer_ = nullptr;
    presenter->window_ = nullptr;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (presenter->MakeWindowAndRenderer(software, error)) {
      presenter->targetsSupported_ = false;
    } else if (!presenter->MakeWindowAndRenderer(-1, error)) {
      return nullptr;
    }
  }
  if (!presenter->MakePictureTexture(PictureSize{}, error)) return nullptr;
  return presenter;
}

bool SdlPresenter::MakeWindowAndRenderer(int driver, std::string& error) {
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("invtro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options_.width, options_.height, flags);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenHeight);
  renderer_ = nullptr;
  if (options_.vsync) renderer_ = SDL_CreateRenderer(window_, driver, SDL_RENDERER_PRESENTVSYNC);
  // No vsync asked for, or none to be had: present as pictures come.
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, driver, 0);
  if (renderer_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  return true;
}

SdlPresenter::~SdlPresenter() {
  DestroyScaledTextures();
  if (picture_ != nullptr) SDL_DestroyTexture(picture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool SdlPresenter::MakePictureTexture(PictureSize size, std::string& error) {
  pictureSize_ = size;
  picture_ = SDL_CreateTexture(renderer_, kPixelFormat, SDL_TEXTUREACCESS_STREAMING, size.width,
                               size.height);
  if (picture_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
  outputWidth_ = -1;  // plan again, and make the pre-scale target with it
  return true;
}

void SdlPresenter::DestroyScaledTextures() {
  if (intermediate_ != nullptr) SDL_DestroyTexture(intermediate_);
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  intermediate_ = nullptr;
  scaled_ = nullptr;
}

void SdlPresenter::RecreateTextures() {
  DestroyScaledTextures();
  if (picture_ != nullptr) SDL_DestroyTexture(picture_);
  picture_ = nullptr;
  std::string ignored;
  MakePictureTexture(pictureSize_, ignored);
}

void SdlPresenter::Plan(int outputWidth, int outputHeight) {
  outputWidth_ = outputWidth;
  outputHeight_ = outputHeight;
  plan_ = PlanDisplay(outputWidth, outputHeight, options_.aspect, options_.scaling, pictureSize_);
  DestroyScaledTextures();
  path_ = Path::Direct;
  if (picture_ == nullptr) return;

  const PixelRect& d = plan_.destination;
  if (plan_.preScale != ScaleFactors{1, 1}) {
    if (targetsSupported_ && !softwareRasteriser_) {
      intermediate_ = SDL_CreateTexture(renderer_, kPixelFormat, SDL_TEXTUREACCESS_TARGET,
                                        pictureSize_.width * plan_.preScale.x,
                                        pictureSize_.height * plan_.preScale.y);
      if (intermediate_ != nullptr) {
        SDL_SetTextureBlendMode(intermediate_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(intermediate_, SDL_ScaleModeLinear);
        path_ = Path::GpuPreScale;
      }
    }
    if (path_ == Path::Direct) {
      scaled_ = SDL_CreateTexture(renderer_, kPixelFormat, SDL_TEXTUREACCESS_STREAMING, d.width,
                                  d.height);
      if (scaled_ != nullptr) {
        SDL_SetTextureBlendMode(scaled_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeNearest);
        sharp_ = MakeSharpScaler(pictureSize_.width, pictureSize_.height, d.width, d.height,
                                 kBytesPerPixel);
        colour_.resize(std::size_t(pictureSize_.width) * std::size_t(pictureSize_.height) *
                       kBytesPerPixel);
        path_ = Path::CpuSharp;
      }
    }
  }
  // Direct: one step; sharp that could get neither texture falls back to linear.
  const bool linear = path_ == Path::Direct && plan_.smooth;
  SDL_SetTextureScaleMode(picture_, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

void SdlPresenter::ShowWindow() {
  SDL_ShowWindow(window_);
}

bool SdlPresenter::Visible() const {
  const Uint32 flags = SDL_GetWindowFlags(window_);
  return (flags & SDL_WINDOW_SHOWN) != 0 &&
         (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

void SdlPresenter::Draw(const PictureSnapshot& picture) {
  const PictureSize size{picture.width, picture.height};
  if (size != pictureSize_ && picture_ != nullptr) {
    // The video mode changed: a texture of the new size, and a new plan.
    DestroyScaledTextures();
    SDL_DestroyTexture(picture_);
    picture_ = nullptr;
    std::string ignored;
    MakePictureTexture(size, ignored);
  }
  if (picture_ == nullptr) return;
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
  if (width != outputWidth_ || height != outputHeight_) Plan(width, height);

  // The picture in colour: into the 320x200 texture, or for the CPU's sharp
  // scale into a plain buffer (same layout, no padding). RGB888 is
  // 0x00RRGGBB: blue, green, red in memory on a little-endian machine.
  void* pixels = nullptr;
  int pitch = size.width * kBytesPerPixel;
  if (path_ == Path::CpuSharp) {
    pixels = colour_.data();
  } else if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) {
    return;
  }
  const auto rowBytes = static_cast<std::size_t>(pitch);
  ColourPicture(
      picture.indices, size.width, picture.dac, ChannelOrder::Bgra,
      {static_cast<std::uint8_t*>(pixels), rowBytes * static_cast<std::size_t>(size.height)},
      rowBytes);
  if (path_ != Path::CpuSharp) SDL_UnlockTexture(picture_);

  const PixelRect& d = plan_.destination;
  const SDL_Rect destination{d.x, d.y, d.width, d.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  switch (path_) {
    case Path::GpuPreScale:
      SDL_SetRenderTarget(renderer_, intermediate_);
      SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderClear(renderer_);
      SDL_RenderCopy(renderer_, intermediate_, nullptr, &destination);
      break;
    case Path::CpuSharp: {
      void* scaled = nullptr;
      int scaledPitch = 0;
      if (SDL_LockTexture(scaled_, nullptr, &scaled, &scaledPitch) != 0) return;
      const std::size_t stride = static_cast<std::size_t>(scaledPitch);
      SharpScale(sharp_, colour_,
                 std::span<std::uint8_t>(static_cast<std::uint8_t*>(scaled),
                                         stride * static_cast<std::size_t>(d.height)),
                 stride);
      SDL_UnlockTexture(scaled_);
      SDL_RenderClear(renderer_);
      SDL_RenderCopy(renderer_, scaled_, nullptr, &destination);
      break;
    }
    case Path::Direct:
      SDL_RenderClear(renderer_);
      SDL_RenderCopy(renderer_, picture_, nullptr, &destination);
      break;
  }
  SDL_RenderPresent(renderer_);
}

void SdlPresenter::ToggleFullscreen() {
  const bool fullscreen = Fullscreen();
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool SdlPresenter::Fullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

}  // namespace invtro
