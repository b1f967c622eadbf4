#include "text/font.hpp"

#include "support/drawn_extents_check.hpp"
#include "support/reference_glyph.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace invtro {
namespace {

void FillPattern(Segment& segment, std::uint32_t seed) {
  for (auto& byte : segment.bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(seed >> 24);
  }
}

// Every glyph a full 8x8 block, so each drawn cell shows as a solid square.
TextRenderer BlockFont(TextStyle style) {
  TextRenderer text;
  text.fontTable.glyphs.fill(0xFF);
  text.textStyle = style;
  return text;
}

TEST(GlyphDrawing, RowMasksMatchBitByBitDrawingEverywhere) {
  // All 256 row values in every row position, drawn at ordinary cells, at
  // the right edge, and where rows or their copy source cross the end of
  // the segment (offsets above 65528, sources before offset 160).
  std::vector<std::array<std::uint8_t, 8>> glyphs;
  for (int value = 0; value < 256; ++value) {
    std::array<std::uint8_t, 8> glyph{};
    for (int row = 0; row < 8; ++row) glyph[row] = static_cast<std::uint8_t>(value + 37 * row);
    glyphs.push_back(glyph);
  }
  const std::pair<std::uint16_t, std::uint16_t> positions[] = {
      {0, 0},     {5, 0},     {150, 0},   {159, 1},   {160, 9},  {163, 20},  {316, 10},  {319, 199},
      {250, 204}, {256, 204}, {300, 204}, {311, 204}, {0, 205},  {100, 203}, {65530, 0}, {65535, 0},
      {7, 400},   {64, 180},  {153, 0},   {156, 0},   {90, 204}, {95, 204}};
  auto expected = std::make_unique<Segment>();
  auto actual = std::make_unique<Segment>();
  std::uint32_t seed = 1;
  for (const auto& glyph : glyphs) {
    for (const auto& [x, y] : positions) {
      for (const bool solid : {true, false}) {
        FillPattern(*expected, ++seed);
        *actual = *expected;
        ReferenceGlyph(*expected, x, y, glyph.data(), solid, 0x5A);
        if (solid) {
          DrawGlyphSolid(*actual, x, y, glyph.data(), 0x5A);
        } else {
          DrawGlyphBackgroundCopy(*actual, x, y, glyph.data());
        }
        ASSERT_TRUE(expected->bytes == actual->bytes)
            << (solid ? "Solid" : "BackgroundCopy") << " at (" << x << ", " << y
            << ") glyph row 0 = " << int{glyph[0]};
      }
    }
  }
}

TEST(GlyphDrawing, CellsRunOnAcrossRowsAndTheSegmentEnd) {
  // Row 0 all ink, row 1 its left pixel only: the offsets show where the
  // cell went, with no clipping at column 319 nor at offset 65535.
  const std::uint8_t glyph[8] = {0xFF, 0x80, 0, 0, 0, 0, 0, 0};
  struct Case {
    std::uint16_t x, y;
    std::uint16_t firstRowStart, secondRow;
  };
  const Case cases[] = {
      {316, 10, 3516, 3836},   // columns 316..319, then 0..3 of row 11
      {300, 204, 44, 364},     // 65,580 wraps to 44
      {250, 204, 65530, 314},  // the top row straddles the end of the segment
  };
  for (const Case& c : cases) {
    auto buffer = std::make_unique<Segment>();
    DrawGlyphSolid(*buffer, c.x, c.y, glyph, 9);
    std::vector<std::uint16_t> inked;
    for (std::uint32_t i = 0; i < kSegmentBytes; ++i) {
      if (buffer->bytes[i] != 0) inked.push_back(static_cast<std::uint16_t>(i));
    }
    std::vector<std::uint16_t> expected;
    for (int k = 0; k < 8; ++k) expected.push_back(static_cast<std::uint16_t>(c.firstRowStart + k));
    expected.push_back(c.secondRow);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inked, expected) << "cell at (" << c.x << ", " << c.y << ")";
  }
}

TEST(GlyphDrawing, BackgroundCopyTakesTheByte160Before) {
  auto buffer = std::make_unique<Segment>();
  FillPattern(*buffer, 7);
  const Segment before = *buffer;
  const std::uint8_t dot[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};
  DrawGlyphBackgroundCopy(*buffer, 10, 20, dot);   // left half: the row above
  DrawGlyphBackgroundCopy(*buffer, 200, 20, dot);  // right half: the same row
  EXPECT_EQ((*buffer)[20 * 320 + 10], before[19 * 320 + 170]);
  EXPECT_EQ((*buffer)[20 * 320 + 200], before[20 * 320 + 40]);
  (*buffer)[20 * 320 + 10] = before[20 * 320 + 10];
  (*buffer)[20 * 320 + 200] = before[20 * 320 + 200];
  EXPECT_TRUE(buffer->bytes == before.bytes) << "only the two ink pixels may change";
}

struct Layout {
  const char* what;
  std::size_t length;
  std::int16_t xOffset;
  std::uint16_t y;
  std::uint8_t scale, spacing;
  int firstColumn;  // 0-based, of the first cell
  int advance;
};

class CentredTextLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(CentredTextLayout, CellsLandWhereTheCentringPutsThem) {
  const Layout& layout = GetParam();
  const TextRenderer text = BlockFont(TextStyle::Solid);
  auto buffer = std::make_unique<Segment>();
  DrawnExtents drawn;
  drawn.Clear();
  DrawCentredText(*buffer, drawn, text, layout.xOffset, layout.y, std::string(layout.length, 'X'),
                  3, layout.scale, layout.spacing);
  auto expected = std::make_unique<Segment>();
  for (std::size_t i = 0; i < layout.length; ++i) {
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        const int x = layout.firstColumn + static_cast<int>(i) * layout.advance + column;
        (*expected)[static_cast<std::uint16_t>((layout.y - 1 + row) * 320 + x)] = 3;
      }
    }
  }
  EXPECT_TRUE(buffer->bytes == expected->bytes);
  // The cells' rows, up to the last cell's end.
  ASSERT_FALSE(drawn.whole);
  for (int row = 0; row < kScreenHeight; ++row) {
    const bool inCells = row >= layout.y - 1 && row < layout.y + 7;
    const int end = layout.firstColumn + static_cast<int>(layout.length - 1) * layout.advance + 8;
    EXPECT_EQ(drawn.words[static_cast<std::size_t>(row)], inCells ? (end + 3) / 4 : 0)
        << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CentredTextLayout,
    ::testing::Values(
        // "MAIN MENU": W = 108, x0 = 55 + 106 = 161, cells at 160, 172, ..., 256, rows 9..16.
        Layout{"main_menu", 9, 55, 10, 2, 6, 160, 12},
        // A 40-character page line covers columns 0..319 exactly.
        Layout{"full_line", 40, 1, 21, 2, 4, 0, 8},
        // A 9-character one: (320 - 72) / 2 = 124, + 1 - 1.
        Layout{"nine_chars", 9, 1, 190, 2, 4, 124, 8},
        // An odd gap is halved with the remainder dropped: (320 - 70) / 2 = 125.
        Layout{"odd_gap", 7, 55, 39, 2, 5, 179, 10},
        // A negative shift moves the string left.
        Layout{"negative_offset", 3, -20, 50, 1, 8, 127, 8}),
    [](const auto& param) { return std::string(param.param.what); });

TEST(CentredText, WiderThanTheScreenWrapsTheCentringUnsigned) {
  // 41 cells of 8: 320 - 328 wraps to 65,528 and halves to 32,764, so with
  // xOffset 1 the first cell starts at column 32,764 of row 0 and the cells
  // run on from there through the segment.
  const TextRenderer text = BlockFont(TextStyle::Solid);
  auto buffer = std::make_unique<Segment>();
  DrawnExtents drawn;
  drawn.Clear();
  DrawCentredText(*buffer, drawn, text, 1, 1, std::string(41, 'X'), 4, 1, 8);
  EXPECT_TRUE(drawn.whole) << "cells outside the picture mark the whole buffer";
  auto expected = std::make_unique<Segment>();
  const std::uint8_t block[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (int i = 0; i < 41; ++i) {
    ReferenceGlyph(*expected, static_cast<std::uint16_t>(32764 + 8 * i), 0, block, true, 4);
  }
  EXPECT_TRUE(buffer->bytes == expected->bytes);
}

TEST(CentredText, DrawsNothingForEmptyStringsSpacesAndUnknownStyles) {
  struct Case {
    const char* what;
    std::uint8_t style;
    std::string str;
    bool realSpace;  // a real space glyph instead of the block font
  };
  const Case cases[] = {
      {"empty, solid", 1, "", false},     {"empty, background copy", 0, "", false},
      {"style 2", 2, "MAIN MENU", false}, {"style 255", 255, "MAIN MENU", false},
      {"spaces, solid", 1, "   ", true},  {"spaces, background copy", 0, "   ", true},
  };
  for (const Case& c : cases) {
    TextRenderer text = BlockFont(static_cast<TextStyle>(c.style));
    if (c.realSpace) std::fill_n(text.fontTable.glyphs.begin() + 32 * 8, 8, std::uint8_t{0});
    auto buffer = std::make_unique<Segment>();
    FillPattern(*buffer, 3);
    const Segment before = *buffer;
    DrawnExtents drawn;
    DrawCentredText(*buffer, drawn, text, 55, 10, c.str, 7, 2, 6);
    EXPECT_TRUE(buffer->bytes == before.bytes) << c.what;
  }
}

TEST(CentredText, BackgroundCopyReadsWhatEarlierCellsDrew) {
  // A 40-cell line: cells 20..39 copy from columns 0..159 of the same rows,
  // which cells 0..19 have just filled from the row above. So the whole
  // line ends up as the right half of the row above, twice. The colour
  // argument plays no part.
  auto buffer = std::make_unique<Segment>();
  FillPattern(*buffer, 11);
  const Segment before = *buffer;
  const TextRenderer text = BlockFont(TextStyle::BackgroundCopy);
  DrawnExtents drawn;
  DrawCentredText(*buffer, drawn, text, 1, 51, std::string(40, 'X'), 200, 2, 4);
  for (int row = 50; row < 58; ++row) {
    for (int column = 0; column < 320; ++column) {
      ASSERT_EQ((*buffer)[static_cast<std::uint16_t>(row * 320 + column)],
                before[static_cast<std::uint16_t>((row - 1) * 320 + 160 + column % 160)])
          << "row " << row << " column " << column;
    }
  }
}

TEST(CentredText, SolidSetsTheColourOnInkOnly) {
  TextRenderer text;
  text.textStyle = TextStyle::Solid;
  const std::uint8_t a[8] = {0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0, 0};
  std::copy(a, a + 8, text.fontTable.glyphs.begin() + 'A' * 8);
  auto buffer = std::make_unique<Segment>();
  FillPattern(*buffer, 5);
  auto expected = std::make_unique<Segment>(*buffer);
  ReferenceGlyph(*expected, 155, 99, a, true, 42);  // one cell: (320 - 8) / 2 = 156, - 1
  DrawnExtents drawn;
  DrawCentredText(*buffer, drawn, text, 0, 100, "A", 42, 1, 8);
  EXPECT_TRUE(buffer->bytes == expected->bytes);
}

TEST(FontTableBuild, RomBaseWithTheProgramGlyphsOver32To125) {
  std::array<std::uint8_t, 1024> rom{};
  std::array<std::uint8_t, 752> program{};
  std::iota(rom.begin(), rom.end(), std::uint8_t{1});
  std::iota(program.begin(), program.end(), std::uint8_t{101});
  TextRenderer text;
  text.fontTable.glyphs.fill(0xEE);  // a rebuild leaves nothing of what was there
  BuildFontTable(text, rom, program);
  const auto& glyphs = text.fontTable.glyphs;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const std::uint8_t expected = i < 32 * 8    ? rom[i]
                                  : i < 126 * 8 ? program[i - 32 * 8]
                                  : i < 1024    ? rom[i]
                                                : 0;
    ASSERT_EQ(glyphs[i], expected) << "byte " << i << " (glyph " << i / 8 << ")";
  }
}

TEST(ZeroTerminated, CopiesAtMost255CharactersAndAZero) {
  struct Case {
    std::string text;
    std::size_t copied;
  };
  const Case cases[] = {
      {"", 0}, {"WUXINV.S3M", 10}, {std::string(255, 'x'), 255}, {std::string(300, 'y'), 255}};
  for (const Case& c : cases) {
    std::vector<char> dest(320, '#');
    EXPECT_EQ(ToZeroTerminated(dest.data(), c.text), dest.data());
    EXPECT_EQ(std::string(dest.data()), c.text.substr(0, c.copied));
    EXPECT_EQ(dest[c.copied + 1], '#') << "wrote past the terminator";
  }
}

}  // namespace
}  // namespace invtro
