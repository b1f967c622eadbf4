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

// Offsets are 16-bit and wrap at the end of the segment on purpose.
std::uint16_t CellStart(std::uint16_t x, std::uint16_t y) {
  return static_cast<std::uint16_t>(y * kRowStep + x);
}

}  // namespace

void BuildFontTable(TextRenderer& text, std::span<const std::uint8_t, 1024> romFont,
                    std::span<const std::uint8_t, 752> programGlyphs) {
  auto& glyphs = text.fontTable.glyphs;
  std::fill(glyphs.begin(), glyphs.end(), std::uint8_t{0});
  std::copy(romFont.begin(), romFont.end(), glyphs.begin());
  std::copy(programGlyphs.begin(), programGlyphs.end(), glyphs.begin() + 32 * 8);
}

void DrawGlyphSolid(Segment& buffer, std::uint16_t x, std::uint16_t y, const std::uint8_t* glyph,
                    std::uint8_t colour) {
  const std::uint32_t ink = 0x01010101u * colour;
  std::uint16_t rowStart = CellStart(x, y);
  for (int row = 0; row < 8; ++row, rowStart = static_cast<std::uint16_t>(rowStart + kRowStep)) {
    const std::uint8_t bits = glyph[row];
    if (bits == 0) continue;
    if (rowStart <= kLastWholeRowStart) {
      BlendRow(buffer.data() + rowStart, bits, ink, ink);
      continue;
    }
    std::uint16_t at = rowStart;
    for (unsigned bit = 0x80; bit != 0; bit >>= 1, ++at) {
      if ((bits & bit) != 0) buffer[at] = colour;
    }
  }
}

void DrawGlyphBackgroundCopy(Segment& buffer, std::uint16_t x, std::uint16_t y,
                             const std::uint8_t* glyph) {
  std::uint16_t rowStart = CellStart(x, y);
  for (int row = 0; row < 8; ++row, rowStart = static_cast<std::uint16_t>(rowStart + kRowStep)) {
    const std::uint8_t bits = glyph[row];
    if (bits == 0) continue;
    const auto sourceStart = static_cast<std::uint16_t>(rowStart - kCopyDistance);
    if (rowStart <= kLastWholeRowStart && sourceStart <= kLastWholeRowStart) {
      // The source lies 160 bytes back, so it never overlaps the 8 bytes
      // written; reading all 8 first gives what pixel-by-pixel reads would.
      const std::uint8_t* source = buffer.data() + sourceStart;
      BlendRow(buffer.data() + rowStart, bits, Load4(source), Load4(source + 4));
      continue;
    }
    std::uint16_t at = rowStart;
    for (unsigned bit = 0x80; bit != 0; bit >>= 1, ++at) {
      if ((bits & bit) != 0) buffer[at] = buffer[static_cast<std::uint16_t>(at - kCopyDistance)];
    }
  }
}

void DrawCentredText(Segment& buffer, const TextRenderer& text, std::int16_t xOffset,
                     std::uint16_t y, std::string_view str, std::uint8_t colour, std::uint8_t scale,
                     std::uint8_t spacing) {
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
  for (std::size_t i = 0; i < length; ++i, cellX = static_cast<std::uint16_t>(cellX + advance)) {
    const std::uint8_t* glyph =
        text.fontTable.glyphs.data() + 8 * static_cast<std::uint8_t>(str[i]);
    // The style is looked at for every character, not once per string.
    switch (text.textStyle) {
      case TextStyle::BackgroundCopy:
        DrawGlyphBackgroundCopy(buffer, cellX, cellY, glyph);
        break;
      case TextStyle::Solid:
        DrawGlyphSolid(buffer, cellX, cellY, glyph, colour);
        break;
      default:
        break;  // any other style value draws nothing
    }
  }
}

char* ToZeroTerminated(char* dest, std::string_view text) {
  const std::size_t length = std::min(text.size(), kMaxStringLength);
  std::copy_n(text.data(), length, dest);
  dest[length] = '\0';
  return dest;
}

}  // namespace invtro
