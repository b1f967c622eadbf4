#include "hosts/display/picture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "data/data.hpp"
#include "hosts/display/text_mode.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {
namespace {

// Every 6-bit value through every channel, in both byte orders: 0 stays 0,
// 63 becomes 255, and the top two bits repeat below so steps stay even.
TEST(WidenPalette, EverySixBitValueInBothOrders) {
  std::array<DacColour, 256> dac{};
  for (std::uint8_t v = 0; v < 64; ++v) {
    dac[v] = {v, static_cast<std::uint8_t>(63 - v), static_cast<std::uint8_t>(v / 2)};
  }
  const WidePalette rgba = WidenPalette(dac, ChannelOrder::Rgba);
  const WidePalette bgra = WidenPalette(dac, ChannelOrder::Bgra);
  for (int v = 0; v < 64; ++v) {
    const auto widen = [](int six) { return static_cast<std::uint8_t>(six * 255 / 63.0 + 0.5); };
    const auto i = static_cast<std::size_t>(v);
    // (v << 2) | (v >> 4) is within one step of the exact v * 255 / 63.
    EXPECT_NEAR(rgba[i][0], widen(v), 1) << v;
    EXPECT_EQ(rgba[i][0], static_cast<std::uint8_t>((v << 2) | (v >> 4))) << v;
    EXPECT_EQ(rgba[i][1], static_cast<std::uint8_t>(((63 - v) << 2) | ((63 - v) >> 4))) << v;
    EXPECT_EQ(rgba[i][3], 255) << v;
    EXPECT_EQ(bgra[i], (std::array<std::uint8_t, 4>{rgba[i][2], rgba[i][1], rgba[i][0], 255}));
  }
  EXPECT_EQ(rgba[0][0], 0);
  EXPECT_EQ(rgba[63][0], 255);
}

// Rows land a stride apart and the padding between them is left alone (a
// texture's pitch is wider than its row), in either byte order.
TEST(ColourPicture, EachIndexThroughTheWidenedDacIntoRowsAStrideApart) {
  std::array<DacColour, 256> dac{};
  dac[1] = {63, 0, 0};
  dac[2] = {0, 63, 32};
  const std::vector<std::uint8_t> indices = {1, 2, 0, 2, 1, 1};  // 3 x 2
  constexpr std::size_t kStride = 3 * 4 + 5;
  for (const ChannelOrder order : {ChannelOrder::Rgba, ChannelOrder::Bgra}) {
    std::vector<std::uint8_t> out(kStride * 2, 0xAA);
    ColourPicture(indices, 3, dac, order, out, kStride);
    const WidePalette wide = WidenPalette(dac, order);
    for (std::size_t n = 0; n < indices.size(); ++n) {
      const std::size_t at = n / 3 * kStride + n % 3 * 4;
      EXPECT_TRUE(std::equal(wide[indices[n]].begin(), wide[indices[n]].end(),
                             out.begin() + static_cast<std::ptrdiff_t>(at)))
          << n;
    }
    EXPECT_TRUE(std::all_of(out.begin() + 12, out.begin() + kStride,
                            [](std::uint8_t b) { return b == 0xAA; }));
  }
}

TEST(PictureSnapshot, KeepsGraphicsAndDrawsTextMode) {
  auto pc = std::make_unique<VirtualPc>();
  SetGraphicsMode(*pc);
  pc->screen[100] = 7;
  SetDacEntry(*pc, 7, 1, 2, 3);
  auto snapshot = std::make_unique<PictureSnapshot>();
  TakeSnapshot(PictureOf(*pc), *snapshot);
  EXPECT_EQ(snapshot->indices[100], 7);
  EXPECT_EQ(snapshot->dac[7], (DacColour{1, 2, 3}));
  EXPECT_TRUE(SamePicture(PictureOf(*pc), *snapshot));
  pc->screen[101] = 1;
  EXPECT_FALSE(SamePicture(PictureOf(*pc), *snapshot));

  // Text mode is the text screen's picture: blank cells in light grey on
  // black draw as background everywhere, in the text palette.
  SetTextMode(*pc);
  EXPECT_FALSE(SamePicture(PictureOf(*pc), *snapshot));
  TakeSnapshot(PictureOf(*pc), *snapshot);
  EXPECT_EQ(snapshot->width, 720);
  EXPECT_EQ(snapshot->indices[100], 0);
  EXPECT_EQ(snapshot->dac[7], (DacColour{42, 42, 42}));
  EXPECT_TRUE(SamePicture(PictureOf(*pc), *snapshot));
  pc->textScreen.bytes[0] = 'A';
  EXPECT_FALSE(SamePicture(PictureOf(*pc), *snapshot));
}

// What a monitor shows of each video mode, and that a snapshot of one mode
// keeps nothing of the other it replaced.
TEST(PictureSnapshot, EachModeGivesItsOwnPictureAndPalette) {
  VirtualPc pc;
  for (std::size_t i = 0; i < kPictureBytes; ++i)
    pc.screen.bytes[i] = static_cast<std::uint8_t>(i % 251);
  pc.dac.entries[0] = {63, 0, 0};
  pc.dac.entries[200] = {1, 2, 3};
  pc.textScreen.bytes[0] = 0xC4;  // a line-drawing character
  pc.textScreen.bytes[1] = 0x4E;  // yellow on red

  std::vector<std::uint8_t> text(kTextPictureBytes);
  DrawTextModePicture(pc.textScreen.bytes, data::TextFont,
                      std::span<std::uint8_t, kTextPictureBytes>(text));

  PictureSnapshot snapshot;
  for (const VideoMode mode : {VideoMode::Text, VideoMode::Graphics, VideoMode::Text}) {
    pc.videoMode = mode;
    TakeSnapshot(PictureOf(pc), snapshot);
    if (mode == VideoMode::Text) {
      EXPECT_EQ(snapshot.width, 720);
      EXPECT_EQ(snapshot.height, 400);
      EXPECT_EQ(snapshot.indices, text);
      EXPECT_TRUE(std::equal(kTextPalette.begin(), kTextPalette.end(), snapshot.dac.begin()));
      EXPECT_TRUE(std::all_of(snapshot.dac.begin() + 16, snapshot.dac.end(),
                              [](const DacColour& c) { return c == DacColour{}; }));
    } else {
      EXPECT_EQ(snapshot.width, 320);
      EXPECT_EQ(snapshot.height, 200);
      EXPECT_TRUE(std::equal(snapshot.indices.begin(), snapshot.indices.end(),
                             pc.screen.bytes.begin(), pc.screen.bytes.begin() + kPictureBytes));
      EXPECT_EQ(snapshot.dac, pc.dac.entries);
    }
  }
}

}  // namespace
}  // namespace invtro
