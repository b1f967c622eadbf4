#include "text/font.hpp"

#include <algorithm>
#include <cstring>

#include "platform/word_access.hpp"

namespace invtro {

namespace {

constexpr std::size_t kMaxStringLength = 255;
constexpr std::uint16_t kRowStep = 320;
constexpr std::uint16_t kCopyDistance = 160;
// A row's 8 bytes are contiguous in the segment unless they start here or
// later; there the fast path hands over to the byte-by-byte one.
constexpr std::uint16_t kLastWholeRowStart = 65528;

// For each glyph row byte, 8 bytes of 0xFF (ink) or 0x00 (none) in pixel
// order, so that one row is blended with masks instead of bit tests.
constexpr std::array<std::array<std::uint8_t, 8>, 256> MakeRowMasks() {
  std::array<std::array<std::uint8_t, 8>, 256> masks{};
  for (std::size_t bits = 0; bits < 256; ++bits) {
    for (std::size_t column = 0; column < 8; ++column) {
      masks[bits][column] = (bits & (0x80u >> column)) != 0 ? 0xFF : 0x00;
    }
  }
  return masks;
}
constexpr auto kRowMasks = MakeRowMasks();

// The ink where the row's bits are set, the bytes as they were elsewhere.
// The row's 8 bytes go as two 32-bit halves (platform/word_access.hpp): the
// DOS build's i386 code kept a 64-bit value's halves in memory between its
// operations (36 instructions a row).
void BlendRow(std::uint8_t* row, std::uint8_t bits, std::uint32_t inkLow, std::uint32_t inkHigh) {
  const std::uint8_t* mask = kRowMasks[bits].data();
  const std::uint32_t low = Load4(mask);
  const std::uint32_t high = Load4(mask + 4);
  Store4(row, (Load4(row) & ~low) | (inkLow & low));
  Store4(row + 4, (Load4(row + 4) & ~high) | (inkHigh & high));
}

// Offsets are 16-bit and wrap at the end of the segment on purpose. A
// glyph's rows are stepped in 32 bits, unwrapped: a row past the end is
// above kLastWholeRowStart like one at the end, and the byte-by-byte path
// wraps each offset. The DOS build's 32-bit code then needs no operand-size
// prefix on the rows' steps and compares.
std::uint32_t CellStart(std::uint16_t x, std::uint16_t y) {
  return static_cast<std::uint16_t>(y * kRowStep + x);
}
std::uint16_t Wrapped(std::uint32_t offset) {
  return static_cast<std::uint16_t>(offset);
}

// A glyph without ink (the space between words) draws nothing in either
// style: two loads instead of eight row tests.
bool Blank(const std::uint8_t* glyph) {
  return (Load4(glyph) | Load4(glyph + 4)) == 0;
}

}  // namespace

void BuildFontTable(TextRenderer& text, std::span<const std::uint8_t, 1024> romFont,
                    std::span<const std::uint8_t, 752> programGlyphs) {
  auto& glyphs = text.fontTable.glyphs;
  std::fill(glyphs.begin(), glyphs.end(), std::uint8_t{0});
  std::copy(romFont.begin(), romFont.end(), glyphs.begin());
  std::copy(programGlyphs.begin(), programGlyphs.end(), glyphs.begin() + 32 * 8);
}

// The glyph functions' rows, inlined into DrawCentredText's loops: a page's
// text is most of a frame's work, and a call, the ink and the style a
// character were a third of it.
namespace {

// A cell whose every row is whole (all but the last lines' few): the eight
// rows unrolled, their offsets constants.
[[gnu::always_inline]] inline void SolidCell(std::uint8_t* cell, const std::uint8_t* glyph,
                                             std::uint32_t ink) {
#pragma GCC unroll 8
  for (int row = 0; row < 8; ++row) {
    const std::uint8_t bits = glyph[row];
    if (bits != 0) BlendRow(cell + row * kRowStep, bits, ink, ink);
  }
}

// A solid string whose cells are all whole and in a straight line (every
// page line but the few near the segment's end): no offset to check or
// wrap. A function of its own so that the i386 code keeps the cell, the
// glyph and the ink in registers; inlined into DrawCentredText, with the
// centring's values about, they went to the stack and back for every row
// (20 instructions an inked row, 15 here).
[[gnu::noinline]] void SolidLine(std::uint8_t* cell, const char* str, const char* end,
                                 const std::uint8_t* glyphs, std::uint32_t advance,
                                 std::uint32_t ink) {
  for (; str != end; ++str, cell += advance) {
    const std::uint8_t* glyph = glyphs + 8 * static_cast<std::uint8_t>(*str);
    if (!Blank(glyph)) SolidCell(cell, glyph, ink);
  }
}

[[gnu::always_inline]] inline void SolidRows(Segment& buffer, std::uint32_t rowStart,
                                             const std::uint8_t* glyph, std::uint8_t colour,
                                             std::uint32_t ink) {
  if (rowStart + 7 * kRowStep <= kLastWholeRowStart) {
    SolidCell(buffer.data() + rowStart, glyph, ink);
    return;
  }
  for (int row = 0; row < 8; ++row, rowStart += kRowStep) {
    const std::uint8_t bits = glyph[row];
    if (bits == 0) continue;
    if (rowStart <= kLastWholeRowStart) {
      BlendRow(buffer.data() + rowStart, bits, ink, ink);
      continue;
    }
    std::uint32_t at = rowStart;
    for (unsigned bit = 0x80; bit != 0; bit >>= 1, ++at) {
      if ((bits & bit) != 0) buffer[Wrapped(at)] = colour;
    }
  }
}

[[gnu::always_inline]] inline void BackgroundCopyRows(Segment& buffer, std::uint32_t rowStart,
                                                      const std::uint8_t* glyph) {
  if (rowStart >= kCopyDistance && rowStart + 7 * kRowStep <= kLastWholeRowStart) {
    std::uint8_t* cell = buffer.data() + rowStart;
#pragma GCC unroll 8
    for (int row = 0; row < 8; ++row) {
      const std::uint8_t bits = glyph[row];
      if (bits == 0) continue;
      // The source lies 160 bytes back, so it never overlaps the 8 bytes
      // written; reading all 8 first gives what pixel-by-pixel reads would.
      std::uint8_t* at = cell + row * kRowStep;
      BlendRow(at, bits, Load4(at - kCopyDistance), Load4(at - kCopyDistance + 4));
    }
    return;
  }
  for (int row = 0; row < 8; ++row, rowStart += kRowStep) {
    const std::uint8_t bits = glyph[row];
    if (bits == 0) continue;
    // Below 160 the source wraps to the segment's end: byte by byte.
    const std::uint32_t sourceStart = rowStart - kCopyDistance;
    if (rowStart <= kLastWholeRowStart && sourceStart <= kLastWholeRowStart) {
      const std::uint8_t* source = buffer.data() + sourceStart;
      BlendRow(buffer.data() + rowStart, bits, Load4(source), Load4(source + 4));
      continue;
    }
    std::uint32_t at = rowStart;
    for (unsigned bit = 0x80; bit != 0; bit >>= 1, ++at) {
      if ((bits & bit) != 0) buffer[Wrapped(at)] = buffer[Wrapped(at - kCopyDistance)];
    }
  }
}

}  // namespace

void DrawGlyphSolid(Segment& buffer, std::uint16_t x, std::uint16_t y, const std::uint8_t* glyph,
                    std::uint8_t colour) {
  SolidRows(buffer, CellStart(x, y), glyph, colour, 0x01010101u * colour);
}

void DrawGlyphBackgroundCopy(Segment& buffer, std::uint16_t x, std::uint16_t y,
                             const std::uint8_t* glyph) {
  BackgroundCopyRows(buffer, CellStart(x, y), glyph);
}

void DrawCentredText(Segment& buffer, DrawnExtents& drawn, const TextRenderer& text,
                     std::int16_t xOffset, std::uint16_t y, std::string_view str,
                     std::uint8_t colour, std::uint8_t scale, std::uint8_t spacing) {
  const std::size_t length = std::min(str.size(), kMaxStringLength);
  if (length == 0) return;
  // All of this is unsigned 16-bit arithmetic that wraps, as the centring
  // of strings wider than the screen did on the original.
  const auto advance = static_cast<std::uint16_t>(scale * spacing);
  const auto width = static_cast<std::uint16_t>(length * advance);
  const auto halfGap = static_cast<std::uint16_t>(static_cast<std::uint16_t>(320 - width) / 2);
  const auto x0 = static_cast<std::uint16_t>(static_cast<std::uint16_t>(xOffset) + halfGap);
  const auto cellY = static_cast<std::uint16_t>(y - 1);
  auto cellX = static_cast<std::uint16_t>(x0 - 1);
  const std::uint8_t* glyphs = text.fontTable.glyphs.data();
  if (text.textStyle == TextStyle::BackgroundCopy || text.textStyle == TextStyle::Solid) {
    // A cell past the row's end or outside the picture marks the whole buffer.
    const int cellsEnd = cellX + static_cast<int>(length - 1) * advance + 8;
    drawn.Note(cellY, 8, cellsEnd);
  }
  // The style cannot change inside the string: one loop for each.
  switch (text.textStyle) {
    case TextStyle::BackgroundCopy:
      for (std::size_t i = 0; i < length;
           ++i, cellX = static_cast<std::uint16_t>(cellX + advance)) {
        const std::uint8_t* glyph = glyphs + 8 * static_cast<std::uint8_t>(str[i]);
        if (!Blank(glyph)) BackgroundCopyRows(buffer, CellStart(cellX, cellY), glyph);
      }
      break;
    case TextStyle::Solid: {
      const std::uint32_t ink = 0x01010101u * colour;
      const std::uint32_t first = CellStart(cellX, cellY);
      if (first + (length - 1) * advance + 7 * kRowStep <= kLastWholeRowStart) {
        // Every cell of the string whole and none wrapped: the cells in a
        // straight line, no offset to check or wrap.
        SolidLine(buffer.data() + first, str.data(), str.data() + length, glyphs, advance, ink);
        break;
      }
      for (std::size_t i = 0; i < length;
           ++i, cellX = static_cast<std::uint16_t>(cellX + advance)) {
        const std::uint8_t* glyph = glyphs + 8 * static_cast<std::uint8_t>(str[i]);
        if (!Blank(glyph)) SolidRows(buffer, CellStart(cellX, cellY), glyph, colour, ink);
      }
      break;
    }
    default:
      break;  // any other style value draws nothing
  }
}

char* ToZeroTerminated(char* dest, std::string_view text) {
  const std::size_t length = std::min(text.size(), kMaxStringLength);
  std::copy_n(text.data(), length, dest);
  dest[length] = '\0';
  return dest;
}

}  // namespace invtro
