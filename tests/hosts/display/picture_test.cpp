#include "hosts/display/picture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "data/data.hpp"
#include "hosts/display/text_mode.hpp"

namespace invtro {
namespace {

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
