// The blocks the build compiled from src/data and its content folder,
// checked as the show reads them; they hold for any folder the checker
// takes (the shipped words are held by the golden runs, tests/app).
#include "data/data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>

#include "text/page_text.hpp"

namespace invtro {
namespace {

TEST(PageTextBlock, Is138LinesEndedByCrLf) {
  const auto block = data::PageTextBlock();
  ASSERT_GE(block.size(), 2u);
  EXPECT_EQ(block[block.size() - 2], 13);
  EXPECT_EQ(block[block.size() - 1], 10);
  int lines = 0;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < block.size(); ++i) {
    const std::uint8_t byte = block[i];
    if (byte == 13) {
      ASSERT_LT(i + 1, block.size());
      ASSERT_EQ(block[i + 1], 10) << "CR without LF at byte " << i;
      EXPECT_LE(i - lineStart, 40u) << "line " << lines + 1;
      ++lines;
      lineStart = i + 2;
      ++i;
      continue;
    }
    ASSERT_GE(byte, 32) << "control byte at " << i;
    ASSERT_LE(byte, 125) << "byte without a glyph at " << i;
  }
  EXPECT_EQ(lines, 138);
}

TEST(PageTextBlock, HeadingsAtTheStartOfEveryPageAndEmptyRowsAfter) {
  auto grid = std::make_unique<PageGrid>();
  ParsePageText(*grid, data::PageTextBlock());
  for (int page = 1; page <= 9; ++page) {
    const std::string number = std::to_string(page) + ".";
    const ShortString heading = GetPageLine(*grid, static_cast<std::uint8_t>((page - 1) * 15 + 1));
    EXPECT_EQ(heading.View().substr(0, number.size()), number) << "page " << page;
  }
  for (int row = 136; row <= 150; ++row) {
    EXPECT_EQ(GetPageLine(*grid, static_cast<std::uint8_t>(row)), "") << "row " << row;
  }
  // Every body line is readable whole: nothing of 40 characters or more is
  // folded by the grid.
  for (int row = 1; row <= 135; ++row) {
    EXPECT_LE(GetPageLine(*grid, static_cast<std::uint8_t>(row)).size(), 40u);
  }
}

TEST(ExitArtBlock, UpTo25LinesOf78CodePage437BytesAndCrLf) {
  const auto art = data::ExitArtBlock();
  ASSERT_EQ(art.size() % 80, 0u);
  EXPECT_LE(art.size() / 80, 25u);
  for (std::size_t line = 0; line < art.size() / 80; ++line) {
    const std::size_t start = line * 80;
    EXPECT_EQ(art[start + 78], 13) << "line " << line;
    EXPECT_EQ(art[start + 79], 10) << "line " << line;
    for (std::size_t column = 0; column < 78; ++column) {
      EXPECT_GE(art[start + column], 32)
          << "line " << line << " column " << column << " would show blank";
    }
  }
}

TEST(MenuTitles, TenThatFitTheBar) {
  for (const std::string_view title : data::MenuTitles()) {
    EXPECT_FALSE(title.empty());
    EXPECT_LE(title.size(), 14u) << title;
  }
}

TEST(ProgramGlyphs, KeepToTheBoldFacesGrid) {
  const auto& glyphs = data::ProgramGlyphs;
  for (int code = 32; code <= 125; ++code) {
    const std::uint8_t* glyph = glyphs.data() + (code - 32) * 8;
    const char c = static_cast<char>(code);
    bool ink = false;
    for (int row = 0; row < 8; ++row) {
      ink = ink || glyph[row] != 0;
      if (c != '/' && c != '7' && c != '_') {
        EXPECT_EQ(glyph[row] & 0x01, 0) << "'" << c << "' reaches column 7 in row " << row;
      }
    }
    if (c != ',' && c != '_' && c != 'f') {
      EXPECT_EQ(glyph[7], 0) << "'" << c << "' uses row 7";
    }
    EXPECT_EQ(ink, code != 32) << "code " << code;
  }
}

// The text screen's face as converted: glyphs sit where the cell expects
// them, so that box lines and blocks meet their neighbours above, below and
// (through the ninth column) beside them, and the blank codes stay blank.
TEST(TextFont, LinesAndBlocksReachTheCellEdges) {
  struct Case {
    std::uint8_t code;
    bool reachesTopAndBottom;  // rows 0 and 15 inked
    bool spansTheWidth;        // some row inked from column 0 to column 7
  };
  const Case cases[] = {
      {0xB3, true, false},  // │
      {0xBA, true, false},  // ║
      {0xC4, false, true},  // ─
      {0xCD, false, true},  // ═
      {0xC5, true, true},   // ┼
      {0xCE, true, true},   // ╬
      {0xDB, true, true},   // █
  };
  for (const Case& c : cases) {
    const auto glyph = std::span(data::TextFont).subspan(std::size_t{c.code} * 16, 16);
    EXPECT_EQ(glyph[0] != 0 && glyph[15] != 0, c.reachesTopAndBottom) << int{c.code};
    const bool spans = std::any_of(glyph.begin(), glyph.end(),
                                   [](std::uint8_t row) { return (row & 0x81) == 0x81; });
    EXPECT_EQ(spans, c.spansTheWidth) << int{c.code};
  }
  for (const std::size_t blank : {0x00u, 0x20u, 0xFFu}) {
    const auto glyph = std::span(data::TextFont).subspan(blank * 16, 16);
    EXPECT_TRUE(std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row == 0; }))
        << blank;
  }
}

}  // namespace
}  // namespace invtro
