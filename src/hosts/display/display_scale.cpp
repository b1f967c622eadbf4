#include "hosts/display/display_scale.hpp"

#include <algorithm>
#include <cstdlib>

#include "platform/segment.hpp"

namespace invtro {
namespace {

struct Shape {
  int across;
  int down;
};

// The picture's shape on screen as a ratio of whole numbers.
Shape ShapeOf(AspectMode aspect, PictureSize picture) {
  return aspect == AspectMode::FourThree ? Shape{4, 3} : Shape{picture.width, picture.height};
}

// n * num / den rounded to the nearest whole number (all positive).
int ScaleRounded(int n, int num, int den) {
  const long long twice = 2LL * n * num + den;
  return static_cast<int>(twice / (2LL * den));
}

PixelRect Centred(int outputWidth, int outputHeight, int width, int height) {
  return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

// The kx whose pixel shape ky:kx is nearest a:b, the shape of one pixel of
// the picture shown at 4:3: a = 3 width, b = 4 height (ties to the wider).
int WidthFactorFor(int ky, PictureSize picture) {
  const long long a = 3LL * picture.width;
  const long long b = 4LL * picture.height;
  const int below = std::max(1, static_cast<int>(ky * b / a));
  const int above = below + 1;
  // |ky/kx - a/b| compared without division: |b ky - a kx| / kx.
  const long long errorBelow = std::abs(b * ky - a * below) * above;
  const long long errorAbove = std::abs(b * ky - a * above) * below;
  return errorAbove <= errorBelow ? above : below;
}

}  // namespace

PixelRect FittedRect(int outputWidth, int outputHeight, AspectMode aspect, PictureSize picture) {
  if (outputWidth <= 0 || outputHeight <= 0) return {};
  if (aspect == AspectMode::Stretch) return {0, 0, outputWidth, outputHeight};
  const Shape shape = ShapeOf(aspect, picture);
  // Wider than the shape: full height, bars left and right; else full width.
  if (static_cast<long long>(outputWidth) * shape.down >=
      static_cast<long long>(outputHeight) * shape.across) {
    const int width = std::max(1, ScaleRounded(outputHeight, shape.across, shape.down));
    return Centred(outputWidth, outputHeight, width, outputHeight);
  }
  const int height = std::max(1, ScaleRounded(outputWidth, shape.down, shape.across));
  return Centred(outputWidth, outputHeight, outputWidth, height);
}

PixelRect IntegerRect(int outputWidth, int outputHeight, AspectMode aspect, PictureSize picture) {
  const int maxX = outputWidth / picture.width;
  const int maxY = outputHeight / picture.height;
  if (outputWidth <= 0 || outputHeight <= 0 || maxX == 0 || maxY == 0) {
    return FittedRect(outputWidth, outputHeight, aspect, picture);
  }
  ScaleFactors k;
  switch (aspect) {
    case AspectMode::Square:
      k = {std::min(maxX, maxY), std::min(maxX, maxY)};
      break;
    case AspectMode::Stretch:
      k = {maxX, maxY};
      break;
    case AspectMode::FourThree:
      // Ends at ky = 1, kx = 1, which always fits.
      for (int ky = maxY; ky >= 1; --ky) {
        const int kx = WidthFactorFor(ky, picture);
        if (kx <= maxX) {
          k = {kx, ky};
          break;
        }
      }
      break;
  }
  return Centred(outputWidth, outputHeight, picture.width * k.x, picture.height * k.y);
}

DisplayPlan PlanDisplay(int outputWidth, int outputHeight, AspectMode aspect, ScalingMode scaling,
                        PictureSize picture) {
  DisplayPlan plan;
  switch (scaling) {
    case ScalingMode::Integer:
      plan.destination = IntegerRect(outputWidth, outputHeight, aspect, picture);
      break;
    case ScalingMode::Nearest:
      plan.destination = FittedRect(outputWidth, outputHeight, aspect, picture);
      break;
    case ScalingMode::Linear:
      plan.destination = FittedRect(outputWidth, outputHeight, aspect, picture);
      plan.smooth = true;
      break;
    case ScalingMode::Sharp: {
      plan.destination = FittedRect(outputWidth, outputHeight, aspect, picture);
      const PixelRect& d = plan.destination;
      const bool exactMultiple = d.width % picture.width == 0 && d.height % picture.height == 0;
      if (d.width > 0 && !exactMultiple) {
        plan.preScale = {std::max(1, d.width / picture.width),
                         std::max(1, d.height / picture.height)};
        plan.smooth = true;
      }
      break;
    }
  }
  return plan;
}

WindowSize FirstWindowSize(int usableWidth, int usableHeight, AspectMode aspect) {
  // The title bar and borders a window manager adds, which the usable area
  // (the screen less its panels) does not count.
  constexpr int kFrameWidth = 16;
  constexpr int kFrameHeight = 40;
  const int unitWidth = kScreenWidth;
  const int unitHeight = aspect == AspectMode::Square ? kScreenHeight : kScreenWidth * 3 / 4;
  const int multiple = std::max(1, std::min((usableWidth - kFrameWidth) / unitWidth,
                                            (usableHeight - kFrameHeight) / unitHeight));
  return {unitWidth * multiple, unitHeight * multiple};
}

}  // namespace invtro
