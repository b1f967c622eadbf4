// The picture a VGA shows of the 80x25 text screen in mode 03h: 9x16 cells,
// 720x400 pixels, each pixel one of the 16 text colours.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/virtual_pc.hpp"

namespace invtro {

inline constexpr int kTextCellWidth = 9;  // the font's 8 columns and the VGA's ninth
inline constexpr int kTextCellHeight = 16;
inline constexpr int kTextPictureWidth = kTextColumns * kTextCellWidth;  // 720
inline constexpr int kTextPictureHeight = kTextRows * kTextCellHeight;   // 400
inline constexpr std::size_t kTextFontBytes = 256 * kTextCellHeight;     // 4,096
inline constexpr std::size_t kTextPictureBytes = kTextPictureWidth * kTextPictureHeight;

// The 16 colours the text screen's attributes name, as the BIOS sets the DAC
// for mode 03h: black, blue, green, cyan, red, magenta, brown, light grey,
// then their bright forms.
extern const std::array<DacColour, 16> kTextPalette;

// Draws the text screen: cell (r, c) is the character byte at 160r + 2c and
// its attribute after it. The low nibble of the attribute is the ink colour,
// the high nibble the background, bit 7 taken as bright rather than blink.
// The font is 16 bytes a glyph, top row first, bit 7 the left pixel (as
// data::TextFont). The ninth column of a cell is background, except for the
// line-drawing codes C0h..DFh, where it repeats the eighth so lines join up.
// `out` gets palette indices 0..15, row by row.
void DrawTextModePicture(std::span<const std::uint8_t, kTextScreenBytes> cells,
                         std::span<const std::uint8_t, kTextFontBytes> font,
                         std::span<std::uint8_t, kTextPictureBytes> out);

}  // namespace invtro
