// The plain form of the glyph loops, kept as the reference that the row-mask
// drawing must match byte for byte: eight bit tests a row, one pixel at a
// time, reading the BackgroundCopy source as each pixel is drawn.
#pragma once

#include <cstdint>

#include "platform/segment.hpp"

namespace invtro {

inline void ReferenceGlyph(Segment& buffer, std::uint16_t x, std::uint16_t y,
                           const std::uint8_t* glyph, bool solid, std::uint8_t colour) {
  auto at = static_cast<std::uint16_t>(y * 320 + x);  // wraps inside the segment on purpose
  for (int row = 0; row < 8; ++row) {
    for (int bit = 7; bit >= 0; --bit) {
      if ((glyph[row] >> bit) & 1) {
        buffer[at] = solid ? colour : buffer[static_cast<std::uint16_t>(at - 160)];
      }
      ++at;
    }
    at = static_cast<std::uint16_t>(at + 312);
  }
}

}  // namespace invtro
