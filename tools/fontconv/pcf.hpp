// Reads an X11 PCF bitmap font (the format of the Debian xfonts packages),
// enough to take glyphs out of a fixed-width face by code point.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace invtro::fontconv {

inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

// One glyph in an 8x16 cell: 16 rows, top first, bit 7 the left pixel.
using Cell = std::array<std::uint8_t, kCellHeight>;

class PcfFont {
 public:
  // Throws std::runtime_error when the bytes are not a PCF font or the face
  // is not 8 pixels wide and 16 high.
  explicit PcfFont(std::span<const std::uint8_t> file);

  // The glyph shown for a Unicode code point, nothing when the font has none.
  std::optional<Cell> Glyph(char32_t codePoint) const;

 private:
  struct Metrics {
    int left = 0;     // left side bearing: the first inked column
    int right = 0;    // right side bearing: one past the last
    int ascent = 0;   // rows above the baseline
    int descent = 0;  // rows below it
  };
  std::vector<Metrics> metrics_;
  std::vector<std::uint32_t> bitmapOffsets_;
  std::vector<std::uint8_t> bitmaps_;  // rows turned to most significant byte and bit first
  int rowPad_ = 1;                     // bytes a bitmap row is padded to
  int fontAscent_ = 0;
  int firstByte1_ = 0, lastByte1_ = 0, firstByte2_ = 0, lastByte2_ = 0;
  std::vector<std::uint16_t> glyphIndices_;  // by encoding, 0xFFFF for none
};

}  // namespace invtro::fontconv
