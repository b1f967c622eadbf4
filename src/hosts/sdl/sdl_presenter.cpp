#include "hosts/sdl/sdl_presenter.hpp"

#include <SDL_opengl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "hosts/sdl/renderer_choice.hpp"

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

}  // namespace

std::unique_ptr<SdlPresenter> SdlPresenter::Create(const WindowOptions& options,
                                                   std::string& error) {
  std::unique_ptr<SdlPresenter> presenter(new SdlPresenter());
  presenter->options_ = options;
  // Decided before any window exists (renderer_choice.hpp): a window once
  // given an OpenGL renderer keeps presenting through OpenGL.
  const RendererChoice choice = ChooseRenderer(GatherGraphicsFacts());
  if (choice.framebufferWithoutOpenGl) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Where SDL's software renderer would draw, the picture goes straight
  // into the window's own pixels: the renderer would only copy a picture
  // the CPU has already scaled, through a texture of the window's size.
  presenter->onSurface_ = choice.software;
  if (!presenter->MakeWindowAndRenderer(choice.driverIndex, error)) return nullptr;
  if (presenter->onSurface_) return presenter;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(presenter->renderer_, &info) == 0) {
    presenter->targetsSupported_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    // An OpenGL found to rasterise on the CPU after all still gets the
    // CPU's sharp picture, the cheaper way there.
    presenter->softwareRasteriser_ = DrawsOnTheCpu(info);
  }
  if (!presenter->MakePictureTexture(PictureSize{}, error)) return nullptr;
  return presenter;
}

bool SdlPresenter::MakeWindowAndRenderer(int driver, std::string& error) {
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int x = SDL_WINDOWPOS_CENTERED;
  int y = SDL_WINDOWPOS_CENTERED;
  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  // A kept size too large for this screen (kept on a larger one) is not used.
  if (options_.size && options_.size->width <= usable.w && options_.size->height <= usable.h) {
    windowedSize_ = *options_.size;
  } else {
    // Fitted to the screen less its panels, and centred there.
    windowedSize_ = FirstWindowSize(usable.w, usable.h, options_.aspect);
    x = usable.x + std::max(0, (usable.w - windowedSize_.width) / 2);
    y = usable.y + std::max(0, (usable.h - windowedSize_.height) / 2);
  }
  window_ = SDL_CreateWindow(options_.title.c_str(), x, y, windowedSize_.width,
                             windowedSize_.height, flags);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenHeight);
  renderer_ = nullptr;
  if (onSurface_) return true;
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
  ClearNote();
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

void SdlPresenter::ShowNote(const NoteLine& note) {
  ClearNote();
  noteLine_ = note;
  // White letters on a box of half-transparent black.
  std::vector<std::uint32_t> pixels(note.ink.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = note.ink[i] != 0 ? 0xFFFFFFFFu : 0xB0000000u;
  }
  const int pitch = note.width * static_cast<int>(sizeof(std::uint32_t));
  if (onSurface_) {
    noteSurface_ =
        SDL_CreateRGBSurfaceWithFormat(0, note.width, note.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (noteSurface_ == nullptr) return;
    for (int y = 0; y < note.height; ++y) {
      std::memcpy(static_cast<std::uint8_t*>(noteSurface_->pixels) + y * noteSurface_->pitch,
                  pixels.data() + static_cast<std::size_t>(y) * std::size_t(note.width),
                  static_cast<std::size_t>(pitch));
    }
    SDL_SetSurfaceBlendMode(noteSurface_, SDL_BLENDMODE_BLEND);
    return;
  }
  note_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                            note.width, note.height);
  if (note_ == nullptr) return;
  SDL_UpdateTexture(note_, nullptr, pixels.data(), pitch);
  SDL_SetTextureBlendMode(note_, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(note_, SDL_ScaleModeNearest);
}

void SdlPresenter::ClearNote() {
  if (note_ != nullptr) SDL_DestroyTexture(note_);
  note_ = nullptr;
  if (noteSurface_ != nullptr) SDL_FreeSurface(noteSurface_);
  noteSurface_ = nullptr;
}

void SdlPresenter::RecreateTextures() {
  if (onSurface_) return;  // no textures
  if (note_ != nullptr) ShowNote(NoteLine(noteLine_));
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
  if (onSurface_) {
    DrawOnSurface(picture);
    return;
  }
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
  if (note_ != nullptr) {
    const SDL_Rect where = NotePlace();
    SDL_RenderCopy(renderer_, note_, nullptr, &where);
  }
  SDL_RenderPresent(renderer_);
}

SDL_Rect SdlPresenter::NotePlace() const {
  // Whole multiples of the face, a size readable at the output's size.
  const int scale = std::max(1, std::min(outputHeight_ / 360, outputWidth_ / noteLine_.width));
  return {scale * 4, outputHeight_ - (noteLine_.height + 4) * scale, noteLine_.width * scale,
          noteLine_.height * scale};
}

void SdlPresenter::DrawOnSurface(const PictureSnapshot& picture) {
  // The window's pixels (made again by SDL when the window's size changed).
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const PictureSize size{picture.width, picture.height};
  if (size != pictureSize_ || surface->w != outputWidth_ || surface->h != outputHeight_) {
    pictureSize_ = size;
    outputWidth_ = surface->w;
    outputHeight_ = surface->h;
    plan_ = PlanDisplay(outputWidth_, outputHeight_, options_.aspect, options_.scaling, size);
    const PixelRect& d = plan_.destination;
    // Sharp straight into the window where its pixels are the picture's own
    // format; else (and for one-step scaling) SDL's own blits.
    path_ = plan_.preScale != ScaleFactors{1, 1} && surface->format->format == kPixelFormat &&
                    d.width > 0 && d.height > 0
                ? Path::CpuSharp
                : Path::Direct;
    if (path_ == Path::CpuSharp) {
      sharp_ = MakeSharpScaler(size.width, size.height, d.width, d.height, kBytesPerPixel);
    }
  }
  const std::size_t rowBytes = std::size_t(size.width) * kBytesPerPixel;
  colour_.resize(rowBytes * std::size_t(size.height));
  ColourPicture(picture.indices, size.width, picture.dac, ChannelOrder::Bgra, colour_, rowBytes);

  const PixelRect& d = plan_.destination;
  SDL_Rect destination{d.x, d.y, d.width, d.height};
  // Black around the picture (and where a note was), the picture over it.
  const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
  const SDL_Rect borders[] = {
      {0, 0, surface->w, d.y},
      {0, d.y + d.height, surface->w, surface->h - d.y - d.height},
      {0, d.y, d.x, d.height},
      {d.x + d.width, d.y, surface->w - d.x - d.width, d.height},
  };
  for (const SDL_Rect& border : borders) {
    if (border.w > 0 && border.h > 0) SDL_FillRect(surface, &border, black);
  }
  if (path_ == Path::CpuSharp) {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    const auto stride = static_cast<std::size_t>(surface->pitch);
    auto* corner = static_cast<std::uint8_t*>(surface->pixels) + std::size_t(d.y) * stride +
                   std::size_t(d.x) * kBytesPerPixel;
    SharpScale(sharp_, colour_,
               {corner, stride * std::size_t(d.height - 1) + std::size_t(d.width) * kBytesPerPixel},
               stride);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  } else if (SDL_Surface* source =
                 SDL_CreateRGBSurfaceWithFormatFrom(colour_.data(), size.width, size.height, 32,
                                                    static_cast<int>(rowBytes), kPixelFormat)) {
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    // Linear where the window's pixels are of the picture's format (SDL's
    // linear stretch takes no other), else nearest.
    if (!plan_.smooth || SDL_SoftStretchLinear(source, nullptr, surface, &destination) != 0) {
      SDL_BlitScaled(source, nullptr, surface, &destination);
    }
    SDL_FreeSurface(source);
  }
  if (noteSurface_ != nullptr) {
    SDL_Rect where = NotePlace();
    SDL_BlitScaled(noteSurface_, nullptr, surface, &where);
  }
  SDL_UpdateWindowSurface(window_);
}

void SdlPresenter::ToggleFullscreen() {
  const bool fullscreen = Fullscreen();
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlPresenter::NoteWindowSizeChanged() {
  if (Fullscreen()) return;
  WindowSize size;
  SDL_GetWindowSize(window_, &size.width, &size.height);
  if (size == windowedSize_ || size.width <= 0 || size.height <= 0) return;
  // The fullscreen size, reported late as the window leaves it, is no
  // window size to keep.
  SDL_Rect screen{};
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) == 0 &&
      size == WindowSize{screen.w, screen.h}) {
    return;
  }
  windowedSize_ = size;
  sizeChosen_ = true;
}

std::optional<WindowSize> SdlPresenter::ChosenWindowSize() const {
  // One not used on this screen stays kept for a larger one.
  if (!sizeChosen_) return options_.size;
  return windowedSize_;
}

bool SdlPresenter::Fullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

}  // namespace invtro
