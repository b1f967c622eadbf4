#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "generator_run.hpp"
#include "iconmake/ico.hpp"
#include "iconmake/icon.hpp"
#include "support/temp_folder.hpp"

namespace invtro {
namespace {

using iconmake::DecodePcx;
using iconmake::RgbImage;
using iconmake::ScaleToSquare;
using Rgb = std::array<std::uint8_t, 3>;

// A PCX of `width` x `height` with `lineBytes` a line: header, `pixels` as
// given, and a palette where colour i is (i, 255 - i, i / 2).
std::vector<std::uint8_t> Pcx(int width, int height, int lineBytes,
                              const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> file(128 + pixels.size() + 769, 0);
  file[0] = 10;
  file[1] = 5;
  file[2] = 1;
  file[3] = 8;
  file[8] = static_cast<std::uint8_t>(width - 1);
  file[10] = static_cast<std::uint8_t>(height - 1);
  file[65] = 1;
  file[66] = static_cast<std::uint8_t>(lineBytes);
  std::size_t at = 128;
  for (const std::uint8_t pixel : pixels) file[at++] = pixel;
  file[at++] = 12;
  for (int i = 0; i < 256; ++i) {
    file[at++] = static_cast<std::uint8_t>(i);
    file[at++] = static_cast<std::uint8_t>(255 - i);
    file[at++] = static_cast<std::uint8_t>(i / 2);
  }
  return file;
}

Rgb At(const RgbImage& image, int x, int y) {
  const std::size_t at = static_cast<std::size_t>(y * image.width + x) * 3;
  return {image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
}

Rgb Colour(int i) {
  return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
          static_cast<std::uint8_t>(i / 2)};
}

TEST(IconMake, DecodesRunsAndLiteralsAsTheShowDoes) {
  // 4x2, lines of 4: a run of 3 sevens and a literal 192 (a pixel, as the
  // show reads it), then a run of one 200 (193 = one copy) and a run of 3 nines.
  const auto image = DecodePcx(Pcx(4, 2, 4, {195, 7, 192, 193, 200, 195, 9}));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 4);
  EXPECT_EQ(image->height, 2);
  const int expected[2][4] = {{7, 7, 7, 192}, {200, 9, 9, 9}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(At(*image, x, y), Colour(expected[y][x])) << x << "," << y;

  // Lines padded to an even width: the pad byte is no pixel.
  const auto padded = DecodePcx(Pcx(3, 1, 4, {1, 2, 3, 99}));
  ASSERT_TRUE(padded.has_value());
  EXPECT_EQ(At(*padded, 2, 0), Colour(3));
}

TEST(IconMake, RefusesWhatIsNoPicture) {
  const std::vector<std::vector<std::uint8_t>> refused = {
      {},
      std::vector<std::uint8_t>(500, 0),    // shorter than header and palette
      Pcx(4, 2, 4, {195, 7}),               // the pixels end early
      Pcx(4, 2, 2, {1, 2, 3, 4, 5, 6, 7}),  // lines shorter than the width
  };
  for (std::size_t i = 0; i < refused.size(); ++i)
    EXPECT_FALSE(DecodePcx(refused[i]).has_value()) << i;
}

// A picture of `width` x `height` in `fill`, with the middle `cropWidth`
// columns split: `left` on their left half, `right` on the right.
RgbImage Halves(int width, int height, int cropWidth, Rgb fill, Rgb left, Rgb right) {
  RgbImage image{width, height, {}};
  const int start = (width - cropWidth) / 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = x < start || x >= start + cropWidth ? fill
                    : x < start + cropWidth / 2         ? left
                                                        : right;
      image.rgb.insert(image.rgb.end(), c.begin(), c.end());
    }
  }
  return image;
}

TEST(IconMake, AveragesTheMiddleSquareByArea) {
  const Rgb outside{255, 0, 0};
  const Rgb left{0, 0, 0};
  const Rgb right{200, 100, 50};
  const RgbImage title = Halves(320, 200, 240, outside, left, right);
  const struct {
    int size;
    int middle;  // the column that straddles the halves, or -1
  } cases[] = {{16, -1}, {22, -1}, {32, -1}, {48, -1}, {256, -1}, {15, 7}, {1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const RgbImage icon = iconmake::MakeIcon(title, c.size);
    ASSERT_EQ(icon.width, c.size);
    ASSERT_EQ(icon.height, c.size);
    for (int y = 0; y < c.size; ++y) {
      for (int x = 0; x < c.size; ++x) {
        const Rgb got = At(icon, x, y);
        if (x == c.middle) {
          EXPECT_EQ(got, (Rgb{100, 50, 25})) << x << "," << y;  // half of each
        } else {
          EXPECT_EQ(got, 2 * x < c.size ? left : right) << x << "," << y;  // none from outside
        }
      }
    }
  }
  // Shrinking a third of a pixel onto each: the weights still sum to one.
  const RgbImage flat = Halves(7, 3, 7, right, right, right);
  const RgbImage three = ScaleToSquare(flat, 7, 3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(At(three, x, y), right);
}

TEST(IconMake, WritesEveryThemeSizeFromTheShippedPicture) {
  TempFolder scratch("tools");
  const auto tool = testing::GeneratorPath("INVTRO_ICONMAKE", "iconmake", "invtro_iconmake");
  ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
  // (Built by appending: GCC 12 warns falsely on "literal" + string.)
  std::string command;
  command.append("'").append(tool.string()).append("' '../content/vesk!low.pcx' '");
  command.append(scratch.path().string()).append("' 16 32 256");
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const int size : {16, 32, 256}) {
    std::string square = std::to_string(size);
    square.append("x").append(std::to_string(size));
    const auto png = testing::ReadBytes(scratch.path() / square / "apps" / "invtro.png");
    ASSERT_GT(png.size(), 33u) << square;
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png[2], 'N');
    EXPECT_EQ(png[3], 'G');
    const auto u32 = [&png](std::size_t at) {
      return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    };
    EXPECT_EQ(u32(16), size) << "width";
    EXPECT_EQ(u32(20), size) << "height";
    EXPECT_EQ(png[25], 2) << "RGB";
  }
  std::ofstream(scratch.path() / "short.pcx") << "not a picture";
  std::string bad;
  bad.append("'")
      .append(tool.string())
      .append("' '")
      .append((scratch.path() / "short.pcx").string());
  bad.append("' '").append(scratch.path().string()).append("' 16 >/dev/null 2>&1");
  EXPECT_NE(std::system(bad.c_str()), 0);
}

// The .ico: a directory of its images (256 written as 0), each a 32-bit
// bitmap from the bottom row up with its mask after it, where the directory
// says.
TEST(Iconmake, IcoHoldsEachSizeAsABitmap) {
  RgbImage small{2, 2, {10, 20, 30, 0, 0, 0, 0, 0, 0, 40, 50, 60}};
  RgbImage large{256, 256, std::vector<std::uint8_t>(256 * 256 * 3, 7)};
  const std::vector<std::uint8_t> ico = iconmake::MakeIco({small, large});
  const auto u16 = [&](std::size_t at) { return ico[at] | ico[at + 1] << 8; };
  const auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at) | u16(at + 2) << 16); };
  EXPECT_EQ(u16(2), 1);  // an icon
  ASSERT_EQ(u16(4), 2);
  EXPECT_EQ(ico[6], 2);
  EXPECT_EQ(ico[6 + 16], 0);  // 256
  const std::uint32_t smallSize = 40 + 2 * 2 * 4 + 2 * 4;
  EXPECT_EQ(u32(6 + 8), smallSize);
  EXPECT_EQ(u32(6 + 12), 6u + 32u);
  EXPECT_EQ(u32(6 + 16 + 8), 40u + 256u * 256u * 4u + 256u * 32u);
  EXPECT_EQ(u32(6 + 16 + 12), 6u + 32u + smallSize);
  EXPECT_EQ(ico.size(), u32(6 + 16 + 12) + u32(6 + 16 + 8));
  const std::size_t bitmap = 38;
  EXPECT_EQ(u32(bitmap + 8), 4u);  // the height counts the mask
  EXPECT_EQ(u16(bitmap + 14), 32);
  // The first pixel in the file is the bottom row's left one, BGRA.
  EXPECT_EQ(std::vector<std::uint8_t>(ico.begin() + bitmap + 40, ico.begin() + bitmap + 48),
            (std::vector<std::uint8_t>{0, 0, 0, 255, 60, 50, 40, 255}));
}

}  // namespace
}  // namespace invtro
