/*
 * Checks the scaler that enlarges a picture to sizes that need not be whole multiples while
 * keeping its pixels crisp. MakeSharpAxis gives one tap per target pixel (two source pixels and a
 * weight out of 256), and SharpScale fills a target buffer with a scaler made beforehand for a
 * pair of sizes. The tests go from plain copying at whole factors, through the taps of a single
 * axis, to whole pictures compared with a floating-point formula, and end with arguments that must
 * throw.
 */
#include "hosts/display/sharp_scale.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace invtro {
namespace {

std::vector<std::uint8_t> RandomPicture(int width, int height, int channels, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> picture(std::size_t(width) * std::size_t(height) *
                                    std::size_t(channels));
  for (auto& byte : picture) byte = static_cast<std::uint8_t>(random());
  return picture;
}

std::vector<std::uint8_t> Scale(const std::vector<std::uint8_t>& source, int sw, int sh, int tw,
                                int th, int channels) {
  SharpScaler scaler = MakeSharpScaler(sw, sh, tw, th, channels);
  std::vector<std::uint8_t> target(std::size_t(tw) * std::size_t(th) * std::size_t(channels));
  SharpScale(scaler, source, target);
  return target;
}

struct Size {
  int sourceWidth, sourceHeight, targetWidth, targetHeight;
};

TEST(SharpScale, IntegerFactorsArePureNearestNeighbour) {
  // The factors across and down differ in two of the sizes, 3 and 5 for 960x1000 and 3 and 4 for
  // 21x12, so swapped axes would show.
  for (const Size& s : {Size{320, 200, 320, 200}, Size{320, 200, 640, 400},
                        Size{320, 200, 1280, 800}, Size{320, 200, 960, 1000}, Size{7, 3, 21, 12}}) {
    SCOPED_TRACE(testing::Message() << s.targetWidth << "x" << s.targetHeight);
    const auto source = RandomPicture(s.sourceWidth, s.sourceHeight, 3, 1);
    const auto target =
        Scale(source, s.sourceWidth, s.sourceHeight, s.targetWidth, s.targetHeight, 3);
    const int kx = s.targetWidth / s.sourceWidth;
    const int ky = s.targetHeight / s.sourceHeight;
    int mismatches = 0;
    for (int y = 0; y < s.targetHeight; ++y) {
      for (int x = 0; x < s.targetWidth; ++x) {
        for (int c = 0; c < 3; ++c) {
          const auto got = target[std::size_t((y * s.targetWidth + x) * 3 + c)];
          // Integer division finds the source pixel whose block covers the target pixel: at
          // 960x1000, target (7, 9) is source column 7 / 3 = 2 and row 9 / 5 = 1.
          const auto want = source[std::size_t(((y / ky) * s.sourceWidth + x / kx) * 3 + c)];
          mismatches += got != want;
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// Every source row (and column) covers the same share of the target, and a
// target pixel mixes at most two neighbours, at most two target pixels
// between any two of them.
TEST(SharpScale, RowsAndColumnsStayEvenAndSeamsNarrow) {
  struct Case {
    int source, target;
  };
  for (const Case& c : {Case{200, 240}, Case{200, 480}, Case{200, 720}, Case{200, 960},
                        Case{200, 1080}, Case{320, 1440}, Case{320, 1366}, Case{200, 201}}) {
    SCOPED_TRACE(testing::Message() << c.source << " -> " << c.target);
    const SharpAxis axis = MakeSharpAxis(c.source, c.target);
    ASSERT_EQ(axis.taps.size(), std::size_t(c.target));
    EXPECT_EQ(axis.preScale, c.target / c.source);

    std::vector<double> coverage(std::size_t(c.source), 0.0);
    std::vector<int> seamWidth(std::size_t(c.source), 0);  // mixed pixels between i and i + 1
    for (const SharpTap& tap : axis.taps) {
      // A weight of 64 gives three quarters of the target pixel to first and one quarter to
      // second, so each tap hands out exactly one pixel.
      coverage[tap.first] += (256 - tap.weight) / 256.0;
      coverage[tap.second] += tap.weight / 256.0;
      if (tap.weight != 0) {
        // A mix may only cross the border between two source pixels; a tap whose two ends are the
        // same pixel must carry weight 0.
        EXPECT_EQ(tap.second, tap.first + 1);
        EXPECT_LT(tap.weight, 256);
        ++seamWidth[tap.first];
      }
    }
    EXPECT_LE(*std::max_element(seamWidth.begin(), seamWidth.end()), 2);
    const double share = double(c.target) / c.source;
    for (std::size_t i = 0; i < coverage.size(); ++i) {
      // From 200 to 1080 each source pixel should cover 5.4 target pixels; the slack of 0.125 is
      // 32 weight steps of 1/256.
      EXPECT_NEAR(coverage[i], share, 0.125) << "source pixel " << i;
    }
    // Pixels run left to right without going back.
    for (std::size_t t = 1; t < axis.taps.size(); ++t) {
      EXPECT_GE(axis.taps[t].first, axis.taps[t - 1].first);
    }
  }
}

// Against the formula evaluated in floating point: the result is the same
// to within the integer rounding, whatever the channel count and stride.
TEST(SharpScale, MatchesTheFormulaAndKeepsOutsideTheStride) {
  auto preScaledCoordinate = [](int t, int source, int target) {
    // From 200 rows to 1024, k is 5 and pre is 1000. Target row 5 lies at u = 5.5 * 1000 / 1024 -
    // 0.5 = 4.87, between pre-scaled rows 4 and 5. Those are source rows 0 and 1, with 0.87 of the
    // weight on row 1.
    const int k = std::max(1, target / source);
    const double pre = double(source) * k;
    const double u = (t + 0.5) * pre / target - 0.5;
    const double i = std::floor(u);
    // The clamp must come before the division by k: target row 1023 of 1024 asks for pre-scaled
    // row 1000, and 1000 / 5 would be source row 200, one past the last.
    auto pixel = [&](double p) { return int(std::clamp(p, 0.0, pre - 1)) / k; };
    return std::tuple{pixel(i), pixel(i + 1), u - i};
  };
  for (const int channels : {3, 4}) {
    const int sw = 320, sh = 200, tw = 1366, th = 1024;
    const auto source = RandomPicture(sw, sh, channels, 7);
    SharpScaler scaler = MakeSharpScaler(sw, sh, tw, th, channels);
    const std::size_t stride = std::size_t(tw * channels + 16);
    std::vector<std::uint8_t> target(stride * th, 0xAB);
    SharpScale(scaler, source, target, stride);

    int worst = 0;
    for (int y = 0; y < th; ++y) {
      const auto [y0, y1, fy] = preScaledCoordinate(y, sh, th);
      for (int x = 0; x < tw; ++x) {
        const auto [x0, x1, fx] = preScaledCoordinate(x, sw, tw);
        for (int c = 0; c < channels; ++c) {
          auto at = [&](int px, int py) {
            return double(source[std::size_t((py * sw + px) * channels + c)]);
          };
          const double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
          const double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
          const double want = top * (1 - fy) + bottom * fy;
          const int got = target[std::size_t(y) * stride + std::size_t(x * channels + c)];
          worst = std::max(worst, int(std::lround(std::abs(got - want))));
        }
      }
      for (std::size_t pad = std::size_t(tw * channels); pad < stride; ++pad) {
        ASSERT_EQ(target[std::size_t(y) * stride + pad], 0xAB) << "row " << y;
      }
    }
    EXPECT_LE(worst, 1) << channels << " channels";

    // The same input gives the same bytes, with a reused scaler too.
    std::vector<std::uint8_t> again(stride * th, 0xAB);
    // Whole buffers are compared, padding included, so this one needs the same 0xAB fill as
    // target.
    SharpScale(scaler, source, again, stride);
    EXPECT_EQ(again, target);
  }
}

TEST(SharpScale, RefusesBadSizesAndShortBuffers) {
  EXPECT_THROW(MakeSharpAxis(0, 10), std::invalid_argument);
  EXPECT_THROW(MakeSharpAxis(10, 70000), std::invalid_argument);
  EXPECT_THROW(MakeSharpScaler(320, 200, 640, 480, 5), std::invalid_argument);
  SharpScaler scaler = MakeSharpScaler(4, 4, 8, 8, 3);
  // source has its full 48 bytes and target 191 of the 192 it needs, so only the short target can
  // cause the exception.
  std::vector<std::uint8_t> source(4 * 4 * 3), target(8 * 8 * 3 - 1);
  EXPECT_THROW(SharpScale(scaler, source, target), std::invalid_argument);
}

}  // namespace
}  // namespace invtro
