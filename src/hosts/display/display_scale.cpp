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
Shape ShapeOf(AspectMode aspect) {
  return aspect == AspectMode::FourThree ? Shape{4, 3} : Shape{kScreenWidth, kScreenHeight};
}

// n * num / den rounded to the nearest whole number (all positive).
int ScaleRounded(int n, int num, int den) {
  const long long twice = 2LL * n * num + den;
  return static_cast<int>(twice / (2LL * den));
}

PixelRect Centred(int outputWidth, int outputHeight, int width, int height) {
  return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

// The kx whose pixel shape ky:kx is nearest 6:5 (ties to the wider).
int WidthFactorFor(int ky) {
  const int below = std::max(1, ky * 5 / 6);
  const int above = below + 1;
  // |ky/kx - 6/5| compared without division: |5 ky - 6 kx| / kx.
  const long long errorBelow = static_cast<long long>(std::abs(5 * ky - 6 * below)) * above;
  const long long errorAbove = static_cast<long long>(std::abs(5 * ky - 6 * above)) * below;
  return errorAbove <= errorBelow ? above : below;
}

}  // namespace

PixelRect FittedRect(int outputWidth, int outputHeight, AspectMode aspect) {
  if (outputWidth <= 0 || outputHeight <= 0) return {};
  if (aspect == AspectMode::Stretch) return {0, 0, outputWidth, outputHeight};
  const Shape shape = ShapeOf(aspect);
  // Wider than the shape: full height, bars left and right; else full width.
  if (static_cast<long long>(outputWidth) * shape.down >=
      static_cast<long long>(outputHeight) * shape.across) {
    const int width = std::max(1, ScaleRounded(outputHeight, shape.across, shape.down));
    return Centred(outputWidth, outputHeight, width, outputHeight);
  }
  const int height = std::max(1, ScaleRounded(outputWidth, shape.down, shape.across));
  return Centred(outputWidth, outputHeight, outputWidth, height);
}

PixelRect IntegerRect(int outputWidth, int outputHeight, AspectMode aspect) {
  const int maxX = outputWidth / kScreenWidth;
  const int maxY = outputHeight / kScreenHeight;
  if (outputWidth <= 0 || outputHeight <= 0 || maxX == 0 || maxY == 0) {
    return FittedRect(outputWidth, outputHeight, aspect);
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
        const int kx = WidthFactorFor(ky);
        if (kx <= maxX) {
          k = {kx, ky};
          break;
        }
      }
      break;
  }
  return Centred(outputWidth, outputHeight, kScreenWidth * k.x, kScreenHeight * k.y);
}

DisplayPlan PlanDisplay(int outputWidth, int outputHeight, AspectMode aspect, ScalingMode scaling) {
  DisplayPlan plan;
  switch (scaling) {
    case ScalingMode::Integer:
      plan.destination = IntegerRect(outputWidth, outputHeight, aspect);
      break;
    case ScalingMode::Nearest:
      plan.destination = FittedRect(outputWidth, outputHeight, aspect);
      break;
    case ScalingMode::Linear:
      plan.destination = FittedRect(outputWidth, outputHeight, aspect);
      plan.smooth = true;
      break;
    case ScalingMode::Sharp: {
      plan.destination = FittedRect(outputWidth, outputHeight, aspect);
      const PixelRect& d = plan.destination;
      const bool exactMultiple = d.width % kScreenWidth == 0 && d.height % kScreenHeight == 0;
      if (d.width > 0 && !exactMultiple) {
        plan.preScale = {std::max(1, d.width / kScreenWidth),
                         std::max(1, d.height / kScreenHeight)};
        plan.smooth = true;
      }
      break;
    }
  }
  return plan;
}

}  // namespace invtro
