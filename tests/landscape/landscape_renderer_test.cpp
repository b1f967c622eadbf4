#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "landscape/landscape.hpp"
#include "platform/segment.hpp"
#include "platform/virtual_pc.hpp"
#include "support/drawn_extents_check.hpp"

namespace invtro {
namespace {

// The landscape loop in its plain form, four table reads per pixel. The
// renderer must give the same bytes.
void DrawLandscapeReference(LandscapeState& state, const LandscapeTables& tables, Segment& buffer,
                            std::uint8_t slide) {
  const auto& shade = tables.ShadeTable;
  state.WaveStep = static_cast<std::uint8_t>(state.WaveStep + 1);
  const std::uint8_t f = state.WaveStep;
  std::uint8_t a = state.WavePhaseA;
  std::uint8_t b = state.WavePhaseB;
  for (int i = -2; i <= 98; ++i) {
    if (i >= 0) {
      const auto row = static_cast<std::size_t>(i);
      const int end = slide + tables.EdgeWaveSin[static_cast<std::uint8_t>(f + i)] +
                      tables.EdgeWaveCos[static_cast<std::uint8_t>(2 * f + i)] - 30;
      std::uint8_t c = tables.RowArchNarrow[row];
      std::uint8_t d = tables.RowArchWide[row];
      if (end >= -1) {
        for (int x = 0; x <= end + 1; ++x) {
          int sum =
              shade[static_cast<std::uint8_t>(a + b)] + shade[static_cast<std::uint8_t>(b + c)] +
              shade[static_cast<std::uint8_t>(c + d)] + shade[static_cast<std::uint8_t>(d + a)];
          for (int n = 0; n < 3 && sum > 94; ++n) sum -= 94;
          const auto colour = static_cast<std::uint8_t>(sum + 130);
          buffer[static_cast<std::uint16_t>(320 * (2 * i) + x)] = colour;
          buffer[static_cast<std::uint16_t>(320 * (2 * i + 1) + x)] = colour;
          c = static_cast<std::uint8_t>(c + 3);
          d = static_cast<std::uint8_t>(d + 1);
        }
      }
    }
    a = static_cast<std::uint8_t>(a + 4);
    b = static_cast<std::uint8_t>(b + 1);
  }
}

// The offset of the first byte where two segments differ, or -1.
long FirstDifference(const Segment& left, const Segment& right) {
  for (std::size_t i = 0; i < kSegmentBytes; ++i) {
    if (left.bytes[i] != right.bytes[i]) return static_cast<long>(i);
  }
  return -1;
}

// The show's frame n: WaveStep n (DrawLandscape makes it n + 1), phases 5n, 4n.
LandscapeState FrameState(int frame) {
  return {static_cast<std::uint8_t>(5 * frame), static_cast<std::uint8_t>(4 * frame),
          static_cast<std::uint8_t>(frame)};
}

class LandscapeRendererTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildLandscapeTables(tables, *pc); }

  std::uint8_t Pixel(int x, int y) const {
    return (*buffer)[static_cast<std::uint16_t>(kScreenWidth * y + x)];
  }
  // The last painted column of row pair i: one past the run end, as drawn.
  int LastPainted(int rowPair) const {
    int x = kScreenWidth - 1;
    while (x >= 0 && Pixel(x, 2 * rowPair) == 0) --x;
    return x;
  }
  void DrawFrame(int frame, std::uint8_t slide) {
    LandscapeState state = FrameState(frame);
    DrawnExtents drawn;
    DrawLandscape(state, tables, *buffer, drawn, slide);
  }

  std::unique_ptr<VirtualPc> pc = std::make_unique<VirtualPc>();
  LandscapeTables tables;
  std::unique_ptr<Segment> buffer = std::make_unique<Segment>();
};

TEST_F(LandscapeRendererTest, FirstFrameRowZero) {
  DrawFrame(0, 111);
  const std::uint8_t expected[16] = {156, 156, 156, 157, 157, 158, 158, 158,
                                     159, 159, 159, 160, 160, 160, 160, 160};
  for (int x = 0; x < 16; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(Pixel(x, 0), expected[x]);
    EXPECT_EQ(Pixel(x, 1), expected[x]);
  }
}

TEST_F(LandscapeRendererTest, RunEndsFollowTheEdgeWaves) {
  struct Case {
    int frame;
    std::uint8_t slide;
    std::array<int, 10> ends;
    int rowPairs;
  };
  const Case cases[] = {
      {0, 111, {102, 102, 103, 103, 103, 103, 102, 102, 102, 101}, 10},
      {100, 70, {48, 46, 45, 44, 42, 42}, 6},
  };
  for (const Case& c : cases) {
    buffer->bytes.fill(0);
    DrawFrame(c.frame, c.slide);
    for (int i = 0; i < c.rowPairs; ++i) {
      SCOPED_TRACE(testing::Message() << "frame " << c.frame << " row pair " << i);
      // end + 2 pixels: columns 0..end + 1, on both rows of the pair.
      EXPECT_EQ(LastPainted(i), c.ends[static_cast<std::size_t>(i)] + 1);
      EXPECT_EQ(Pixel(c.ends[static_cast<std::size_t>(i)] + 2, 2 * i + 1), 0);
      EXPECT_NE(Pixel(c.ends[static_cast<std::size_t>(i)] + 1, 2 * i + 1), 0);
    }
  }
}

// Frame 100 pixel (0, 0) sums to 95; a sum of 94 is found in the animation.
// Colour 224 can only come from 94 and 131 only from 95 (sums are 60..180).
TEST_F(LandscapeRendererTest, FoldKeeps94AndTurns95IntoOne) {
  DrawFrame(100, 70);
  EXPECT_EQ(Pixel(0, 0), 131);

  const auto& shade = tables.ShadeTable;
  bool found = false;
  for (int frame = 0; frame < 256 && !found; ++frame) {
    const LandscapeState state = FrameState(frame);
    for (int i = 0; i < 99 && !found; ++i) {
      const auto a = static_cast<std::uint8_t>(state.WavePhaseA + 4 * (i + 2));
      const auto b = static_cast<std::uint8_t>(state.WavePhaseB + i + 2);
      const auto c = tables.RowArchNarrow[static_cast<std::size_t>(i)];
      const auto d = tables.RowArchWide[static_cast<std::size_t>(i)];
      const int sum =
          shade[static_cast<std::uint8_t>(a + b)] + shade[static_cast<std::uint8_t>(b + c)] +
          shade[static_cast<std::uint8_t>(c + d)] + shade[static_cast<std::uint8_t>(d + a)];
      if (sum != 94) continue;
      found = true;
      DrawFrame(frame, 111);
      EXPECT_EQ(Pixel(0, 2 * i), 224) << "frame " << frame << " row pair " << i;
    }
  }
  EXPECT_TRUE(found);
}

// Start from a non-zero fill so that any stray write shows.
TEST_F(LandscapeRendererTest, LeavesRowsBelowAndColumnsRightAlone) {
  constexpr std::uint8_t kMark = 7;
  buffer->bytes.fill(kMark);
  DrawFrame(0, 111);
  for (int y = 0; y < 198; ++y) {
    SCOPED_TRACE(y);
    int x = 0;
    while (x < kScreenWidth && Pixel(x, y) != kMark) {
      EXPECT_GE(Pixel(x, y), 131);
      EXPECT_LE(Pixel(x, y), 224);
      ++x;
    }
    EXPECT_GE(x, 83);
    EXPECT_LE(x, 113);
    for (; x < kScreenWidth; ++x) ASSERT_EQ(Pixel(x, y), kMark) << "x " << x;
  }
  for (std::size_t i = 198 * kScreenWidth; i < kSegmentBytes; ++i) {
    ASSERT_EQ(buffer->bytes[i], kMark) << "offset " << i;
  }
}

TEST_F(LandscapeRendererTest, StateAdvancesOncePerFrame) {
  LandscapeState state;
  for (int frame = 0; frame < 300; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(state.WavePhaseA, static_cast<std::uint8_t>(5 * frame));
    EXPECT_EQ(state.WavePhaseB, static_cast<std::uint8_t>(4 * frame));
    DrawnExtents drawn;
    DrawLandscape(state, tables, *buffer, drawn, 111);
    EXPECT_EQ(state.WaveStep, static_cast<std::uint8_t>(frame + 1));
    if (frame == 51) {
      EXPECT_EQ(state.WavePhaseA, 255);
    }
    if (frame == 52) {
      EXPECT_EQ(state.WavePhaseA, 4);
    }
    AdvanceLandscape(state);
  }
}

// The whole cycle of the colour field at every slide position the show uses.
TEST_F(LandscapeRendererTest, MatchesPlainLoopOverTheCycle) {
  auto expected = std::make_unique<Segment>();
  for (int slide = 70; slide <= 111; ++slide) {
    LandscapeState state;
    LandscapeState reference;
    for (int frame = 0; frame < 256; ++frame) {
      buffer->bytes.fill(0);
      expected->bytes.fill(0);
      DrawnExtents drawn;
      DrawLandscape(state, tables, *buffer, drawn, static_cast<std::uint8_t>(slide));
      DrawLandscapeReference(reference, tables, *expected, static_cast<std::uint8_t>(slide));
      ASSERT_EQ(FirstDifference(*buffer, *expected), -1) << "slide " << slide << " frame " << frame;
      AdvanceLandscape(state);
      AdvanceLandscape(reference);
    }
  }
}

// Any phase bytes and any slide byte, including the slides that empty rows
// (end below -1) or make the longest runs.
TEST_F(LandscapeRendererTest, MatchesPlainLoopForAnyPhasesAndSlide) {
  auto expected = std::make_unique<Segment>();
  const auto zero = std::make_unique<Segment>();
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int trial = 0; trial < 4096; ++trial) {
    const LandscapeState start{static_cast<std::uint8_t>(byte(random)),
                               static_cast<std::uint8_t>(byte(random)),
                               static_cast<std::uint8_t>(byte(random))};
    const auto slide = static_cast<std::uint8_t>(trial % 256);
    LandscapeState state = start;
    LandscapeState reference = start;
    buffer->bytes.fill(0);
    expected->bytes.fill(0);
    DrawnExtents drawn;
    drawn.Clear();
    DrawLandscape(state, tables, *buffer, drawn, slide);
    DrawLandscapeReference(reference, tables, *expected, slide);
    ASSERT_EQ(FirstDifference(*buffer, *expected), -1)
        << "phases " << int{start.WavePhaseA} << ", " << int{start.WavePhaseB} << ", "
        << int{start.WaveStep} << " slide " << int{slide};
    // Every run within its rows, so noted exactly: nothing drawn outside,
    // nothing noted that was not drawn.
    ASSERT_FALSE(drawn.whole);
    ASSERT_EQ(FirstUnnotedChange(drawn, *zero, *buffer), -1) << "slide " << int{slide};
    for (int row = 0; row < kScreenHeight; ++row) {
      ASSERT_EQ(drawn.words[static_cast<std::size_t>(row)], (LastPainted(row / 2) + 4) / 4)
          << "row " << row << " slide " << int{slide};
    }
    ASSERT_EQ(state.WaveStep, reference.WaveStep);
  }
}

class SelectionBarTest : public LandscapeRendererTest {
 protected:
  void SetUp() override {
    LandscapeRendererTest::SetUp();
    DrawFrame(0, 111);
    landscape = std::make_unique<Segment>(*buffer);
  }
  std::unique_ptr<Segment> landscape;
};

TEST_F(SelectionBarTest, FullHeightBarIsTheLandscapeEdgeOnItsSide) {
  DrawnExtents drawn;
  DrawSelectionBar(*buffer, drawn, 39, 8);
  for (int k = 0; k < 8; ++k) {
    for (int j = 0; j < 150; ++j) {
      const std::uint8_t source = (*landscape)[static_cast<std::uint16_t>(320 * (1 + j) + k)];
      ASSERT_EQ(Pixel(136 + j, 37 + k), static_cast<std::uint8_t>(source - 96))
          << "k " << k << " j " << j;
    }
  }
  const std::uint8_t row37[8] = {60, 60, 60, 60, 60, 60, 60, 60};
  const std::uint8_t row38[8] = {60, 60, 60, 60, 60, 61, 61, 60};
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(Pixel(136 + j, 37), row37[j]);
    EXPECT_EQ(Pixel(136 + j, 38), row38[j]);
  }
}

// Rows relative to barY for each height; nothing else of the picture changes.
TEST_F(SelectionBarTest, RowsCoveredByHeight) {
  struct Case {
    std::uint8_t height;
    int first, last;
  };
  const Case cases[] = {{1, 2, 2}, {2, 1, 2},  {3, 1, 3},  {4, 0, 3},
                        {5, 0, 4}, {6, -1, 4}, {7, -1, 5}, {8, -2, 5}};
  for (const std::uint8_t barY : {std::uint8_t{39}, std::uint8_t{165}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "barY " << int{barY} << " height " << int{c.height});
      *buffer = *landscape;
      DrawnExtents drawn;
      drawn.Clear();
      DrawSelectionBar(*buffer, drawn, barY, c.height);
      ASSERT_FALSE(drawn.whole);
      ASSERT_EQ(FirstUnnotedChange(drawn, *landscape, *buffer), -1);
      for (std::size_t i = 0; i < kSegmentBytes; ++i) {
        const int x = static_cast<int>(i % kScreenWidth);
        const int y = static_cast<int>(i / kScreenWidth);
        const bool inBar = x >= 136 && x <= 285 && y >= barY + c.first && y <= barY + c.last;
        if (inBar) {
          ASSERT_EQ(
              buffer->bytes[i],
              static_cast<std::uint8_t>(
                  (*landscape)[static_cast<std::uint16_t>(320 * (x - 135) + (y - barY - c.first))] -
                  96))
              << "x " << x << " y " << y;
        } else {
          ASSERT_EQ(buffer->bytes[i], landscape->bytes[i]) << "x " << x << " y " << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace invtro
