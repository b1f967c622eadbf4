#include "hosts/display/text_mode.hpp"

#include <cstring>

namespace invtro {

const std::array<DacColour, 16> kTextPalette = {{
    {0, 0, 0},     // black
    {0, 0, 42},    // blue
    {0, 42, 0},    // green
    {0, 42, 42},   // cyan
    {42, 0, 0},    // red
    {42, 0, 42},   // magenta
    {42, 21, 0},   // brown: the VGA halves its green
    {42, 42, 42},  // light grey
    {21, 21, 21},  // dark grey
    {21, 21, 63},  // light blue
    {21, 63, 21},  // light green
    {21, 63, 63},  // light cyan
    {63, 21, 21},  // light red
    {63, 21, 63},  // light magenta
    {63, 63, 21},  // yellow
    {63, 63, 63},  // white
}};

namespace {

// For each glyph row byte, its 8 pixels as 0xFF (ink) or 0x00 bytes, left
// pixel first: a row is then drawn as background ^ ((ink ^ background) & mask)
// on eight bytes at once, with no test per pixel.
using RowMask = std::array<std::uint8_t, 8>;

constexpr std::array<RowMask, 256> MakeRowMasks() {
  std::array<RowMask, 256> masks{};
  for (std::size_t bits = 0; bits < 256; ++bits) {
    for (std::size_t x = 0; x < 8; ++x) {
      masks[bits][x] = ((bits >> (7 - x)) & 1) != 0 ? 0xFF : 0x00;
    }
  }
  return masks;
}

constexpr std::array<RowMask, 256> kRowMasks = MakeRowMasks();

std::uint64_t Load(const RowMask& mask) {
  std::uint64_t value;
  std::memcpy(&value, mask.data(), sizeof value);
  return value;
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101u;

}  // namespace

void DrawTextModePicture(std::span<const std::uint8_t, kTextScreenBytes> cells,
                         std::span<const std::uint8_t, kTextFontBytes> font,
                         std::span<std::uint8_t, kTextPictureBytes> out) {
  for (std::size_t row = 0; row < kTextRows; ++row) {
    for (std::size_t column = 0; column < kTextColumns; ++column) {
      const std::size_t at = row * kTextColumns * 2 + column * 2;
      const std::uint8_t code = cells[at];
      const std::uint8_t attribute = cells[at + 1];
      const std::uint8_t ink = attribute & 0x0F;
      const std::uint8_t background = attribute >> 4;
      const bool lineDrawing = code >= 0xC0 && code <= 0xDF;
      const std::uint64_t backgroundBytes = background * kEveryByte;
      const std::uint64_t difference = (ink ^ background) * kEveryByte;
      const std::uint8_t* glyph = font.data() + std::size_t{code} * kTextCellHeight;
      std::uint8_t* pixel =
          out.data() + row * kTextCellHeight * kTextPictureWidth + column * kTextCellWidth;
      for (std::size_t y = 0; y < kTextCellHeight; ++y, pixel += kTextPictureWidth) {
        const std::uint8_t bits = glyph[y];
        const std::uint64_t eight = backgroundBytes ^ (difference & Load(kRowMasks[bits]));
        std::memcpy(pixel, &eight, sizeof eight);
        pixel[8] = lineDrawing && (bits & 1) != 0 ? ink : background;
      }
    }
  }
}

}  // namespace invtro
