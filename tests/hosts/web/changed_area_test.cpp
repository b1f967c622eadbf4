/*
 * Compares pairs of 320 x 200 pictures, four bytes to a pixel, and checks the rectangles
 * FindChangedRects reports between them. One test wants exact rectangles for chosen shapes; the
 * other draws random blobs and wants only that no changed pixel is missed and that the count stays
 * within kMaxChangedRects. Touch makes the changes and Covered answers for single pixels.
 */
#include "hosts/web/changed_area.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace invtro {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

using Picture = std::vector<std::uint8_t>;
using Rects = std::vector<PixelRect>;

Picture Blank() {
  return Picture(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
}

// Changes one byte of each pixel in [x0, x1) x [y0, y1).
void Touch(Picture& picture, int x0, int y0, int x1, int y1, int channel = 0) {
  // Adding one, rather than storing a value, keeps overlapping touches different from the blank
  // picture, as long as one byte is touched fewer than 256 times.
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x)
      ++picture[(static_cast<std::size_t>(y) * kWidth + x) * 4 + channel];
  }
}

bool Covered(const Rects& rects, int x, int y) {
  for (const PixelRect& r : rects) {
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
  }
  return false;
}

TEST(PixelRects, ShapesOfChange) {
  struct Case {
    const char* what;
    void (*change)(Picture&);
    Rects expected;
  };
  const Case cases[] = {
      {"nothing", [](Picture&) {}, {}},
      {"one pixel, in its alpha byte",
       [](Picture& p) { Touch(p, 7, 9, 8, 10, 3); },
       {{7, 9, 1, 1}}},
      {"the last pixel",
       [](Picture& p) { Touch(p, kWidth - 1, kHeight - 1, kWidth, kHeight); },
       {{kWidth - 1, kHeight - 1, 1, 1}}},
      // The menu: letters near the top show the landscape, below it only
      // the band on the left moves.
      {"a wide strip over a narrow band",
       [](Picture& p) {
         // The strip is 286 wide and the band below it 115, so one box around both would take in a
         // large still area; two rectangles are wanted.
         Touch(p, 0, 0, 286, 16);
         Touch(p, 0, 16, 115, kHeight);
       },
       {{0, 0, 286, 16}, {0, 16, 115, kHeight - 16}}},
      {"a row unchanged splits a band",
       [](Picture& p) {
         // Rows 10 to 19 and 21 to 29 change. Row 20 does not, so the second rectangle starts at
         // 21 and is 9 high.
         Touch(p, 10, 10, 20, 20);
         Touch(p, 10, 21, 20, 30);
       },
       {{10, 10, 10, 10}, {10, 21, 10, 9}}},
      {"a ragged edge stays one band",
       [](Picture& p) {
         // Row ends run from 100 to 106, and the one rectangle takes the widest.
         for (int y = 0; y < kHeight; ++y) Touch(p, 0, y, 100 + (y % 7), y + 1);
       },
       {{0, 0, 106, kHeight}}},
      {"more bands than allowed become one",
       [](Picture& p) {
         // Ten bands of two rows, each further right. The last covers x 36 to 38 and y 36 to 37,
         // so the box around them all is 39 x 38.
         for (int y = 0; y < 40; y += 4) Touch(p, y, y, y + 3, y + 2);
       },
       {{0, 0, 39, 38}}},
  };
  for (const Case& c : cases) {
    const Picture before = Blank();
    Picture after = before;
    c.change(after);
    EXPECT_EQ(FindChangedRects(before, after, kWidth, kHeight), c.expected) << c.what;
  }
}

TEST(PixelRects, EveryChangedPixelIsCoveredAndFewRectsAreMade) {
  // The fixed seed gives the same 200 rounds on each run, so a failing round can be repeated.
  std::mt19937 random(25);
  for (int round = 0; round < 200; ++round) {
    const Picture before = Blank();
    Picture after = before;
    const int blobs = static_cast<int>(random() % 12);
    for (int n = 0; n < blobs; ++n) {
      const int x = static_cast<int>(random() % kWidth);
      const int y = static_cast<int>(random() % kHeight);
      Touch(after, x, y, std::min(kWidth, x + 1 + static_cast<int>(random() % 60)),
            std::min(kHeight, y + 1 + static_cast<int>(random() % 30)));
    }
    const Rects rects = FindChangedRects(before, after, kWidth, kHeight);
    ASSERT_LE(rects.size(), kMaxChangedRects);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const auto at = (static_cast<std::size_t>(y) * kWidth + x) * 4;
        // Looking at the first byte of the pixel is enough, because Touch is called here with its
        // default channel 0.
        if (before[at] != after[at]) {
          ASSERT_TRUE(Covered(rects, x, y)) << round << ": " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace invtro
