// Where the picture (320x200, or the text screen's 720x400) goes in the
// window's output, and how it is
// scaled there. Pure arithmetic in output pixels (which are not window
// units on a high-density display); the SDL host draws what this plans.
//
// The picture keeps its shape (AspectMode) and is centred; the rest of the
// output is black.
//   - Sharp: the largest rectangle of that shape that fits. The picture is
//     first scaled up by whole factors per axis with nearest neighbour (the
//     largest factors whose result still fits the rectangle), then linearly
//     to the rectangle's exact size: every pixel stays crisp, rows and
//     columns come out even, and only the seams between pixels are mixed.
//     When the rectangle is an exact multiple, this is nearest neighbour.
//   - Nearest, Linear: the same rectangle, one scaling step with that filter.
//   - Integer: each pixel exactly kx by ky output pixels. Square pixels take
//     kx = ky, the largest that fits; Stretch takes the largest of each; 4:3
//     takes the largest ky that fits together with the kx whose pixel shape
//     ky:kx is nearest to the 4:3 pixel's (6:5 for 320x200, whose whole-pixel
//     5:6 needs 1600x1200, so the shape is as near as whole pixels allow;
//     27:20 for 720x400). An output smaller than the picture cannot hold one
//     whole multiple: it falls back to Nearest.
#pragma once

#include "hosts/display/window_options.hpp"

namespace invtro {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct ScaleFactors {
  int x = 1;
  int y = 1;
  friend bool operator==(const ScaleFactors&, const ScaleFactors&) = default;
};

// The size of the picture being placed, in its own pixels.
struct PictureSize {
  int width = 320;
  int height = 200;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

struct DisplayPlan {
  PixelRect destination;  // the picture's rectangle in the output
  // Nearest-neighbour pre-scale into an intermediate (width kx) x (height ky) picture;
  // {1, 1} means none: the picture goes to the destination in one step.
  ScaleFactors preScale;
  bool smooth = false;  // the step into the destination is linear, else nearest
  friend bool operator==(const DisplayPlan&, const DisplayPlan&) = default;
};

// The largest rectangle of the aspect's shape inside the output, centred
// (Stretch: the whole output). Sizes round to the nearest pixel.
PixelRect FittedRect(int outputWidth, int outputHeight, AspectMode aspect,
                     PictureSize picture = {});

// Whole multiples of the picture, centred (see Integer above).
PixelRect IntegerRect(int outputWidth, int outputHeight, AspectMode aspect,
                      PictureSize picture = {});

// The window's first size when none is kept or asked for: the largest whole
// multiple of the picture in the aspect's shape (320x240 for 4:3 and
// Stretch, 320x200 for Square) that fits an area of the screen of
// `usableWidth` x `usableHeight` with room left for the window's frame;
// at least one.
WindowSize FirstWindowSize(int usableWidth, int usableHeight, AspectMode aspect);

DisplayPlan PlanDisplay(int outputWidth, int outputHeight, AspectMode aspect, ScalingMode scaling,
                        PictureSize picture = {});

}  // namespace invtro
