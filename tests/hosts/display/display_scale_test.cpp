#include "hosts/display/display_scale.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/segment.hpp"

namespace invtro {
namespace {

std::string Describe(int w, int h, AspectMode aspect, ScalingMode scaling) {
  return std::to_string(w) + "x" + std::to_string(h) + " aspect " +
         std::to_string(static_cast<int>(aspect)) + " scaling " +
         std::to_string(static_cast<int>(scaling));
}

TEST(DisplayScale, PlansForATableOfOutputs) {
  using A = AspectMode;
  using S = ScalingMode;
  struct Case {
    int width, height;
    AspectMode aspect;
    ScalingMode scaling;
    DisplayPlan plan;
  };
  const Case cases[] = {
      // Sharp 4:3: the default window is 3x3 then 720 / 600 rows linearly.
      {960, 720, A::FourThree, S::Sharp, {{0, 0, 960, 720}, {3, 3}, true}},
      {1920, 1080, A::FourThree, S::Sharp, {{240, 0, 1440, 1080}, {4, 5}, true}},
      {1280, 1024, A::FourThree, S::Sharp, {{0, 32, 1280, 960}, {4, 4}, true}},
      {1000, 700, A::FourThree, S::Sharp, {{33, 0, 933, 700}, {2, 3}, true}},
      {640, 480, A::FourThree, S::Sharp, {{0, 0, 640, 480}, {2, 2}, true}},
      // Below twice the size there is nothing to pre-scale: one linear step.
      {400, 300, A::FourThree, S::Sharp, {{0, 0, 400, 300}, {1, 1}, true}},
      // An exact multiple (5 x 6) is plain nearest neighbour.
      {1600, 1200, A::FourThree, S::Sharp, {{0, 0, 1600, 1200}, {1, 1}, false}},
      {960, 720, A::Square, S::Sharp, {{0, 60, 960, 600}, {1, 1}, false}},
      {1920, 1080, A::Square, S::Sharp, {{96, 0, 1728, 1080}, {5, 5}, true}},
      {1000, 700, A::Stretch, S::Sharp, {{0, 0, 1000, 700}, {3, 3}, true}},
      // Integer: whole pixels, 4:3 as near as they allow.
      {960, 720, A::FourThree, S::Integer, {{0, 60, 960, 600}, {1, 1}, false}},
      {1920, 1080, A::FourThree, S::Integer, {{320, 40, 1280, 1000}, {1, 1}, false}},
      {3840, 2160, A::FourThree, S::Integer, {{640, 80, 2560, 2000}, {1, 1}, false}},
      {700, 1000, A::FourThree, S::Integer, {{30, 300, 640, 400}, {1, 1}, false}},
      {1920, 1080, A::Square, S::Integer, {{160, 40, 1600, 1000}, {1, 1}, false}},
      {1000, 700, A::Stretch, S::Integer, {{20, 50, 960, 600}, {1, 1}, false}},
      // Too small for one whole multiple: fitted instead.
      {300, 180, A::FourThree, S::Integer, {{30, 0, 240, 180}, {1, 1}, false}},
      {1920, 1080, A::FourThree, S::Nearest, {{240, 0, 1440, 1080}, {1, 1}, false}},
      {1920, 1080, A::FourThree, S::Linear, {{240, 0, 1440, 1080}, {1, 1}, true}},
      // A minimised window has no output.
      {0, 0, A::FourThree, S::Sharp, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlanDisplay(c.width, c.height, c.aspect, c.scaling), c.plan)
        << Describe(c.width, c.height, c.aspect, c.scaling);
  }
}

// The text screen's 720x400 picture placed by the same rules: 4:3 is its
// shape too, and Integer looks for whole pixels near 27:20.
TEST(DisplayScale, PlansTheTextScreensPicture) {
  using A = AspectMode;
  using S = ScalingMode;
  constexpr PictureSize kText{720, 400};
  struct Case {
    int width, height;
    AspectMode aspect;
    ScalingMode scaling;
    DisplayPlan plan;
  };
  const Case cases[] = {
      // The default window: smaller than twice the picture, one linear step.
      {960, 720, A::FourThree, S::Sharp, {{0, 0, 960, 720}, {1, 1}, true}},
      {1920, 1080, A::FourThree, S::Sharp, {{240, 0, 1440, 1080}, {2, 2}, true}},
      {2880, 2160, A::FourThree, S::Sharp, {{0, 0, 2880, 2160}, {4, 5}, true}},
      {960, 720, A::Square, S::Sharp, {{0, 93, 960, 533}, {1, 1}, true}},
      {1920, 1080, A::FourThree, S::Integer, {{240, 140, 1440, 800}, {1, 1}, false}},
      {2880, 2160, A::FourThree, S::Integer, {{0, 80, 2880, 2000}, {1, 1}, false}},
      {1280, 1024, A::FourThree, S::Integer, {{280, 312, 720, 400}, {1, 1}, false}},
      // Smaller than the picture: fitted.
      {640, 480, A::FourThree, S::Integer, {{0, 0, 640, 480}, {1, 1}, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlanDisplay(c.width, c.height, c.aspect, c.scaling, kText), c.plan)
        << Describe(c.width, c.height, c.aspect, c.scaling);
  }
}

// Over many output sizes: the picture stays inside, centred, in shape, and
// the factors are the largest that fit.
TEST(DisplayScale, EveryOutputSizeKeepsTheRules) {
  for (int w = 200; w <= 2700; w += 37) {
    for (int h = 150; h <= 1700; h += 29) {
      for (const AspectMode aspect :
           {AspectMode::FourThree, AspectMode::Square, AspectMode::Stretch}) {
        for (const ScalingMode scaling : {ScalingMode::Sharp, ScalingMode::Integer}) {
          const DisplayPlan plan = PlanDisplay(w, h, aspect, scaling);
          const PixelRect& d = plan.destination;
          SCOPED_TRACE(Describe(w, h, aspect, scaling));
          ASSERT_GT(d.width, 0);
          ASSERT_GT(d.height, 0);
          ASSERT_LE(d.width, w);
          ASSERT_LE(d.height, h);
          ASSERT_EQ(d.x, (w - d.width) / 2);
          ASSERT_EQ(d.y, (h - d.height) / 2);
          const bool wholeMultiples = w >= kScreenWidth && h >= kScreenHeight;
          if (scaling == ScalingMode::Integer && wholeMultiples) {
            ASSERT_EQ(d.width % kScreenWidth, 0);
            ASSERT_EQ(d.height % kScreenHeight, 0);
            const int kx = d.width / kScreenWidth;
            const int ky = d.height / kScreenHeight;
            if (aspect == AspectMode::Square) {
              ASSERT_EQ(kx, ky);
            }
            if (aspect == AspectMode::Stretch) {
              ASSERT_EQ(kx, w / kScreenWidth);
              ASSERT_EQ(ky, h / kScreenHeight);
            }
            // 4:3 pixels are 5:6; whole ones come within one step of it.
            if (aspect == AspectMode::FourThree) {
              ASSERT_LE(std::abs(5 * ky - 6 * kx), 6);
            }
            continue;
          }
          // Fitted: full width or full height, the other side in shape to
          // the nearest pixel.
          ASSERT_TRUE(d.width == w || d.height == h);
          if (aspect == AspectMode::FourThree) {
            ASSERT_LE(std::abs(3 * d.width - 4 * d.height), 2);
          }
          if (aspect == AspectMode::Square) {
            ASSERT_LE(std::abs(kScreenHeight * d.width - kScreenWidth * d.height), kScreenWidth);
          }
          if (plan.preScale != ScaleFactors{1, 1}) {
            ASSERT_TRUE(plan.smooth);
            // The largest whole factors that fit (at least 1).
            ASSERT_TRUE(plan.preScale.x == 1 || kScreenWidth * plan.preScale.x <= d.width);
            ASSERT_GT(kScreenWidth * (plan.preScale.x + 1), d.width);
            ASSERT_TRUE(plan.preScale.y == 1 || kScreenHeight * plan.preScale.y <= d.height);
            ASSERT_GT(kScreenHeight * (plan.preScale.y + 1), d.height);
          }
        }
      }
    }
  }
}

TEST(DisplayScale, TheFirstWindowIsTheLargestWholeMultipleThatFits) {
  struct Case {
    int usableWidth, usableHeight;
    AspectMode aspect;
    WindowSize want;
  };
  const Case cases[] = {
      {1024, 600, AspectMode::FourThree, {640, 480}},    // a netbook: 960x720 would not fit
      {1920, 1040, AspectMode::FourThree, {1280, 960}},  // 1080p less a panel
      {1920, 1040, AspectMode::Square, {1600, 1000}},
      {3840, 2100, AspectMode::FourThree, {2560, 1920}},
      {1280, 720, AspectMode::FourThree, {640, 480}},  // 960x720 leaves no room for a title bar
      {300, 200, AspectMode::FourThree, {320, 240}},   // never less than one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstWindowSize(c.usableWidth, c.usableHeight, c.aspect), c.want)
        << c.usableWidth << "x" << c.usableHeight;
  }
}

}  // namespace
}  // namespace invtro
