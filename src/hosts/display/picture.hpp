// What a host does with the picture the show hands over (platform/door.hpp):
// keep a copy of it, and widen its palette for a screen or a file.
//
// The DAC holds 6-bit components; every consumer (window, page, PNG files,
// video) widens them to 8 bits the same way, (v << 2) | (v >> 4), so that 0
// stays 0 and 63 becomes 255, through WidenPalette and nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/door.hpp"
#include "platform/segment.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {

constexpr std::uint8_t WidenDac(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// The byte order of a widened colour in memory. Bgra is what SDL's ARGB8888
// and FFmpeg's BGR0 hold on a little-endian machine; alpha is 255.
enum class ChannelOrder : std::uint8_t { Rgba, Bgra };
using WidePalette = std::array<std::array<std::uint8_t, 4>, 256>;

WidePalette WidenPalette(std::span<const DacColour, 256> dac, ChannelOrder order);

// The picture in colour for a screen or a file: `indices`, `width` pixels a
// row, through the widened `dac` into 4 bytes a pixel in `order`, each row
// `stride` bytes after the last in `out` (a texture's pitch; `width` * 4 when
// the rows are packed).
void ColourPicture(std::span<const std::uint8_t> indices, int width,
                   std::span<const DacColour, 256> dac, ChannelOrder order,
                   std::span<std::uint8_t> out, std::size_t stride);

// A picture kept past the moment it was handed over, as a monitor shows it:
// palette indices and the DAC they go through. Mode 13h gives the 320x200
// picture and the DAC; text mode the 720x400 picture of the text screen
// (text_mode.hpp), its 16 colours in entries 0..15 and the rest black.
struct PictureSnapshot {
  int width = kScreenWidth;
  int height = kScreenHeight;
  std::vector<std::uint8_t> indices = std::vector<std::uint8_t>(kPictureBytes);
  std::array<DacColour, 256> dac{};
  friend bool operator==(const PictureSnapshot&, const PictureSnapshot&) = default;
};

void TakeSnapshot(const Picture& picture, PictureSnapshot& snapshot);
// What TakeSnapshot would keep of `picture` is `snapshot` already.
bool SamePicture(const Picture& picture, const PictureSnapshot& snapshot);

// The text screen's cells as that snapshot: what the exit screen shows.
void TakeTextSnapshot(std::span<const std::uint8_t, kTextScreenBytes> cells,
                      PictureSnapshot& snapshot);

}  // namespace invtro
