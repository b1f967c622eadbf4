/*
 * Checks how the 80 by 25 text screen, a code byte and an attribute byte per cell, is drawn as a
 * 720x400 picture of palette indices. A golden PNG covers a few cells in the real font; small
 * fixture fonts then test single rules, such as where a cell lands, how the attribute splits into
 * two colours and when the ninth column repeats the eighth. Each test fills a Screen with Put, and
 * Draw renders it into a fresh Picture that is read back pixel by pixel.
 */
#include "hosts/display/text_mode.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "data/data.hpp"
#include "hosts/capture/png_writer.hpp"
#include "hosts/display/picture.hpp"
#include "support/png_reader.hpp"

namespace invtro {
namespace {

using Screen = std::array<std::uint8_t, kTextScreenBytes>;
using Font = std::array<std::uint8_t, kTextFontBytes>;

struct Picture {
  // The fill 0xEE is no 4-bit colour index, so a pixel that the renderer leaves unwritten differs
  // from every value the tests expect.
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kTextPictureBytes, 0xEE);
  std::uint8_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y * kTextPictureWidth + x)];
  }
};

void Put(Screen& screen, int row, int column, std::uint8_t code, std::uint8_t attribute) {
  // A row is 80 cells of two bytes, hence 160. The last cell, row 24 and column 79, starts at 3840
  // + 158 = 3998.
  const auto at = static_cast<std::size_t>(160 * row + 2 * column);
  screen[at] = code;
  screen[at + 1] = attribute;
}

Picture Draw(const Screen& screen, std::span<const std::uint8_t, kTextFontBytes> font) {
  Picture picture;
  DrawTextModePicture(
      screen, font,
      std::span<std::uint8_t, kTextPictureBytes>(picture.pixels.data(), kTextPictureBytes));
  return picture;
}

void SetGlyph(Font& font, std::uint8_t code, const std::array<std::uint8_t, 16>& rows) {
  // A glyph is 16 consecutive bytes, one per pixel row from the top, with bit 7 as the leftmost
  // column.
  for (std::size_t y = 0; y < 16; ++y) font[std::size_t{code} * 16 + y] = rows[y];
}

// --- The golden picture: a few cells in the real face -----------------------

// Each row of the table fills the first cells of one screen row; the golden
// picture is the top-left corner of the screen that holds them all.
struct GoldenRow {
  const char* what;
  std::array<std::pair<std::uint8_t, std::uint8_t>, 4> cells;  // code, attribute
};

// The position in this table is the screen row, and the text is what a failure prints. In the
// third entry DBh is the contrast: it lies within C0h..DFh, so its ninth column does repeat the
// eighth, unlike B1h and B2h beside it.
const GoldenRow kGoldenRows[] = {
    {"plain letters", {{{'H', 0x07}, {'i', 0x07}, {'g', 0x1E}, {'!', 0x1E}}}},
    {"line drawing joins across the ninth column",
     {{{0xC4, 0x1F}, {0xC4, 0x1F}, {0xC5, 0x1F}, {0xCD, 0x1F}}}},
    {"below C0h the ninth column stays background",
     {{{0xB1, 0x0A}, {0xB1, 0x0A}, {0xB2, 0x0A}, {0xDB, 0x0A}}}},
    {"attribute bit 7 makes the background bright",
     {{{'B', 0xCE}, {'g', 0x4E}, {' ', 0xF0}, {'x', 0x8F}}}},
    {"characters below 32", {{{0x01, 0x4F}, {0x03, 0x4C}, {0x0E, 0x2E}, {0x1E, 0x07}}}},
};

constexpr int kGoldenColumns = 4;
constexpr int kGoldenWidth = kGoldenColumns * kTextCellWidth;
// The height follows the table, five rows of 16 making 80 pixels, so adding an entry makes the
// size check fail until the golden picture is rewritten.
constexpr int kGoldenHeight = static_cast<int>(std::size(kGoldenRows)) * kTextCellHeight;
constexpr const char* kGoldenPath = "hosts/display/text_mode_golden.png";

Picture GoldenScreenPicture() {
  Screen screen{};
  for (std::size_t row = 0; row < std::size(kGoldenRows); ++row) {
    for (std::size_t column = 0; column < kGoldenColumns; ++column) {
      const auto [code, attribute] = kGoldenRows[row].cells[column];
      Put(screen, static_cast<int>(row), static_cast<int>(column), code, attribute);
    }
  }
  return Draw(screen, data::TextFont);
}

std::array<DacColour, 16> PaletteForPng() {
  std::array<DacColour, 16> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // The values stay in the DAC's 6-bit range. The golden palette is compared with WidenDac
    // values on reading, so the widening is left to WriteIndexedPng.
    palette[i] = {kTextPalette[i].red, kTextPalette[i].green, kTextPalette[i].blue};
  }
  return palette;
}

// INVTRO_WRITE_GOLDEN=1 rewrites the golden picture from the renderer, for a
// deliberate change of the face or the drawing; look at it before committing.
TEST(TextModeGolden, KnownCellsDrawAsTheGoldenPicture) {
  const Picture picture = GoldenScreenPicture();
  // Only the presence of the variable counts, so setting it to 0 rewrites the picture as well.
  if (std::getenv("INVTRO_WRITE_GOLDEN") != nullptr) {
    std::vector<std::uint8_t> corner;
    for (int y = 0; y < kGoldenHeight; ++y) {
      for (int x = 0; x < kGoldenWidth; ++x) corner.push_back(picture.At(x, y));
    }
    std::string error;
    ASSERT_TRUE(
        WriteIndexedPng(kGoldenPath, kGoldenWidth, kGoldenHeight, corner, PaletteForPng(), error))
        << error;
    // The skip ends the test here, so a run that only wrote the file is not reported as a passed
    // comparison.
    GTEST_SKIP() << "wrote " << kGoldenPath;
  }

  const auto golden = test::ReadIndexedPngImage(kGoldenPath);
  ASSERT_TRUE(golden) << "cannot read " << kGoldenPath;
  ASSERT_EQ(golden->width, kGoldenWidth);
  ASSERT_EQ(golden->height, kGoldenHeight);
  ASSERT_EQ(golden->palette.size(), 16u);
  // The pixels below are compared as indices, which would still match if a palette colour had
  // changed, so the colours need their own check.
  for (std::size_t i = 0; i < 16; ++i) {
    const DacColour c = kTextPalette[i];
    const std::array<std::uint8_t, 3> widened = {WidenDac(c.red), WidenDac(c.green),
                                                 WidenDac(c.blue)};
    EXPECT_EQ(golden->palette[i], widened) << "palette entry " << i;
  }
  // Each table row is compared by itself, so a failure names the rule that broke, with the number
  // of differing pixels and the first of them.
  for (std::size_t row = 0; row < std::size(kGoldenRows); ++row) {
    int differing = 0;
    std::string first;
    for (int y = static_cast<int>(row) * kTextCellHeight;
         y < static_cast<int>(row + 1) * kTextCellHeight; ++y) {
      for (int x = 0; x < kGoldenWidth; ++x) {
        if (picture.At(x, y) == golden->At(x, y)) continue;
        if (differing++ == 0) {
          // Appended piece by piece: GCC 12 warns falsely on "literal" + string.
          first.append("(").append(std::to_string(x)).append(", ").append(std::to_string(y));
          first.append(") is ").append(std::to_string(picture.At(x, y)));
          first.append(", golden ").append(std::to_string(golden->At(x, y)));
        }
      }
    }
    EXPECT_EQ(differing, 0) << kGoldenRows[row].what << ": first " << first;
  }
  // Everything else is empty cells: code 0 on black.
  int lit = 0;
  for (int y = 0; y < kTextPictureHeight; ++y) {
    for (int x = 0; x < kTextPictureWidth; ++x) {
      // Pixels that were never written count as lit too, because of the 0xEE fill.
      if ((x >= kGoldenWidth || y >= kGoldenHeight) && picture.At(x, y) != 0) ++lit;
    }
  }
  EXPECT_EQ(lit, 0) << "pixels lit outside the cells that were filled";
}

// --- The rules, on fixture fonts ---------------------------------------------

// One inked pixel at the top left of the glyph and one at the bottom right
// of its eight columns: a cell drawn upside down, mirrored or in the wrong
// place shows at once.
TEST(TextModeCells, EachCellLandsInItsNineBySixteenBlock) {
  Font font{};
  constexpr std::uint8_t kMarked = 0x02;
  // Code 2 owns bytes 32 to 47: its first byte marks column 0 of the top row, its last byte column
  // 7 of the bottom row. Code 0 stays blank, so the unfilled cells draw as background.
  font[kMarked * 16] = 0x80;
  font[kMarked * 16 + 15] = 0x01;
  struct Place {
    int row, column;
  };
  // The four corners catch a wrong row or column step at the edges. Each place gets its own ink
  // from 1 to 6, so two exchanged cells would be noticed.
  const Place places[] = {{0, 0}, {0, 79}, {24, 0}, {24, 79}, {12, 40}, {1, 1}};
  Screen screen{};
  std::vector<int> inkAt(kTextPictureBytes, 0);
  for (std::size_t i = 0; i < std::size(places); ++i) {
    const auto ink = static_cast<std::uint8_t>(i + 1);
    const Place p = places[i];
    Put(screen, p.row, p.column, kMarked, ink);
    const int left = p.column * 9;
    const int top = p.row * 16;
    // For the cell at row 24, column 79, left is 711 and top is 384, so the ink belongs at (711,
    // 384) and (718, 399). Column 719 is the ninth and stays background.
    inkAt[static_cast<std::size_t>(top * kTextPictureWidth + left)] = ink;
    inkAt[static_cast<std::size_t>((top + 15) * kTextPictureWidth + left + 7)] = ink;
  }
  const Picture picture = Draw(screen, font);
  for (int y = 0; y < kTextPictureHeight; ++y) {
    for (int x = 0; x < kTextPictureWidth; ++x) {
      ASSERT_EQ(picture.At(x, y), inkAt[static_cast<std::size_t>(y * kTextPictureWidth + x)])
          << "pixel (" << x << ", " << y << ")";
    }
  }
}

// A glyph whose left four columns are ink: its pixels tell the two colours.
TEST(TextModeCells, AttributeLowNibbleIsInkHighNibbleIsBackgroundBit7Bright) {
  struct Case {
    std::uint8_t attribute, ink, background;
  };
  // Bit 7 counts as part of the background colour, not as blinking: 0x8F is ink 15 on background
  // 8, and 0xC4 is ink 4 on background 12.
  const Case cases[] = {
      {0x07, 7, 0},  {0x1E, 14, 1}, {0x70, 0, 7},  {0x4C, 12, 4},
      {0x8F, 15, 8}, {0xC4, 4, 12}, {0xF0, 0, 15}, {0x99, 9, 9},
  };
  Font font{};
  SetGlyph(font, 'L',
           {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0,
            0xF0, 0xF0});
  Screen screen{};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Put(screen, static_cast<int>(i), 3, 'L', cases[i].attribute);
  }
  const Picture picture = Draw(screen, font);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int top = static_cast<int>(i) * 16;
    for (int y = top; y < top + 16; ++y) {
      // Screen column 3 starts at pixel 27. The four inked columns are 27 to 30; 31 to 35 are
      // background, including the ninth column, since 'L' is outside C0h..DFh.
      for (int x = 27; x < 36; ++x) {
        const std::uint8_t expected = x < 31 ? cases[i].ink : cases[i].background;
        ASSERT_EQ(picture.At(x, y), expected)
            << "attribute " << int{cases[i].attribute} << " at (" << x << ", " << y << ")";
      }
    }
  }
}

// Every glyph has its eighth column inked on even rows only; the ninth
// column copies it row by row for C0h..DFh and is background elsewhere.
TEST(TextModeCells, NinthColumnRepeatsTheEighthOnlyForC0ToDF) {
  struct Case {
    std::uint8_t code;
    bool repeats;
  };
  // BFh and C0h, and DFh and E0h, pin both ends of the range. B3h is a line-drawing character
  // outside it, so the code range decides, not the kind of character.
  const Case cases[] = {
      {0x41, false}, {0xB3, false}, {0xBF, false}, {0xC0, true},
      {0xC4, true},  {0xDB, true},  {0xDF, true},  {0xE0, false},
  };
  Font font{};
  // Glyphs are 16 bytes long, so an even index into the font is an even row of whichever glyph it
  // falls in.
  for (std::size_t i = 0; i < font.size(); i += 2) font[i] = 0x01;
  Screen screen{};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Put(screen, static_cast<int>(i), 0, cases[i].code, 0x1E);
  }
  const Picture picture = Draw(screen, font);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    for (int y = 0; y < 16; ++y) {
      const int at = static_cast<int>(i) * 16 + y;
      const bool eighthInked = y % 2 == 0;
      // Attribute 0x1E gives ink 14 on background 1. The eighth column is asserted first because
      // the check of its copy means nothing if it is wrong itself.
      ASSERT_EQ(picture.At(7, at), eighthInked ? 14 : 1);
      EXPECT_EQ(picture.At(8, at), cases[i].repeats && eighthInked ? 14 : 1)
          << "code " << int{cases[i].code} << " row " << y;
    }
  }
}

}  // namespace
}  // namespace invtro
