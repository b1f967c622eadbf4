#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "generator_run.hpp"
#include "support/temp_folder.hpp"

namespace invtro {
namespace {

using testing::ReadBytes;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr std::size_t kPaletteBytes = 768;

std::filesystem::path TitleGenerator() {
  return testing::GeneratorPath("INVTRO_TITLEGEN", "titlegen", "invtro_titlegen");
}

std::vector<std::uint8_t> CommittedPicture() {
  return ReadBytes("../content/vesk!low.pcx");
}

int U16(const std::vector<std::uint8_t>& file, std::size_t at) {
  return file[at] | file[at + 1] << 8;
}

TEST(TitleGeneratorTest, RegeneratesTheCommittedPicture) {
  TempFolder scratch("tools");
  const auto made = scratch.path() / "title.pcx";
  ASSERT_EQ(testing::RunGenerator(TitleGenerator(), made), "");
  EXPECT_TRUE(testing::SameBytes(ReadBytes(made), CommittedPicture()));
}

// Any paint program must read the picture: a version 5 header, 8-bit pixels
// in one plane, every line encoded on its own, and the palette after a 12.
// The show's decoder, which takes 192 for a pixel and only 193..255 for runs,
// must see the same pixels as a standard one.
TEST(TitleGeneratorTest, PictureIsAStandardPcxTheShowDecodesAlike) {
  const std::vector<std::uint8_t> file = CommittedPicture();
  ASSERT_GT(file.size(), 128 + kPaletteBytes + 1);
  EXPECT_EQ(file[0], 10);
  EXPECT_EQ(file[1], 5);
  EXPECT_EQ(file[2], 1);
  EXPECT_EQ(file[3], 8);
  EXPECT_EQ(U16(file, 4), 0);
  EXPECT_EQ(U16(file, 6), 0);
  EXPECT_EQ(U16(file, 8), kWidth - 1);
  EXPECT_EQ(U16(file, 10), kHeight - 1);
  EXPECT_EQ(file[65], 1);
  EXPECT_EQ(U16(file, 66), kWidth);

  const std::size_t paletteMark = file.size() - kPaletteBytes - 1;
  std::vector<std::uint8_t> standard;
  std::size_t at = 128;
  for (int y = 0; y < kHeight; ++y) {
    int x = 0;
    while (x < kWidth && at < paletteMark) {
      int run = 1;
      if ((file[at] & 0xC0) == 0xC0) run = file[at++] & 0x3F;
      ASSERT_GE(run, 1) << "empty run at byte " << at;
      ASSERT_LE(x + run, kWidth) << "a run crosses the end of line " << y;
      standard.insert(standard.end(), static_cast<std::size_t>(run), file[at++]);
      x += run;
    }
    ASSERT_EQ(x, kWidth) << "line " << y << " ends early";
  }
  EXPECT_EQ(at, paletteMark) << "the pixel data must end right before the palette";
  EXPECT_EQ(file[paletteMark], 12);

  std::vector<std::uint8_t> show;
  at = 128;
  while (show.size() < standard.size()) {
    const std::uint8_t b = file[at++];
    if (b > 192) {
      show.insert(show.end(), static_cast<std::size_t>(b - 192), file[at++]);
    } else {
      show.push_back(b);
    }
  }
  EXPECT_EQ(show, standard);
}

// The display has a 6-bit DAC, so each palette byte is a 6-bit value widened
// (v << 2 | v >> 4) and comes back exactly; and the picture is painted in
// many colours, not a handful.
TEST(TitleGeneratorTest, PaletteFitsTheDisplayAndIsWellUsed) {
  const std::vector<std::uint8_t> file = CommittedPicture();
  ASSERT_GT(file.size(), kPaletteBytes);
  std::set<std::array<std::uint8_t, 3>> colours;
  for (std::size_t i = file.size() - kPaletteBytes; i < file.size(); i += 3) {
    for (std::size_t k = 0; k < 3; ++k) {
      const int v = file[i + k] >> 2;
      EXPECT_EQ(file[i + k], (v << 2) | (v >> 4)) << "palette byte " << i + k;
    }
    colours.insert({file[i], file[i + 1], file[i + 2]});
  }
  EXPECT_GE(colours.size(), 200u);
}

}  // namespace
}  // namespace invtro
