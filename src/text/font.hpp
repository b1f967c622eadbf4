// The 8x8 font and the centred text renderer.
//
// Glyphs are 8 bytes, top row first, bit 7 the leftmost pixel; a set bit is
// ink, a clear bit leaves the picture alone. Cells are drawn at plain linear
// offsets into a 64 KB segment and never clipped: a cell that runs past
// column 319 goes on at the left of the next row, and one past the end of
// the segment wraps to its start.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/drawn_extents.hpp"
#include "platform/segment.hpp"

namespace invtro {

// A byte so that any value can be stored; only 0 and 1 draw anything.
enum class TextStyle : std::uint8_t { BackgroundCopy = 0, Solid = 1 };

struct FontTable {
  std::array<std::uint8_t, 2048> glyphs{};  // glyph c is bytes 8c..8c+7
};

struct TextRenderer {
  FontTable fontTable;
  TextStyle textStyle = TextStyle::BackgroundCopy;
};

// Glyphs 0..127 from romFont, then 32..125 replaced by programGlyphs.
// Glyphs 128..255 are left empty: no text of the show uses them.
void BuildFontTable(TextRenderer& text, std::span<const std::uint8_t, 1024> romFont,
                    std::span<const std::uint8_t, 752> programGlyphs);

// x, y: 0-based top-left pixel of the cell. Every ink pixel becomes colour.
void DrawGlyphSolid(Segment& buffer, std::uint16_t x, std::uint16_t y, const std::uint8_t* glyph,
                    std::uint8_t colour);
// Every ink pixel takes the value of the byte 160 before it, read as the
// pixel is drawn: half a screen to the left, or for columns left of 160 the
// right half of the row above.
void DrawGlyphBackgroundCopy(Segment& buffer, std::uint16_t x, std::uint16_t y,
                             const std::uint8_t* glyph);

// Draws str centred on the 320-pixel row, shifted by xOffset. y and the
// centred column are 1-based. Cells advance scale x spacing pixels; glyphs
// stay 8x8. At most the first 255 characters are drawn. The cells are noted
// in `drawn`.
void DrawCentredText(Segment& buffer, DrawnExtents& drawn, const TextRenderer& text,
                     std::int16_t xOffset, std::uint16_t y, std::string_view str,
                     std::uint8_t colour, std::uint8_t scale, std::uint8_t spacing);

// Copies text (at most its first 255 characters) into dest with a closing
// 0 byte and returns dest; dest holds at least that length plus one.
char* ToZeroTerminated(char* dest, std::string_view text);

}  // namespace invtro
