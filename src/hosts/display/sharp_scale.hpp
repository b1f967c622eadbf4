// The sharp scaler: a low-resolution picture to any size, pixels kept crisp.
//
// Plain nearest-neighbour scaling to a size that is not an integer multiple
// gives rows and columns of uneven size (200 rows to 960 is 4.8 rows each:
// some rows come out 4 high, some 5). Plain linear scaling keeps them even
// but blurs every pixel. The sharp scaler does both in turn, per axis:
//
//   1. Integer pre-scale by nearest neighbour, by k = max(1, target / source)
//      (integer division): the largest factor that does not exceed the target.
//      Pre-scaled size P = source * k.
//   2. Linear scale from P to the exact target size T. The centre of target
//      pixel t sits at pre-scaled coordinate
//          u = (t + 0.5) * P / T - 0.5,
//      and the pixel is pre-scaled pixels floor(u) and floor(u) + 1 mixed by
//      the fraction of u (the index clamped to 0..P-1 at the edges). A
//      pre-scaled pixel i is source pixel i / k.
//
// So every target pixel is one source pixel or a mix of two neighbours, and
// mixes occur only where the pre-scaled picture changes from one source
// pixel to the next: at most two mixed target pixels between two source
// pixels (with pure ones between seams once k >= 2), and every source
// pixel covers T / source target pixels to within about a tenth of a pixel
// (where nearest neighbour alone is off by up to half a pixel). When T is an
// exact multiple of the source the fraction is always 0 and the result is
// pure nearest neighbour.
//
// Arithmetic, exact in integers so that every platform gives the same bytes:
// with n = (2t + 1) * P - T, floor(u) = floor(n / 2T) and the fraction is
// (n mod 2T) / 2T. The weight of the second pixel is that fraction in 1/256
// steps, rounded to nearest (a weight of 256 moves on to the next pixel with
// weight 0). A mix is (a * (256 - w) + b * w + 128) / 256, per 8-bit channel,
// first along each row and then between rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace invtro {

// One target pixel along an axis: source pixels `first` and `second` mixed as
// (first * (256 - weight) + second * weight + 128) / 256. A pure pixel has
// weight 0 (and second == first).
struct SharpTap {
  std::uint16_t first = 0;
  std::uint16_t second = 0;
  std::uint16_t weight = 0;
};

struct SharpAxis {
  int preScale = 1;            // k above
  bool pure = false;           // target = k * source: nearest neighbour, every weight 0
  std::vector<SharpTap> taps;  // one per target pixel
};

SharpAxis MakeSharpAxis(int sourceSize, int targetSize);

// The plan of one scaling (both axes) and its scratch rows. Build it once per
// target size and reuse it for every frame.
struct SharpScaler {
  int sourceWidth = 0;
  int sourceHeight = 0;
  int targetWidth = 0;
  int targetHeight = 0;
  int channels = 0;  // bytes per pixel: 3 (RGB) or 4 (RGBA, BGR0 ...); each is mixed alike
  SharpAxis columns;
  SharpAxis rows;
  std::vector<std::uint8_t> widened;  // two source rows scaled to the target width
};

// Sizes from 1 to 65,535 pixels; channels 1..4.
SharpScaler MakeSharpScaler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight,
                            int channels);

// `source`: sourceHeight rows of sourceWidth * channels bytes, no padding.
// `target`: targetHeight rows of targetWidth * channels bytes, each
// `targetStride` bytes apart (0 means tightly packed).
void SharpScale(SharpScaler& scaler, std::span<const std::uint8_t> source,
                std::span<std::uint8_t> target, std::size_t targetStride = 0);

}  // namespace invtro
